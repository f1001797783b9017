/*
 * Interrupts a main video with ads and gives playback back afterwards. The pre-roll, resume and
 * timed triggers each pick an ad and pass it to playAd, which marks it as current and then shows a
 * video or a picture. While an ad is marked, playing changes of the main video are intercepted, so
 * completion and failure clear the mark before the main video plays again. Pop-ups take a separate
 * path, one dialog after another, and stop when the session changes. Services are reached through
 * m_env, the main player through the host given to attach.
 */
#include "pages/player_core/ad_player_core.h"

#include "common/services/ad_config_service.h"
#include "common/services/fullscreen_service.h"
#include "common/services/sensor_event_service.h"
#include "crash_guard.h"
#include "engine/playback_arbiter.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "pages/root/root_controller.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <stdexcept>
#include <utility>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAdPlayer, "AdPlayerCore")
}

AdPlayerCoreMixin::AdPlayerCoreMixin(QObject* parent) : PlayerAdHooks(parent) {
    // One tick a second, so the timed ad's countdown is in seconds.
    m_timesAdTimer.setInterval(1000);
    connect(&m_timesAdTimer, &QTimer::timeout, this, &AdPlayerCoreMixin::checkAndShowTimesAd);
    setEnvironment({});
}

AdPlayerCoreMixin::~AdPlayerCoreMixin() { m_timesAdTimer.stop(); }

void AdPlayerCoreMixin::setEnvironment(Environment env) {
    if (!env.service) env.service = [] { return Registry::find<AdConfigService>(); };
    if (!env.videoFullscreen) env.videoFullscreen = [] {
        const FullscreenService* f = Registry::find<FullscreenService>();
        return f && f->isVideoFullscreen();
    };
    if (!env.exitVideoFullscreen) env.exitVideoFullscreen = [] {
        if (FullscreenService* f = Registry::find<FullscreenService>()) f->exitVideoFullscreen();
    };
    if (!env.pageShown) env.pageShown = [] { return true; };
    if (!env.waitUntilNoDialog) env.waitUntilNoDialog = [](QPointer<QObject> owner) {
        return AdAlertController::waitUntilNoDialog(std::move(owner));
    };
    if (!env.showAdDialog) env.showAdDialog = [](QString image, int countDown) {
        return AdAlertController::show(std::move(image), countDown);
    };
    if (!env.openInvite) env.openInvite = [] {
        if (RootController::isRegistered()) RootController::to().selectInvite();
    };
    if (!env.trackShow) env.trackShow = [](const QString& id, const QString& openType, const QString& label) {
        CrashGuard::spawn([id, openType, label]() -> QCoro::Task<> {
            if (SensorEventService* s = Registry::find<SensorEventService>()) co_await s->trackAdShow(id, openType, label);
        });
    };
    if (!env.windowHidden) env.windowHidden = [] {
        const QWindow* w = Platform::isInstalled() ? Platform::windowManager().window() : nullptr;
        return w && (w->visibility() == QWindow::Minimized || w->visibility() == QWindow::Hidden);
    };
    m_env = std::move(env);
    // An ad player that completes or fails ends the ad it shows.
    if (AdConfigService* ads = m_env.service()) {
        // Drops every connection from this service to this object, including the one
        // onTokenChanged makes, so that setting the environment again does not stack a second
        // handler.
        disconnect(ads, nullptr, this, nullptr);
        connect(ads, &AdConfigService::adPlaybackEventChanged, this, [this](AdPlaybackEvent event) {
            // An event from another placement's player leaves the ad on show alone.
            if (m_isAdPlaying && event.type == m_currentAdType) onAdCompleted();
        });
    }
    // Needs m_env in place, as the interval is read through its service.
    m_timesAdCountdown = timesAdIntervalSecondsFromConfig();
}

void AdPlayerCoreMixin::attach(Host host) { m_host = std::move(host); }

// Null until attach has supplied a host with a player; playMain and pauseMain then do nothing.
Player* AdPlayerCoreMixin::mainPlayer() const { return m_host.mainPlayer ? m_host.mainPlayer() : nullptr; }

