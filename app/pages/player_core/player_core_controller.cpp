/*
 * Runs a player page: it loads a video's information, comments and play list, picks an episode and
 * a resolution, opens them in the playback session and reports viewing events. init() leads from
 * the arguments through the three loads and the remote history to fetchPlayUrlConfig() and play();
 * switchEpisode() joins that path at fetchPlayUrlConfig(). Once the engine knows the length, the
 * ad hooks decide when the session resumes. These coroutines can overlap, so code that touches the
 * object after a wait first checks that it still exists, and two generation counters tell a stale
 * load or episode from the current one.
 */
#include "pages/player_core/player_core_controller.h"

#include "common/services/config_service.h"
#include "common/services/history_service.h"
#include "common/services/localization_service.h"
#include "common/services/sensor_event_service.h"
#include "common/services/translation_service.h"
#include "common/stores/user_config_store.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <exception>
#include <utility>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCore, "PlayerCore")

constexpr auto kViewEvent = "ViewMovieSvr";
constexpr auto kBufferEvent = "BufferMovieSvr";
constexpr auto kFailEvent = "ViewMovieFailSvr";

// The texts have the form rateText gives a number, so the current rate can be found in this list.
// rateIcon pairs its icons with these entries by position: a new rate needs an icon at the same
// place.
const QStringList& rates() {
    static const QStringList list{QStringLiteral("0.5"), QStringLiteral("0.75"), QStringLiteral("1.0"),
                                  QStringLiteral("1.5"), QStringLiteral("2.0"), QStringLiteral("3.0")};
    return list;
}

// Looked up at each use and null when there is no such service; the callers then skip the tracking
// and report a duration of 0.
SensorEventService* sensors() { return Registry::find<SensorEventService>(); }
} // namespace

PlayerCoreController::PlayerCoreController(PlayerFactory factory, QObject* parent)
    : QObject(parent)
    , m_session(std::move(factory))
    , m_ads(std::make_unique<PlayerAdHooks>()) {
    // These are members, not heap objects. The QML engine may take ownership of a parentless
    // QObject that an invokable returns and delete it later, which would destroy a member twice;
    // CppOwnership rules that out.
    for (QObject* model : std::initializer_list<QObject*>{&m_episodes, &m_recommends, &m_comments, &m_view})
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // Qt calls slots in the order they were connected: the controller's own engine handlers are
    // attached before playerMade is passed on to others.
    connect(&m_session, &PlaybackSession::playerMade, this, &PlayerCoreController::subscribe);
    connect(&m_session, &PlaybackSession::playerMade, this, &PlayerCoreController::playerMade);
    connect(&m_session, &PlaybackSession::mediumReady, this, &PlayerCoreController::onMediumReady);
    // finishEpisode() waits on the engine and may outlast this page, so the coroutine holds a
    // guarded pointer and not `this`.
    connect(&m_session, &PlaybackSession::ended, this, [this] {
        QPointer<PlayerCoreController> self(this);
        CrashGuard::spawn([self]() -> QCoro::Task<> {
            if (self) co_await self->finishEpisode();
        });
    });
    connect(&m_view, &PlayerViewState::isDraggingChanged, this, [this] { m_session.setDragging(m_view.isDragging()); });
    connect(m_ads.get(), &PlayerAdHooks::adStateChanged, this, &PlayerCoreController::adStateChanged);
    // An empty environment gets a default for each function, so m_env can be called from here on
    // even when nobody sets another.
    setEnvironment({});
    // The preview row's name is a text of ours: it follows the language.
    if (LocalizationService* l10n = Registry::find<LocalizationService>())
        connect(l10n, &LocalizationService::localeChanged, this, &PlayerCoreController::syncEpisodes);
    if (Platform::isInstalled())
        connect(&Platform::windowManager(), &WindowManager::wentToBackground, this,
                &PlayerCoreController::onAppBackground);
}

void PlayerCoreController::onAppBackground() {
    // Also a medium still starting: it reports playing only after its length.
    if (Player* p = existingPlayer()) p->pause();
}

PlayerCoreController::~PlayerCoreController() {
    // The timers are kept by the sensor service, not by this object, and would go on running after
    // the page is gone.
    if (SensorEventService* s = sensors()) {
        s->trackTimerStop(QString::fromLatin1(kViewEvent));
        s->trackTimerStop(QString::fromLatin1(kBufferEvent));
    }
}

// Replaces the ad layer; the old hooks are destroyed here and their connections go with them. Null
// puts the base hooks back, so m_ads can be used without a check. The signal is connected before
// attach(), so a state change made during attach() is already passed on.
void PlayerCoreController::setAdHooks(std::unique_ptr<PlayerAdHooks> hooks) {
    if (!hooks) hooks = std::make_unique<PlayerAdHooks>();
    m_ads = std::move(hooks);
    QQmlEngine::setObjectOwnership(m_ads.get(), QQmlEngine::CppOwnership);
    connect(m_ads.get(), &PlayerAdHooks::adStateChanged, this, &PlayerCoreController::adStateChanged);
    m_ads->attach({.mainPlayer = [this] { return player(); },
                   .requestControlsFocus = [this] { requestVideoControlsFocus(); },
                   .floating = [this] {
                       // Picture-in-picture may be showing another page's video, so the source has
                       // to be this page as well. Without a root controller the mode alone
                       // decides.
                       return m_env.pipMode() &&
                              (!RootController::isRegistered() || RootController::to().pipSourceValue() == pipSource());
                   }});
    // All ad properties now read from another object, so the views have to read them again.
    emit adStateChanged();
}

