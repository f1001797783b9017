#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

namespace velmoro {

// What an ad layer may do to a player page's playback, at the points the page reaches in this
// order. The base shows no ads: the episode resumes at once and nothing is intercepted.
class PlayerAdHooks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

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

Q_SIGNALS:
    void adStateChanged();
};

} // namespace velmoro