void AdPlayerCoreMixin::playMain() {
    if (Player* p = mainPlayer()) p->play();
}

// Whether it plays yet or not: a medium opened to play reports playing only after its length,
// which is when a pre-roll starts.
void AdPlayerCoreMixin::pauseMain() {
    if (Player* p = mainPlayer()) p->pause();
}

void AdPlayerCoreMixin::continueMain() {
    if (!m_env.windowHidden()) playMain();
}

// All three fields change before the one signal, so a listener never sees a new type with the old
// ad.
void AdPlayerCoreMixin::setAd(PlayAdType type, std::optional<PlayAd> ad, bool playing) {
    m_currentAdType = type;
    m_currentAd = std::move(ad);
    m_isAdPlaying = playing;
    emit adStateChanged();
}

int AdPlayerCoreMixin::timesAdIntervalSecondsFromConfig() const {
    const AdConfigService* ads = m_env.service ? m_env.service() : nullptr;
    if (!ads || ads->playAds().timesAd.isEmpty()) return kDefaultTimesIntervalSeconds;
    // The first timed ad alone sets the interval for the whole placement: a showOneBegin of 300
    // gives 300 seconds, and a missing one gives the default 600.
    return ads->playAds().timesAd.first().showOneBegin.value_or(kDefaultTimesIntervalSeconds);
}

// Null for a picture ad and when no ad is current, since only a video ad has an output to show.
VideoOutput* AdPlayerCoreMixin::adVideoOutput() const {
    AdConfigService* ads = m_env.service();
    return ads && m_currentAd && m_currentAd->isVideo() ? ads->getAdVideoController(m_currentAdType) : nullptr;
}

void AdPlayerCoreMixin::preload() {
    QPointer<AdPlayerCoreMixin> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (!self) co_return;
        if (AdConfigService* ads = self->m_env.service()) co_await ads->preloadPlayAdVideos();
    });
}

// ---- the three placements ----

void AdPlayerCoreMixin::checkAndShowPreRollAd(const std::function<void()>& seekToHistory) {
    // Kept because the ad may end much later: onAdCompleted and endAdAfterFailure call it then.
    // With no ad to show it is called at once below.
    m_seekToHistory = seekToHistory;
    m_startPending = true;
    // The floating window has no ad layer: an episode starting there goes without.
    if (!m_preRollHandled && floating()) m_preRollHandled = true;
    if (m_preRollHandled) {
        seekToHistory();
        return;
    }
    AdConfigService* ads = m_env.service();
    const std::optional<PlayAd> ad = ads ? ads->pickNextAd(PlayAdType::preRoll) : std::nullopt;
    if (!ad || ad->adMediaType == AdMediaType::none) {
        m_preRollHandled = true;
        seekToHistory();
        return;
    }
    QPointer<AdPlayerCoreMixin> self(this);
    // A copy, because the coroutine can still be running after this function has returned.
    const PlayAd chosen = *ad;
    CrashGuard::spawn([self, chosen]() -> QCoro::Task<> {
        if (self) co_await self->playAd(chosen, PlayAdType::preRoll);
    });
}

// Tells a viewer's resume from a medium's own start and returns true while an ad holds playback,
// including a resume ad that this very call started.
bool AdPlayerCoreMixin::shouldInterceptPlayingStateChange(bool playing) {
    if (m_isAdPlaying) {
        m_lastPlayingState = playing;
        // The main video waits for the ad, also when it started late or by itself.
        if (playing) pauseMain();
        return true;
    }
    // Only the viewer's play after a pause is a resume: not a medium's start (a new episode,
    // a reopen for another resolution).
    const bool started = playing && std::exchange(m_startPending, false);
    const bool resumed = playing && !started && !m_lastPlayingState && m_preRollHandled;
    // Stored before the resume ad begins, so a change reported from within its pause finds the
    // current value and is not overwritten afterwards.
    m_lastPlayingState = playing;
    if (resumed) checkAndShowResumeAd();
    // An ad that started here took the main video's playing from it.
    return m_isAdPlaying;
}