// Fills each empty function with its default, so the rest of the class calls m_env without checks.
// The defaults look their services up when they run, not here, so a service registered later is
// still found. Two of the functions are copied into the session, which is why a change of
// environment has to go through this method.
void PlayerCoreController::setEnvironment(Environment env) {
    if (!env.toast) env.toast = [](const QString& key) { Loading::toast(trText(key)); };
    if (!env.autoPlayNext) env.autoPlayNext = [] {
        const UserConfigStore* store = Registry::find<UserConfigStore>();
        return !store || store->autoPlayNext();
    };
    if (!env.episodeHistory) env.episodeHistory = [](const QString& vodId, qint64 vurlId) -> std::optional<VideoHistory> {
        if (!HistoryService::isRegistered()) return std::nullopt;
        return HistoryService::to().getEpisodeHistory(vodId, vurlId);
    };
    // The arguments come by value because they must live in the coroutine's own frame while the
    // history service is awaited.
    if (!env.saveHistory)
        env.saveHistory = [](qint64 total, qint64 position, VodInfo vod, QString url, qint64 vurlId,
                             QString name) -> QCoro::Task<> {
            if (!HistoryService::isRegistered()) co_return;
            co_await HistoryService::to().addOrUpdateHistory(total, position, std::move(vod), std::move(url), vurlId,
                                                              std::move(name));
        };
    if (!env.remoteHistory) env.remoteHistory = []() -> QCoro::Task<QList<History>> {
        if (!HistoryService::isRegistered()) co_return QList<History>();
        co_return co_await HistoryService::to().fetchHistory();
    };
    if (!env.pushEvent) env.pushEvent = [](const QString& event, const QJsonObject& properties) {
        // Checked here to save starting a coroutine for nothing, and again inside it, since the
        // service is looked up anew when the coroutine runs.
        if (!sensors()) return;
        CrashGuard::spawn([event, properties]() -> QCoro::Task<> {
            if (SensorEventService* s = sensors()) co_await s->pushEvent(event, properties);
        });
    };
    if (!env.pipMode) env.pipMode = [] { return RootController::isRegistered() && RootController::to().pipMode(); };
    if (!env.channelName) env.channelName = [] {
        const SideBarController* bar = Registry::find<SideBarController>();
        return bar && bar->selectedChannel() ? bar->selectedChannel()->name.value_or(QString()) : QString();
    };
    m_env = std::move(env);
    m_session.setEnvironment({m_env.episodeHistory, m_env.saveHistory});
}

// ---- engine ----

Player* PlayerCoreController::player() const { return m_session.player(); }

// Asking for the output creates the engine player if there is none yet.
VideoOutput* PlayerCoreController::videoOutput() const { return player()->videoOutput(); }

void PlayerCoreController::subscribe(Player* p) {
    connect(p, &Player::rateChanged, this, &PlayerCoreController::onRate);
    connect(p, &Player::bufferingChanged, this, &PlayerCoreController::onBuffering);
    connect(p, &Player::playingChanged, this, &PlayerCoreController::onPlaying);
    connect(p, &Player::error, this, &PlayerCoreController::onError);
}

void PlayerCoreController::onRate(double rate) {
    const QString text = rateText(rate);
    // Compared as text, so a report of the rate already shown sends no signal. resetPlayerData
    // relies on this.
    if (text == m_currentPlayRate) return;
    m_currentPlayRate = text;
    emit currentPlayRateChanged();
}

void PlayerCoreController::onMediumReady() {
    if (SensorEventService* s = sensors()) s->trackTimerStart(QString::fromLatin1(kViewEvent));
    // A pre-roll may call the function long after this method has returned, when the page could be
    // gone; the guarded pointer then makes it do nothing.
    const QPointer<PlaybackSession> session(&m_session);
    m_ads->beforeResume([session] {
        if (session) session->resume();
    });
}

