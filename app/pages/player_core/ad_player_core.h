#pragma once

#include "common/models/ad.h"
#include "common/widgets/ad_alert_controller.h"
#include "pages/player_core/player_ad_hooks.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace velmoro {

class AdConfigService;

// The ads of a player page: a pre-roll before each episode, a resume ad when the viewer plays
// again after a pause, a timed ad after a stretch of watching, and the page's pop-up pictures
// on entering it. Video ads play in the ad service's own players, never in the main one; while
// an ad shows the main video is paused and its timers stand still.
class AdPlayerCoreMixin : public PlayerAdHooks {
    Q_OBJECT
public:
    static constexpr int kDefaultTimesIntervalSeconds = 600;
    // What the mixin reaches outside the page; every member has a working default.
    struct Environment {
        std::function<AdConfigService*()> service;
        std::function<bool()> videoFullscreen;
        std::function<void()> exitVideoFullscreen;
        // The root shows this page.
        std::function<bool()> pageShown;
        std::function<QCoro::Task<bool>(QPointer<QObject> owner)> waitUntilNoDialog;
        std::function<QCoro::Task<AdAlertController::Action>(QString image, int countDown)> showAdDialog;
        std::function<void()> openInvite;
        // "adsvr_show": the ad's id, its jump number and the placement label.
        std::function<void(const QString& id, const QString& openType, const QString& label)> trackShow;
        // The main window is minimised or hidden.
        std::function<bool()> windowHidden;
        // How long a started ad video has to show that it plays.
        std::chrono::milliseconds startCheck{900};
    };

    explicit AdPlayerCoreMixin(QObject* parent = nullptr);
    ~AdPlayerCoreMixin() override;
    void setEnvironment(Environment env);

    // PlayerAdHooks.
    void attach(Host host) override;
    void preload() override;
    void beforeResume(const std::function<void()>& resume) override { checkAndShowPreRollAd(resume); }
    bool interceptsPlayingChange(bool playing) override { return shouldInterceptPlayingStateChange(playing); }
    void pauseCountdown(bool paused) override { pauseOrResumeTimesAdTimer(paused); }
    QCoro::Task<> reset() override;
    bool isAdPlaying() const override { return m_isAdPlaying; }
    bool playOrPause() override;
    void scheduleShowPlayAdsOnEnter() override;
    bool adIsVideo() const override { return m_currentAd && m_currentAd->isVideo(); }
    bool adIsImage() const override { return m_currentAd && m_currentAd->isImage(); }
    QString adImageUrl() const override { return m_currentAd ? m_currentAd->adUrlText() : QString(); }
    int adCountDown() const override { return m_currentAd ? m_currentAd->countDownTime : 0; }
    int adSerial() const override { return m_serial; }
    VideoOutput* adVideoOutput() const override;
    bool adFullscreenActive() const override { return m_adFullscreenActive; }
    void clickAd() override;
    void adFree() override;
    void dismissAd() override { stopAd(); }

    // The operations of the ads.
    void checkAndShowPreRollAd(const std::function<void()>& seekToHistory);
    bool shouldInterceptPlayingStateChange(bool playing);
    void pauseOrResumeTimesAdTimer(bool pause);
    void checkAndShowResumeAd();
    void checkAndShowTimesAd();
    QCoro::Task<> playAd(PlayAd ad, PlayAdType type);
    void stopAd();
    void onAdCompleted();
    void resetAdState();
    // A new session's pop-ups wait for its ad configuration and its user's profile: chosen
    // earlier, they would come from the last session's configuration and count for its user.
    // An empty token (signed out) holds them until the next session.
    void onTokenChanged(const QString& token);
    void onProfileLoaded(const QString& token);
    void onAdConfigLoaded(const QString& token);
    bool waitingForSession() const { return m_sessionWait.has_value(); }

    PlayAdType currentAdType() const { return m_currentAdType; }
    const std::optional<PlayAd>& currentAd() const { return m_currentAd; }
    bool preRollHandled() const { return m_preRollHandled; }
    int timesAdCountdown() const { return m_timesAdCountdown; }
    bool timesAdTimerRunning() const { return m_timesAdTimer.isActive(); }
    int timesAdIntervalSecondsFromConfig() const;

private:
    QCoro::Task<> playVideoAd(PlayAd ad, PlayAdType type);
    void playImageAd(PlayAdType type);
    void endAdAfterFailure(const PlayAd& ad, const QString& message);
    void resetAdPlayerForReuse(PlayAdType type);
    void enterFullscreenForAd();
    void exitFullscreenForAd();
    QCoro::Task<> showAdsDialog();
    void showAfterSessionChange();
    QCoro::Task<> onPlayAdClick(PlayAd ad, PlayAdType type);
    Player* mainPlayer() const;
    bool floating() const { return m_host.floating && m_host.floating(); }
    // After an ad: the main video goes on, unless the window went away meanwhile.
    void continueMain();
    void playMain();
    void pauseMain();
    void setAd(PlayAdType type, std::optional<PlayAd> ad, bool playing);

    Environment m_env;
    Host m_host;
    std::function<void()> m_seekToHistory;
    PlayAdType m_currentAdType = PlayAdType::none;
    std::optional<PlayAd> m_currentAd;
    bool m_isAdPlaying = false;
    bool m_preRollHandled = false;
    bool m_lastPlayingState = false;
    // A medium's length came: its first playing is its start, no resume of the viewer's.
    bool m_startPending = false;
    QTimer m_timesAdTimer;
    int m_timesAdCountdown = 0;
    bool m_adFullscreenActive = false;
    bool m_showingPlayAdsOnEnter = false;
    struct SessionWait {
        QString token;
        bool adsLoaded = false;
        bool profileLoaded = false;
    };
    std::optional<SessionWait> m_sessionWait;
    // Counts session changes: a run of pop-ups stops at the next one.
    int m_session = 0;
    int m_serial = 0;
};

} // namespace velmoro