void AdPlayerCoreMixin::checkAndShowResumeAd() {
    if (m_isAdPlaying || floating()) return;
    AdConfigService* ads = m_env.service();
    const std::optional<PlayAd> ad = ads ? ads->pickNextAd(PlayAdType::resume) : std::nullopt;
    if (!ad || ad->adMediaType == AdMediaType::none) return;
    pauseMain();
    QPointer<AdPlayerCoreMixin> self(this);
    const PlayAd chosen = *ad;
    CrashGuard::spawn([self, chosen]() -> QCoro::Task<> {
        if (self) co_await self->playAd(chosen, PlayAdType::resume);
    });
}

void AdPlayerCoreMixin::pauseOrResumeTimesAdTimer(bool pause) {
    // Counted only while the main video plays and no ad shows.
    if (pause || m_isAdPlaying) m_timesAdTimer.stop();
    else m_timesAdTimer.start();
}

void AdPlayerCoreMixin::checkAndShowTimesAd() {
    // Floating, the countdown waits for the page: the window has no ad layer.
    if (m_isAdPlaying || floating()) return;
    // From 600, the first 599 ticks return here and the 600th goes on to pick an ad.
    if (--m_timesAdCountdown > 0) return;
    AdConfigService* ads = m_env.service();
    const std::optional<PlayAd> ad = ads ? ads->pickNextAd(PlayAdType::times) : std::nullopt;
    if (!ad || ad->adMediaType == AdMediaType::none) {
        // With nothing to show, a full interval starts over; otherwise playAd refills the
        // countdown.
        m_timesAdCountdown = timesAdIntervalSecondsFromConfig();
        return;
    }
    pauseMain();
    QPointer<AdPlayerCoreMixin> self(this);
    const PlayAd chosen = *ad;
    CrashGuard::spawn([self, chosen]() -> QCoro::Task<> {
        if (self) co_await self->playAd(chosen, PlayAdType::times);
    });
}

// ---- one ad ----

QCoro::Task<> AdPlayerCoreMixin::playAd(PlayAd ad, PlayAdType type) {
    // Two triggers can each have spawned a run; the later one stops here and leaves the current ad
    // alone.
    if (m_isAdPlaying) co_return;
    // Changes with each ad, so the same ad shown twice in a row can still be told apart.
    ++m_serial;
    // Only pauseOrResumeTimesAdTimer starts it again.
    m_timesAdTimer.stop();
    // Marked before the ad is started, so that from here on the main video's playing changes are
    // intercepted.
    setAd(type, ad, true);
    enterFullscreenForAd();
    if (AdConfigService* ads = m_env.service()) ads->recordAdShown(ad.id);
    m_env.trackShow(QString::number(ad.id), QString::number(playAdShowOf(ad.jumpType)), playAdTypeLabel(type));
    // Only a timed ad refills the countdown; after a pre-roll or a resume ad the remaining seconds
    // go on counting.
    if (type == PlayAdType::times) m_timesAdCountdown = timesAdIntervalSecondsFromConfig();
    if (ad.adMediaType == AdMediaType::video) co_await playVideoAd(ad, type);
    else if (ad.adMediaType == AdMediaType::image) playImageAd(type);
}