void PlayerCoreController::onBuffering(bool buffering) {
    // Buffering while the engine is not playing, such as the first fill before the start, is not
    // counted as a stall.
    if (!player()->playing()) return;
    SensorEventService* s = sensors();
    if (buffering) {
        if (s) s->trackTimerStart(QString::fromLatin1(kBufferEvent));
        m_bufferTimerRunning = true;
        return;
    }
    // An end with no counted start before it is not reported; its duration would belong to an
    // earlier stall.
    if (!m_bufferTimerRunning) return;
    m_bufferTimerRunning = false;
    int duration = 0;
    if (s) {
        s->trackTimerStop(QString::fromLatin1(kBufferEvent));
        duration = s->getEventDuration(QString::fromLatin1(kBufferEvent));
    }
    // The event names the episode that is current when the stall ends. Missing values go out as
    // empty strings, so the set of keys stays the same.
    const auto episode = currentPlayUrl();
    QJsonObject props = baseEventProperties();
    props.insert(QStringLiteral("movie_id"), m_vodId);
    props.insert(QStringLiteral("$event_duration"), duration);
    props.insert(QStringLiteral("episode_id"),
                 episode && episode->vurlId ? QString::number(*episode->vurlId) : QString());
    props.insert(QStringLiteral("episode_no"), episode && episode->sort ? QString::number(*episode->sort) : QString());
    props.insert(QStringLiteral("movie_address"), episode ? episode->url.value_or(QString()) : QString());
    m_env.pushEvent(QString::fromLatin1(kBufferEvent), props);
}

void PlayerCoreController::onPlaying(bool playing) {
    SensorEventService* s = sensors();
    // The ad hooks are asked first: when an ad owns the change, the viewing time and the mid-roll
    // countdown both stand still, whether the engine started or stopped.
    if (m_ads->interceptsPlayingChange(playing)) {
        if (s) s->trackTimerPause();
        m_ads->pauseCountdown(true);
        return;
    }
    if (s) playing ? s->trackTimerResume() : s->trackTimerPause();
    m_ads->pauseCountdown(!playing);
}

void PlayerCoreController::onError(const QString& text) {
    qCWarning(lcCore) << "engine error:" << text;
    QJsonObject props = baseEventProperties();
    props.insert(QStringLiteral("fail_reason"), text);
    props.insert(QStringLiteral("movie_entrance"), m_entrance);
    props.insert(QStringLiteral("movie_id"), m_vodId);
    m_env.pushEvent(QString::fromLatin1(kFailEvent), props);
}

QJsonObject PlayerCoreController::baseEventProperties() const {
    return {{QStringLiteral("app_number"), QString::fromLatin1(ConfigService::kAppNumber)},
            {QStringLiteral("$os"), QString::fromLatin1(SensorEventService::kOs)},
            {QStringLiteral("IOS_frame"), QString::fromLatin1(SensorEventService::kFrame)}};
}

// ---- completion ----

QCoro::Task<> PlayerCoreController::finishEpisode() {
    QPointer<PlayerCoreController> self(this);
    // Decided before the wait, because finish() needs the answer and the list or the current
    // episode may change meanwhile. On episode 9 of 10 with autoplay on, the session only stops
    // and the next one opens. With autoplay off it is reopened at its start and nothing more
    // happens. On episode 10 it is reopened too, and the viewer is told there is no next one.
    const bool next = m_env.autoPlayNext() && !isLastEpisode();
    // Reopening the finished episode at its start only to replace it at once would cost a load.
    co_await m_session.finish(!next);
    if (!self) co_return;
    if (next) {
        playNext();
    } else if (isLastEpisode()) {
        toast("没有下一集");
    }
}

// ---- loading ----

QCoro::Task<> PlayerCoreController::init(QVariant args) {
    // A call without arguments leaves the video that is open as it is.
    if (!args.isValid() || args.isNull()) co_return;
    QPointer<PlayerCoreController> self(this);
    if (args.canConvert<QVariantMap>()) {
        const QVariantMap map = args.toMap();
        m_vodId = map.value(QStringLiteral("id")).toString();
        const QVariant h = map.value(QStringLiteral("history"));
        m_history.reset();
        // The history comes either as a History value or, from QML, as a plain map. A map that
        // cannot be parsed is logged and leaves m_history empty; the load goes on.
        if (h.metaType() == QMetaType::fromType<History>()) {
            m_history = h.value<History>();
        } else if (h.canConvert<QVariantMap>() && !h.toMap().isEmpty()) {
            try {
                m_history = History::fromJson(QJsonObject::fromVariantMap(h.toMap()));
            } catch (const std::exception& e) {
                qCWarning(lcCore) << "history argument:" << e.what();
            }
        }
        m_entrance = map.value(QStringLiteral("entrance")).toString();
    }
    // An ad of the video before goes with it; the new one gets its own pre-roll.
    co_await m_ads->reset();
    if (!self) co_return;
    // Counted up after the wait above, so of two overlapping calls the one that gets here later
    // owns the page. The other sees a different number at its next check and stops.
    const quint64 generation = ++m_loadGeneration;
    ++m_playGeneration; // an episode still configuring belongs to the video before
    const auto current = [self, generation] { return self && self->isCurrentLoad(generation); };
    m_ads->preload();
    setLoading(true);
    emit commentBoxCleared();
    // The episode playing meanwhile keeps its own video for its saves (m_openedVod).
    setVideoInfo(std::nullopt);
    if (RootController::isRegistered() && m_env.pipMode()) RootController::to().dismissPictureInPicture();
    resetPlayerData();
    // The three loads at once; each keeps its own failure to itself. Nothing plays before all
    // three and the remote history are in: one open per video.
    auto guarded = [self](auto member) -> QCoro::Task<> {
        try {
            if (self) co_await (self.data()->*member)();
        } catch (const std::exception& e) {
            qCWarning(lcCore) << "load failed:" << e.what();
        }
    };
    // QCoro tasks run from the call itself, not from the co_await, so all three are under way
    // before the first wait and the awaits only collect them. `guarded` has to outlive them,
    // because a lambda coroutine reads its captures from the lambda object; waiting for all three
    // before any return ensures that.
    auto a = guarded(&PlayerCoreController::fetchVideoInfo);
    auto b = guarded(&PlayerCoreController::fetchComment);
    auto c = guarded(&PlayerCoreController::fetchPlayList);
    co_await a;
    co_await b;
    co_await c;
    // Another video may have started to load during the waits; its own init() then handles the
    // loading flag and the opening.
    if (!current()) co_return;
    setLoading(false);
    const auto episode = co_await fetchRemoteHistoryUrl();
    if (!current()) co_return;
    // Set before the call below, which loads and plays whatever episode is current at that time.
    // No episode from the remote history means the present choice stands.
    if (episode) setCurrentPlayUrlId(episode->vurlId.value_or(0));
    co_await fetchPlayUrlConfig();
}

