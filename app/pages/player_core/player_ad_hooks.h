#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

class Player;
class VideoOutput;

// What an ad layer may do to a player page's playback, at the points the page reaches in this
// order. The base shows no ads: the episode resumes at once and nothing is intercepted.
// The views read the ad on screen from here (the controller's `ads`).
class PlayerAdHooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page setup")
    Q_PROPERTY(bool isAdPlaying READ isAdPlaying NOTIFY adStateChanged)
    Q_PROPERTY(bool adIsVideo READ adIsVideo NOTIFY adStateChanged)
    Q_PROPERTY(bool adIsImage READ adIsImage NOTIFY adStateChanged)
    Q_PROPERTY(QString adImageUrl READ adImageUrl NOTIFY adStateChanged)
    // Seconds of the ad's countdown; 0: none.
    Q_PROPERTY(int adCountDown READ adCountDown NOTIFY adStateChanged)
    // A serial that changes with every ad shown: the views restart their countdown on it.
    Q_PROPERTY(int adSerial READ adSerial NOTIFY adStateChanged)
    Q_PROPERTY(velmoro::VideoOutput* adVideoOutput READ adVideoOutput NOTIFY adStateChanged)
    // The ad shows over the fullscreen video instead of the page.
    Q_PROPERTY(bool adFullscreenActive READ adFullscreenActive NOTIFY adStateChanged)
public:
    using QObject::QObject;

    // The player page's side, handed over once when the hooks are set.
    struct Host {
        std::function<Player*()> mainPlayer;
        // The video controls take the keyboard again.
        std::function<void()> requestControlsFocus;
        // The video shows in the picture-in-picture window, which has no ad layer.
        std::function<bool()> floating;
    };
    virtual void attach(Host) {}

    // A new video starts loading: its ads may be fetched meanwhile.
    virtual void preload() {}
    // The medium's length is known; `resume` seeks to the saved position, now or after a pre-roll.
    virtual void beforeResume(const std::function<void()>& resume) { resume(); }
    // The engine started or stopped playing; true when an ad owns that change.
    virtual bool interceptsPlayingChange(bool /*playing*/) { return false; }
    // The mid-roll countdown follows the episode's pausing.
    virtual void pauseCountdown(bool /*paused*/) {}
    // An episode switch or leaving the page ends what is showing.
    virtual QCoro::Task<> reset() { co_return; }
    virtual bool isAdPlaying() const { return false; }
    // The play/pause buttons: true when an ad took the toggle.
    virtual bool playOrPause() { return false; }
    // The page was entered from another one, or the session changed: its pop-up ads.
    virtual void scheduleShowPlayAdsOnEnter() {}

    virtual bool adIsVideo() const { return false; }
    virtual bool adIsImage() const { return false; }
    virtual QString adImageUrl() const { return {}; }
    virtual int adCountDown() const { return 0; }
    virtual int adSerial() const { return 0; }
    virtual VideoOutput* adVideoOutput() const { return nullptr; }
    virtual bool adFullscreenActive() const { return false; }

    // The ad layer's actions.
    Q_INVOKABLE virtual void clickAd() {}
    Q_INVOKABLE virtual void adFree() {}
    Q_INVOKABLE virtual void dismissAd() {}

Q_SIGNALS:
    void adStateChanged();
};

} // namespace velmoro