// Opens the ad unless it is preloaded, starts it, waits startCheck and reopens it once if it shows
// no sign of playing. The ad can be ended, or this object or the player destroyed, during each
// wait, so each is followed by a check before anything is touched.
QCoro::Task<> AdPlayerCoreMixin::playVideoAd(PlayAd ad, PlayAdType type) {
    const QPointer<AdPlayerCoreMixin> self(this);
    pauseMain();
    AdConfigService* ads = m_env.service();
    QPointer<Player> player(ads ? ads->getAdPlayer(type) : nullptr);
    const QString url = ad.vodUrlText();
    if (!player || url.isEmpty()) {
        endAdAfterFailure(ad, player ? QStringLiteral("广告播放地址为空") : QStringLiteral("no ad player"));
        co_return;
    }
    PlaybackArbiter::instance().setPlaysFor(player, mainPlayer()); // it may play beside its own video only
    const auto stillShowing = [self, ad] { return self && self->m_isAdPlaying && self->m_currentAd == ad; };
    if (!ads->isPlayAdVodUrlPreloaded(type, url)) {
        const bool opened = co_await player->open(url, false);
        if (!stillShowing()) co_return;
        if (!opened || !player) {
            endAdAfterFailure(ad, QStringLiteral("cannot open ") + url);
            co_return;
        }
    }
    // Taken before the seek, as the mark the later position is compared with.
    const qint64 noted = player->position();
    player->seek(0);
    player->play();
    co_await QCoro::sleepFor(m_env.startCheck);
    if (!stillShowing() || !player) co_return;
    // Counts as started when it is playing and either knows its length or has moved more than 200
    // past the noted position. With noted 0 and duration 0, position 150 leads to a reopen and
    // position 300 does not; a non-zero duration is enough at any position.
    if (player->playing() && !(player->position() <= noted + 200 && player->duration() == 0)) co_return;
    // Not started: the preloaded medium went stale. Once more from the start.
    player->stop();
    const bool reopened = co_await player->open(url, false);
    if (!stillShowing()) co_return;
    if (!reopened || !player) {
        endAdAfterFailure(ad, QStringLiteral("cannot reopen ") + url);
        co_return;
    }
    player->seek(0);
    player->play();
}

// Nothing here times a picture: it stays current until it is dismissed, completed or reset.
void AdPlayerCoreMixin::playImageAd(PlayAdType) { pauseMain(); }

// Gives playback back to the main video when an ad video cannot be shown. Unlike onAdCompleted it
// neither pauses the ad player nor preloads the placement's next ad.
void AdPlayerCoreMixin::endAdAfterFailure(const PlayAd& ad, const QString& message) {
    qCDebug(lcAdPlayer).noquote() << QStringLiteral("播放视频广告失败: ") + message;
    // A failure that arrives after its ad has ended or been replaced must not end the ad now on
    // show.
    if (!m_isAdPlaying || m_currentAd != ad) return;
    // Read first, because setAd wipes it and the pre-roll branch still needs it.
    const PlayAdType type = m_currentAdType;
    setAd(PlayAdType::none, std::nullopt, false);
    if (type == PlayAdType::preRoll) {
        m_preRollHandled = true;
        if (m_seekToHistory) m_seekToHistory();
    }
    // Makes the restart below look like continued playing, so it brings up no resume ad.
    m_lastPlayingState = true;
    continueMain();
    exitFullscreenForAd();
}

// The common end for a finished and a dismissed ad. The type is saved at the top because setAd
// clears it, while the seek, the player reset and the preloading still depend on it.
void AdPlayerCoreMixin::onAdCompleted() {
    const PlayAdType type = m_currentAdType;
    // Playing again is no resume of the viewer's: no resume ad for it.
    m_lastPlayingState = true;
    if (type == PlayAdType::preRoll) m_preRollHandled = true;
    // Must come before the seek and the play: while m_isAdPlaying is set,
    // shouldInterceptPlayingStateChange would pause the main video again.
    setAd(PlayAdType::none, std::nullopt, false);
    // Runs before continueMain, so the callback has done its work by the time the main video is
    // told to play.
    if (type == PlayAdType::preRoll && m_seekToHistory) m_seekToHistory();
    if (type == PlayAdType::preRoll || type == PlayAdType::resume || type == PlayAdType::times) continueMain();
    resetAdPlayerForReuse(type);
    if (type == PlayAdType::preRoll || type == PlayAdType::resume || type == PlayAdType::times) {
        if (AdConfigService* ads = m_env.service()) {
            ads->preloadNextVideoAd(type);
            ads->preloadNextPlayAdImage(type);
        }
    }
    exitFullscreenForAd();
}

// Only pauses the player; playVideoAd seeks to 0 before each play, so the position left behind
// does not matter.
void AdPlayerCoreMixin::resetAdPlayerForReuse(PlayAdType type) {
    AdConfigService* ads = m_env.service();
    if (Player* p = ads && type != PlayAdType::none ? ads->getAdPlayer(type) : nullptr) p->pause();
}