// Finds the episode the remote history names for this video. The first record with this video's id
// counts, and its episode is matched by name against the play list, preview included. The result
// is empty when there is no record, no match or a failure, and also when the match is already
// current, so the caller has nothing to switch.
QCoro::Task<std::optional<VideoPlayUrls>> PlayerCoreController::fetchRemoteHistoryUrl() {
    const QPointer<PlayerCoreController> self(this);
    try {
        const QList<History> remote = co_await m_env.remoteHistory();
        if (!self) co_return std::nullopt;
        const History* record = nullptr;
        for (const History& h : remote)
            if (h.vodId == m_vodId) { record = &h; break; }
        if (!record || !record->episode) co_return std::nullopt;
        for (const VideoPlayUrls& entry : playList()) {
            if (entry.name == record->episode) {
                if (entry.vurlId.value_or(0) == m_currentPlayUrlId) co_return std::nullopt;
                co_return entry;
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "remote history:" << e.what();
    }
    co_return std::nullopt;
}

void PlayerCoreController::resetPlayerData() {
    setCurrentResolution(std::nullopt);
    if (m_currentPlayRate != QStringLiteral("1.0")) {
        // Set before the engine's rate: when the engine then reports 1.0, onRate finds the same
        // text and sends no second signal.
        m_currentPlayRate = QStringLiteral("1.0");
        emit currentPlayRateChanged();
    }
    player()->setRate(1.0);
}

// Loads the current episode's detail and resources, then plays it. A failed request does not
// prevent playback, since the episode may have an address of its own; the failure is kept and
// thrown to the caller after play(). Each call raises m_playGeneration, so when a viewer switches
// from episode 3 to 5 during the requests, the call for 3 ends without touching the engine and
// drops its failure.
QCoro::Task<> PlayerCoreController::fetchPlayUrlConfig() {
    QPointer<PlayerCoreController> self(this);
    const quint64 generation = ++m_playGeneration;
    std::exception_ptr failure;
    try {
        auto detail = fetchPlayUrlDetail();
        auto resources = fetchPlayUrlResource();
        co_await detail;
        co_await resources;
    } catch (...) {
        failure = std::current_exception();
    }
    // A later switch (or a new video) owns the engine now.
    if (!self || generation != self->m_playGeneration) co_return;
    co_await play();
    if (failure) std::rethrow_exception(failure);
}

// Picks the address and opens it. An episode without resources uses its own address and has no
// resolution. Otherwise the resource with the id of the current resolution is kept, and failing
// that the last one is taken: with resolution 3 chosen before and resources 1 and 2 here, 2 plays
// and becomes current. `chosen` points into the local `episode`, which therefore has to stay alive
// and unchanged.
QCoro::Task<> PlayerCoreController::play() {
    const auto episode = currentPlayUrl();
    if (!episode) co_return;
    QString url;
    if (episode->resources.isEmpty()) {
        url = episode->url.value_or(QString());
        setCurrentResolution(std::nullopt);
    } else {
        const VideoPlayUrlResource* chosen = nullptr;
        if (m_currentResolution)
            for (const auto& r : episode->resources)
                if (r.id == m_currentResolution->id) { chosen = &r; break; }
        if (!chosen) chosen = &episode->resources.last();
        setCurrentResolution(*chosen);
        url = chosen->url.value_or(QString());
    }
    // The message comes before the session is touched, so the medium opened earlier stays in it.
    if (url.isEmpty()) {
        toast("播放地址获取失败");
        co_return;
    }
    // May still be empty when the play list came first. The session then looks the history up
    // under m_vodId, and setVideoInfo hands the information in later under the same load number.
    const std::optional<VodInfo> vod = m_videoInfo ? m_videoInfo->vodInfo : std::nullopt;
    co_await m_session.open(url, *episode, vod, m_vodId, m_loadGeneration);
}

// ---- episodes ----

QCoro::Task<> PlayerCoreController::switchEpisode(VideoPlayUrls episode) {
    // The panel closes even when the viewer picks the episode that is already current.
    m_view.setShowEpisodeMask(false);
    const qint64 id = episode.vurlId.value_or(0);
    if (id == m_currentPlayUrlId) co_return;
    QPointer<PlayerCoreController> self(this);
    // Reports the viewing of the old episode, so it has to run before the current id changes;
    // reportViewEvent reads the episode from that id.
    co_await onLeave();
    if (!self) co_return;
    co_await m_ads->reset();
    if (!self) co_return;
    setCurrentPlayUrlId(id);
    emit scrollToTopRequested();
    co_await fetchPlayUrlConfig();
}

// The index counts the preview as row 0 when there is one, as the episode model does. The episode
// is copied, since the list may be replaced before the coroutine is done with it.
void PlayerCoreController::switchEpisodeAt(int index) {
    const auto list = playList();
    if (index < 0 || index >= list.size()) return;
    QPointer<PlayerCoreController> self(this);
    const VideoPlayUrls episode = list.at(index);
    CrashGuard::spawn([self, episode]() -> QCoro::Task<> {
        if (self) co_await self->switchEpisode(episode);
    });
}

void PlayerCoreController::playNext() {
    const auto list = playList();
    const int i = currentIndex();
    // An index of -1, when the current id is in no list, is answered like the last episode instead
    // of jumping to row 0.
    if (i >= 0 && i + 1 < list.size()) {
        switchEpisodeAt(i + 1);
        toast("播放下一集");
    } else {
        toast("没有下一集");
    }
}

void PlayerCoreController::playPrevious() {
    const int i = currentIndex();
    // Row 0 and an unknown episode (-1) both have nothing before them.
    if (i > 0) {
        switchEpisodeAt(i - 1);
        toast("播放上一集");
    } else {
        toast("没有上一集");
    }
}

QCoro::Task<> PlayerCoreController::onLeave() {
    reportViewEvent();
    setSettingCustomSkipTag(false);
    co_return;
}

void PlayerCoreController::reportViewEvent() {
    // Without the video's information there is nothing to describe, so no event goes out.
    if (!m_videoInfo) return;
    int duration = 0;
    if (SensorEventService* s = sensors()) {
        // Stopped first, then read: the duration covers the time up to this moment. It stays 0
        // without a sensor service.
        s->trackTimerStop(QString::fromLatin1(kViewEvent));
        duration = s->getEventDuration(QString::fromLatin1(kViewEvent));
    }
    const VodInfo vod = m_videoInfo->vodInfo.value_or(VodInfo());
    const auto episode = currentPlayUrl();
    bool scoreOk = false;
    const double rating = vod.vodScroe.value_or(QStringLiteral("0")).toDouble(&scoreOk);
    QJsonObject props = baseEventProperties();
    props.insert(QStringLiteral("$app_version"),
                 ConfigService::isRegistered() ? ConfigService::to().version() : QString());
    props.insert(QStringLiteral("movie_country"), vod.vodArea.value_or(QString()));
    props.insert(QStringLiteral("movie_episode"), episode ? episode->name.value_or(QString()) : QString());
    props.insert(QStringLiteral("$event_duration"), duration);
    props.insert(QStringLiteral("entrance"), m_entrance);
    props.insert(QStringLiteral("movie_id"), m_vodId);
    props.insert(QStringLiteral("rating"), scoreOk ? rating : 0.0); // a score that is no number counts as 0
    // The limit is inclusive: 180 gives false, 181 gives true, and a missing duration counts as 0.
    props.insert(QStringLiteral("is_long_video"), vod.vodDuration.value_or(0) >= 181);
    props.insert(QStringLiteral("label"), vod.videoTag.join(QLatin1Char(',')));
    props.insert(QStringLiteral("channel"), m_env.channelName());
    m_env.pushEvent(QString::fromLatin1(kViewEvent), props);
}

QCoro::Task<> PlayerCoreController::reset() {
    if (m_env.pipMode()) co_return; // the video goes on in the small window
    QPointer<PlayerCoreController> self(this);
    try {
        // Runs before anything is cleared, because the report reads the information, the current
        // episode and the entrance. The session is cleared last, once the ads have ended.
        co_await onLeave();
        if (!self) co_return;
        co_await m_ads->reset();
        if (!self) co_return;
        setVideoInfo(std::nullopt);
        setVideoComment({});
        setVideoPlayList({});
        setCurrentPlayUrlId(0);
        m_entrance.clear();
        m_session.clear();
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "reset:" << e.what();
    }
}

// ---- resolution, rate, seeking ----

QCoro::Task<> PlayerCoreController::changeResolution(std::optional<qint64> id) {
    if (!id) co_return;
    const auto episode = currentPlayUrl();
    if (!episode) co_return;
    for (const auto& r : episode->resources) {
        if (r.id != id) continue;
        if (m_currentResolution && m_currentResolution->id == r.id) co_return;
        // Set before play(), which finds the address through the current resolution. The episode
        // is opened anew and goes on through the usual resume, from the saved position less a few
        // seconds. Picking the resolution already in use returns above and does not interrupt the
        // video.
        setCurrentResolution(r);
        m_view.setForceDisplayControl(false);
        co_await play();
        co_return;
    }
}

void PlayerCoreController::selectResolutionAt(int index) {
    const QList<VideoPlayUrlResource> all = resolutions();
    // A resource without an id cannot be selected, because the choice is passed on by id.
    if (index >= 0 && index < all.size() && all[index].id) selectResolution(static_cast<int>(*all[index].id));
}

void PlayerCoreController::selectResolution(int id) {
    QPointer<PlayerCoreController> self(this);
    CrashGuard::spawn([self, id]() -> QCoro::Task<> {
        if (self) co_await self->changeResolution(id);
    });
}

QCoro::Task<> PlayerCoreController::changeRate(QString rate) {
    m_view.setForceDisplayControl(false);
    bool ok = false;
    const double value = rate.toDouble(&ok);
    // Text that is no number, zero or negative is ignored. The rate shown is not set here: it
    // follows when the engine reports the change to onRate.
    if (ok && value > 0) player()->setRate(value);
    co_return;
}

void PlayerCoreController::selectRate(const QString& rate) {
    QPointer<PlayerCoreController> self(this);
    CrashGuard::spawn([self, rate]() -> QCoro::Task<> {
        if (self) co_await self->changeRate(rate);
    });
}

void PlayerCoreController::playOrPause() {
    if (m_ads->playOrPause()) return; // the ad's own player took it
    player()->playOrPause();
}

void PlayerCoreController::seekTo(qint64 ms) {
    // Goes through the session and not straight to the player, so that a seek by the viewer also
    // ends the wait for the resume position.
    m_session.seekTo(ms);
}

void PlayerCoreController::forward(qint64 ms) { seekTo(player()->position() + ms); }

// Bounded at the start: 10000 back from 3000 gives 0.
void PlayerCoreController::backward(qint64 ms) { seekTo(std::max<qint64>(player()->position() - ms, 0)); }

// ---- page ----

void PlayerCoreController::startPictureInPicture() {
    if (RootController::isRegistered()) RootController::to().startPictureInPicture(pipSource());
}

void PlayerCoreController::openRecommend(int index) {
    const QList<RecommendVod> list = m_videoInfo ? m_videoInfo->recommendVod : QList<RecommendVod>();
    if (index < 0 || index >= list.size()) return;
    // Copied because the information it comes from is cleared when the next video loads.
    const RecommendVod vod = list.at(index);
    QPointer<PlayerCoreController> self(this);
    CrashGuard::spawn([self, vod]() -> QCoro::Task<> {
        if (!self) co_return;
        // The report has to leave before the new video replaces the id, the information and the
        // entrance it is made from.
        co_await self->onLeave();
        if (!self) co_return;
        self->openVideo(QVariantMap{{QStringLiteral("id"), vod.vodId.value_or(QString())},
                                    {QStringLiteral("name"), vod.vodName.value_or(QString())},
                                    {QStringLiteral("entrance"), QStringLiteral("猜你喜欢")}});
    });
}

// The key is the message text itself, in UTF-8; the default toast translates it.
void PlayerCoreController::toast(const char* key) { m_env.toast(QString::fromUtf8(key)); }

// ---- derived ----

bool PlayerCoreController::hasPreview() const {
    return m_videoInfo && m_videoInfo->vodInfo && m_videoInfo->vodInfo->previewPlayUrl;
}

std::optional<VideoPlayUrls> PlayerCoreController::previewPlayUrl() const {
    if (!hasPreview()) return std::nullopt;
    VideoPlayUrls preview;
    preview.name = trText("预览");
    // The preview has no id of its own. 0 makes it the current entry whenever no episode is
    // chosen, and keeps the session from saving history for it.
    preview.vurlId = 0;
    preview.url = *m_videoInfo->vodInfo->previewPlayUrl;
    return preview;
}

// The preview comes first, then the episodes. syncEpisodes and currentIndex use the same order; if
// one changes, a row in the views would no longer open the episode it names.
QList<VideoPlayUrls> PlayerCoreController::playList() const {
    QList<VideoPlayUrls> list;
    if (auto preview = previewPlayUrl()) list << *preview;
    list << m_videoPlayList.urls;
    return list;
}

// Without copying the list: bindings read these on every change of a 2000-entry list.
int PlayerCoreController::currentIndex() const {
    const bool preview = m_videoInfo && m_videoInfo->vodInfo && m_videoInfo->vodInfo->previewPlayUrl;
    // Id 0 means the preview when there is one. With a preview and episodes 11, 12 and 13, a
    // current id of 12 is found at place 1 and returned as 2; without a preview it is returned as
    // 1.
    if (preview && m_currentPlayUrlId == 0) return 0;
    const auto& urls = m_videoPlayList.urls;
    for (int i = 0; i < urls.size(); ++i)
        if (urls.at(i).vurlId.value_or(0) == m_currentPlayUrlId) return i + (preview ? 1 : 0);
    return -1;
}

// Takes the shift of currentIndex back: with a preview, row 2 is entry 1 of the loaded list. The
// result is a copy, so a caller may keep it over a wait or a change of the list.
std::optional<VideoPlayUrls> PlayerCoreController::currentPlayUrl() const {
    const int i = currentIndex();
    if (i < 0) return std::nullopt;
    const bool preview = m_videoInfo && m_videoInfo->vodInfo && m_videoInfo->vodInfo->previewPlayUrl;
    if (preview && i == 0) return previewPlayUrl();
    return m_videoPlayList.urls.at(i - (preview ? 1 : 0));
}

QList<VideoPlayUrlResource> PlayerCoreController::resolutions() const {
    const auto episode = currentPlayUrl();
    return episode ? episode->resources : QList<VideoPlayUrlResource>();
}

QStringList PlayerCoreController::playRates() { return rates(); }

QString PlayerCoreController::rateIcon(const QString& rate) {
    static const QStringList icons{
        QStringLiteral("assets/images/icon_speed_0_5_n.png"), QStringLiteral("assets/images/icon_speed_0_75_n.png"),
        QStringLiteral("assets/images/icon_speed_1_0_n.png"), QStringLiteral("assets/images/icon_speed_1_5_n.png"),
        QStringLiteral("assets/images/icon_speed_2_0_n.png"), QStringLiteral("assets/images/icon_speed_3_0_n.png")};
    const int i = rates().indexOf(rate);
    // A rate that is not in the list gets the icon of 1.0, at place 2.
    return icons.at(i < 0 ? 2 : i);
}

QString PlayerCoreController::rateText(double rate) {
    // The 'g' format drops trailing zeros, so 2 becomes "2" and needs its ".0" back to match the
    // list, while 0.75 stays as it is. Text with an exponent is left alone, as ".0" after it would
    // not be a number.
    QString text = QString::number(rate, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

qint64 PlayerCoreController::currentPlayOpening() const {
    const auto episode = currentPlayUrl();
    // Both this and currentPlayEnding() use the episode's times only when timeSource is 1.
    // Otherwise, or before the detail has arrived, they return 0.
    if (!episode || !episode->detail || episode->detail->timeSource != 1) return 0;
    return episode->detail->startAt;
}

qint64 PlayerCoreController::currentPlayEnding() const {
    const auto episode = currentPlayUrl();
    if (!episode || !episode->detail || episode->detail->timeSource != 1) return 0;
    return episode->detail->endAt;
}

bool PlayerCoreController::isLastEpisode() const {
    const bool preview = m_videoInfo && m_videoInfo->vodInfo && m_videoInfo->vodInfo->previewPlayUrl;
    const int size = static_cast<int>(m_videoPlayList.urls.size()) + (preview ? 1 : 0);
    // The size check matters for an empty list: the index is then -1, and -1 + 1 would equal the
    // size of 0 and make it the last episode.
    return size > 0 && currentIndex() + 1 == size;
}

// ---- setters ----

void PlayerCoreController::setLoading(bool v) {
    if (v == m_loading) return;
    m_loading = v;
    emit loadingChanged();
}

// Stores the information and refreshes what is derived from it. The preview entry may come or go
// with it, which shifts the rows and can change the current episode, so the signals for the list,
// the episode and the resolutions are sent too. The models are filled before the signals for them
// go out, so a slot that reads a model finds the new rows.
void PlayerCoreController::setVideoInfo(std::optional<VideoInfo> info) {
    m_videoInfo = std::move(info);
    QList<QVariantList> recommends;
    if (m_videoInfo)
        for (const RecommendVod& r : m_videoInfo->recommendVod)
            recommends.append({r.vodName.value_or(QString()), r.vodPic.value_or(QString()), r.vodScroe.value_or(QString()),
                               r.vodContinu.value_or(QString())});
    m_recommends.setRows(std::move(recommends));
    // Information that arrives after its video's episode opened (the list answered first).
    if (m_videoInfo) m_session.attachVod(m_videoInfo->vodInfo, m_loadGeneration);
    emit videoInfoChanged();
    syncEpisodes(); // the preview entry comes from the information
    emit playListChanged();
    emit currentPlayUrlIdChanged();
    emit currentEpisodeChanged();
    emit resolutionsChanged();
    emit currentResolutionIndexChanged();
}

void PlayerCoreController::setVideoComment(VideoComment comment) {
    m_videoComment = std::move(comment);
    QList<QVariantList> comments;
    for (const VideoCommentList& c : m_videoComment.list) {
        const VideoCommentUser user = c.appUser.value_or(VideoCommentUser());
        // Values go in by position, so their order has to stay. A comment without a user gets a
        // default one, and a missing like count shows as 0.
        comments.append({user.formatUserName(), user.pic.value_or(QString()), c.content.value_or(QString()),
                         c.addDate.value_or(QString()), c.like.value_or(QStringLiteral("0"))});
    }
    m_comments.setRows(std::move(comments));
    emit videoCommentChanged();
}

void PlayerCoreController::setVideoPlayList(VideoPlayList list) {
    m_videoPlayList = std::move(list);
    // The model is updated before the signals, so a view that answers them reads rows that match
    // the new list.
    syncEpisodes();
    emit playListChanged();
    emit currentPlayUrlIdChanged();
    emit currentEpisodeChanged();
    emit resolutionsChanged();
    emit currentResolutionIndexChanged();
}

void PlayerCoreController::setCurrentPlayUrlId(qint64 id) {
    // The signals below make the views read the episode and its resolutions again, so the same id
    // must not send them.
    if (id == m_currentPlayUrlId) return;
    m_currentPlayUrlId = id;
    // The model follows before the signals, so that the marked row and currentIndex agree when the
    // views read them.
    m_episodes.setCurrentId(id);
    emit currentPlayUrlIdChanged();
    emit currentEpisodeChanged();
    emit resolutionsChanged();
    emit currentResolutionIndexChanged();
}

// Applies `change` to each entry with this id and puts the result back as a new list. It works on
// a copy, so the views get one round of signals after all changes, and none when the id is not
// found. When names and ids stay the same, as with a detail or resources, the episode model sees
// equal rows and does not reset.
void PlayerCoreController::updateEntries(qint64 vurlId, const std::function<VideoPlayUrls(const VideoPlayUrls&)>& change) {
    QList<VideoPlayUrls> urls = m_videoPlayList.urls;
    bool changed = false;
    for (auto& entry : urls) {
        if (entry.vurlId.value_or(0) != vurlId) continue;
        entry = change(entry);
        changed = true;
    }
    if (changed) setVideoPlayList(m_videoPlayList.withUrls(std::move(urls)));
}

void PlayerCoreController::setCurrentResolution(std::optional<VideoPlayUrlResource> r) {
    // The whole resource is compared, not just its id: the same resolution with a new address is
    // stored and signalled too.
    if (r == m_currentResolution) return;
    m_currentResolution = std::move(r);
    emit currentResolutionChanged();
    emit currentResolutionIndexChanged();
}

void PlayerCoreController::setSettingCustomSkipTag(bool v) {
    if (v == m_isSettingCustomSkipTag) return;
    m_isSettingCustomSkipTag = v;
    emit isSettingCustomSkipTagChanged();
}

// ---- views ----

VideoInfoView PlayerCoreController::videoInfoForView() const {
    VideoInfoView view;
    // Without information the view gets its default values, so the page can bind to it while a
    // video loads.
    if (!m_videoInfo || !m_videoInfo->vodInfo) return view;
    const VodInfo& v = *m_videoInfo->vodInfo;
    view.name = v.vodName.value_or(QString());
    view.title = v.vodTitle.value_or(QString());
    view.score = v.vodScroe.value_or(QString());
    view.poster = v.pic.value_or(QString());
    view.addedAt = v.vodAddtime.value_or(QString());
    view.director = v.vodDirector.value_or(QString());
    view.actors = v.vodActor.value_or(QString());
    view.summary = v.vodUseContent.value_or(QString());
    for (const QString& tag : v.videoTag)
        if (!tag.isEmpty()) view.tags << tag;
    if (v.uploader) {
        const QString name = v.uploader->username.value_or(QString());
        const qint64 vip = v.uploader->vip.value_or(0);
        view.hasUploader = true;
        view.uploader.pic = v.uploader->pic.value_or(QString());
        // An uploader without a name gets no prefix either, so no lone hyphen is shown.
        view.uploader.name = name.isEmpty() ? QString() : trText("Velmoro") + QLatin1Char('-') + name;
        // A vip value of 3 gives "LV3"; 0, a negative or a missing value gives no badge.
        view.uploader.badge = vip > 0 ? QStringLiteral("LV") + QString::number(vip) : QString();
    }
    return view;
}

// Rebuilds the model's rows in the order of playList(). It runs after a new list, new information
// or a change of language, which can rename the preview. The current id is set after the rows, so
// the model searches the new ones; when it has not changed, that call does nothing and the rows
// still mark it when they are read.
void PlayerCoreController::syncEpisodes() {
    QList<EpisodeListModel::Entry> entries;
    const auto preview = previewPlayUrl();
    if (preview) entries.append({preview->name.value_or(QString()), 0, true});
    for (const VideoPlayUrls& e : m_videoPlayList.urls) entries.append({e.name.value_or(QString()), e.vurlId.value_or(0), false});
    m_episodes.setEntries(std::move(entries));
    m_episodes.setCurrentId(m_currentPlayUrlId);
}

QStringList PlayerCoreController::resolutionNames() const {
    QStringList out;
    for (const VideoPlayUrlResource& r : resolutions()) out << r.name.value_or(QString());
    return out;
}

int PlayerCoreController::currentResolutionIndex() const {
    if (!m_currentResolution) return -1;
    // Searched by id in the current episode's resources, so a resolution left over from another
    // episode gives -1 unless this one offers the same id.
    const QList<VideoPlayUrlResource> all = resolutions();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].id == m_currentResolution->id) return i;
    return -1;
}

} // namespace velmoro