// Does nothing without a current ad, so a second dismissal is harmless to the main video's state.
void AdPlayerCoreMixin::stopAd() {
    if (m_currentAdType == PlayAdType::none) return;
    resetAdPlayerForReuse(m_currentAdType);
    onAdCompleted();
}

// Drops the ad without running the stored callback or restarting the main video, unlike the two
// normal ends. The timed countdown is left as it is, so its remaining seconds carry over to the
// next episode.
void AdPlayerCoreMixin::resetAdState() {
    if (m_isAdPlaying) {
        resetAdPlayerForReuse(m_currentAdType);
        setAd(PlayAdType::none, std::nullopt, false);
        exitFullscreenForAd();
    }
    // Every episode gets its own pre-roll.
    m_preRollHandled = false;
    m_lastPlayingState = false;
    m_startPending = false;
}

QCoro::Task<> AdPlayerCoreMixin::reset() {
    resetAdState();
    co_return;
}

// Returns true whenever an ad is on, also for a picture with nothing to toggle, so the press does
// not count for the main video.
bool AdPlayerCoreMixin::playOrPause() {
    if (!m_isAdPlaying) return false;
    AdConfigService* ads = m_env.service();
    if (Player* p = ads && m_currentAd && m_currentAd->isVideo() ? ads->getAdPlayer(m_currentAdType) : nullptr)
        p->playOrPause();
    return true;
}

// ---- fullscreen ----

void AdPlayerCoreMixin::enterFullscreenForAd() {
    // Set only if the video is fullscreen when the ad begins; entering fullscreen later in the ad
    // does not set it.
    if (m_adFullscreenActive || !m_env.videoFullscreen()) return;
    m_adFullscreenActive = true;
    emit adStateChanged();
}

void AdPlayerCoreMixin::exitFullscreenForAd() {
    if (!m_adFullscreenActive) return;
    m_adFullscreenActive = false;
    emit adStateChanged();
    if (m_host.requestControlsFocus) m_host.requestControlsFocus();
}

// ---- the viewer's actions ----

QCoro::Task<> AdPlayerCoreMixin::onPlayAdClick(PlayAd ad, PlayAdType type) {
    // These four targets end the ad first; with any other jump type it stays on while the click is
    // handled.
    const bool leaves = ad.jumpType == JumpType::vod || ad.jumpType == JumpType::history ||
                        ad.jumpType == JumpType::invite || ad.jumpType == JumpType::about;
    if (leaves) {
        // Read before stopAd, which clears the flag on its way out.
        const bool fullscreen = m_adFullscreenActive;
        stopAd();
        if (fullscreen) m_env.exitVideoFullscreen();
    }
    if (AdConfigService* ads = m_env.service()) ads->onClickPlayAd(ad, type);
    co_return;
}

void AdPlayerCoreMixin::clickAd() {
    if (!m_currentAd) return;
    QPointer<AdPlayerCoreMixin> self(this);
    // Copies, because onPlayAdClick may clear m_currentAd through stopAd and still needs the ad
    // afterwards.
    const PlayAd ad = *m_currentAd;
    const PlayAdType type = m_currentAdType;
    CrashGuard::spawn([self, ad, type]() -> QCoro::Task<> {
        if (self) co_await self->onPlayAdClick(ad, type);
    });
}

void AdPlayerCoreMixin::adFree() {
    // Saved for the same reason as in onPlayAdClick: stopAd resets it.
    const bool fullscreen = m_adFullscreenActive;
    stopAd();
    if (fullscreen) m_env.exitVideoFullscreen();
    m_env.openInvite();
}

// ---- pop-up ads on entering ----

void AdPlayerCoreMixin::scheduleShowPlayAdsOnEnter() {
    // A session change in progress shows them once it is complete.
    if (m_sessionWait) return;
    // A second entry during a run is dropped, not queued.
    if (m_showingPlayAdsOnEnter) return;
    m_showingPlayAdsOnEnter = true;
    QPointer<AdPlayerCoreMixin> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        // However the run ends (done, given up, closed, or thrown): a guard left set would keep
        // every later entry from showing pop-ups.
        const auto clearGuard = qScopeGuard([self] {
            if (self) self->m_showingPlayAdsOnEnter = false;
        });
        if (!self) co_return;
        const bool free = co_await self->m_env.waitUntilNoDialog(QPointer<QObject>(self.data()));
        if (!self) co_return;
        // Without a free moment the run ends with nothing shown or counted.
        if (free) co_await self->showAdsDialog();
    });
}

void AdPlayerCoreMixin::onTokenChanged(const QString& token) {
    // Makes a run of pop-ups already under way stop at its next check.
    ++m_session;
    // Replaces an unfinished wait and both of its flags, so answers for the earlier token no
    // longer count.
    m_sessionWait = SessionWait{token};
    // The reload that the new token sets off answers through the service.
    if (AdConfigService* ads = m_env.service())
        connect(ads, &AdConfigService::configLoaded, this, &AdPlayerCoreMixin::onAdConfigLoaded, Qt::UniqueConnection);
}

void AdPlayerCoreMixin::onAdConfigLoaded(const QString& token) {
    // While waiting for token B, a late answer for token A changes nothing. An empty token matches
    // no answer, so that wait lasts until the next token change.
    if (!m_sessionWait || token.isEmpty() || m_sessionWait->token != token) return;
    m_sessionWait->adsLoaded = true;
    showAfterSessionChange();
}

void AdPlayerCoreMixin::onProfileLoaded(const QString& token) {
    if (!m_sessionWait || token.isEmpty() || m_sessionWait->token != token) return;
    m_sessionWait->profileLoaded = true;
    showAfterSessionChange();
}

void AdPlayerCoreMixin::showAfterSessionChange() {
    // Both callers have checked that a wait exists. The two answers may come in either order; the
    // later one gets past this line.
    if (!m_sessionWait->adsLoaded || !m_sessionWait->profileLoaded) return;
    // Cleared first, since scheduleShowPlayAdsOnEnter returns at once while a wait exists.
    m_sessionWait.reset();
    scheduleShowPlayAdsOnEnter();
}

QCoro::Task<> AdPlayerCoreMixin::showAdsDialog() {
    const QPointer<AdPlayerCoreMixin> self(this);
    AdConfigService* ads = m_env.service();
    if (!ads) co_return;
    // A copy, so a configuration that changes while a dialog is open cannot alter the list under
    // the loop.
    const QList<PlayAd> list = ads->playAds().popupAd;
    const int session = m_session;
    for (const PlayAd& ad : list) {
        if (!self) co_return;
        // Only pictures pop up.
        if (ad.adMediaType != AdMediaType::image) continue;
        if (!m_env.pageShown()) co_return;
        // The list and the counts belong to the session the run started in.
        if (m_session != session) co_return;
        // A dialog would sit under the fullscreen video, shown to no one but counted: the
        // viewer is not pulled out of fullscreen for an ad, the pop-ups wait for the next entry.
        if (m_env.videoFullscreen()) co_return;
        // Fetched anew for each picture, as the service may have gone while the last dialog was
        // open.
        ads = m_env.service();
        if (!ads) co_return;
        // An ad the service declines is passed over, and the run goes on with the next one.
        if (!ads->shouldShowAd(ad.id, ad.showNum)) continue;
        ads->recordAdShown(ad.id);
        m_env.trackShow(QString::number(ad.id), QString::number(playAdShowOf(ad.jumpType)),
                        playAdTypeLabel(PlayAdType::popup));
        const QString image = ad.adUrlText();
        const int countDown = ad.countDownTime;
        const AdAlertController::Action action = co_await m_env.showAdDialog(image, countDown);
        if (!self) co_return;
        if (action == AdAlertController::Action::tapped) {
            // If the tap led away from the page, the pageShown check on the next picture ends the
            // run.
            co_await onPlayAdClick(ad, PlayAdType::popup);
            if (!self) co_return;
        } else if (action == AdAlertController::Action::adFree) {
            m_env.openInvite();
        }
    }
}

} // namespace velmoro
