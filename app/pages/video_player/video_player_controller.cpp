/*
 * Supplies the shared player core with a long video's data and handles the viewer's comments,
 * collecting and feedback. Service calls go through m_requests, whose empty slots setRequests
 * fills with the real service. Each fetch notes the load generation before it waits and drops the
 * answer if another load has begun or the controller is gone. fetchPlayList chooses the current
 * episode's ID; the detail and resource fetches read that ID and return at once while it is 0.
 */
#include "pages/video_player/video_player_controller.h"

#include "common/apis/api.h"
#include "common/stores/collect_store.h"
#include "common/services/custom_video_config_service.h"
#include "common/routers/app_navigator.h"
#include "common/stores/user_store.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <cmath>
#include <QLoggingCategory>
#include <QPointer>
#include <exception>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcVideoPlayer, "VideoPlayer")
} // namespace

VideoPlayerController::VideoPlayerController(PlayerFactory factory, QObject* parent)
    : PlayerCoreController(std::move(factory), parent) {
    // An empty set fills every slot with its default, so m_requests can be called without checks
    // from here on.
    setRequests({});
    // The collected state depends on both the video and the store, so either change announces it.
    // The store is looked up just once, so it has to be registered before this controller for its
    // changes to arrive.
    connect(this, &PlayerCoreController::videoInfoChanged, this, &VideoPlayerController::collectedChanged);
    if (CollectStore* store = Registry::find<CollectStore>())
        connect(store, &CollectStore::collectionsChanged, this, &VideoPlayerController::collectedChanged);
}

VideoPlayerController* VideoPlayerController::create(QQmlEngine*, QJSEngine*) {
    // The root page's set-up registers and connects it; a page built on its own (tests) gets a
    // bare one.
    if (!isRegistered()) Registry::put(std::make_unique<VideoPlayerController>(PlayerFactory()));
    VideoPlayerController* instance = &to();
    // The registry took the instance as a unique_ptr; without this call the QML engine would take
    // ownership of it as well and delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// Replaces the whole set: a slot left empty goes back to its default, not to the function set
// earlier.
void VideoPlayerController::setRequests(Requests r) {
    if (!r.vodInfo) r.vodInfo = [](QString id) { return Api::getVodInfo(std::move(id)); };
    if (!r.comments) r.comments = [](QString id) { return Api::vodComment(std::move(id)); };
    if (!r.playList) r.playList = [](QString id) { return Api::getOnePlayList(std::move(id)); };
    if (!r.detail) r.detail = [](QString id, qint64 vurlId) { return Api::vurlDetailShowOne(std::move(id), int(vurlId)); };
    if (!r.resources) r.resources = [](qint64 vurlId) { return Api::vurlDetail(int(vurlId)); };
    if (!r.addComment) r.addComment = [](QString id, QString content) {
        return Api::vodCommentAdd(std::move(id), std::move(content));
    };
    if (!r.syncCustomMarks) r.syncCustomMarks = [](QString id, VideoPlayUrlDetail detail) -> QCoro::Task<> {
        if (CustomVideoConfigService* marks = Registry::find<CustomVideoConfigService>())
            co_await marks->syncFromRemoteDetail(id, detail);
    };
    if (!r.isUser) r.isUser = [] { return UserStore::isRegistered() && UserStore::to().isUser(); };
    if (!r.openVideo) r.openVideo = [](QVariantMap args) {
        if (RootController::isRegistered()) RootController::to().selectVideoPlayer(args);
    };
    m_requests = std::move(r);
}

QCoro::Task<> VideoPlayerController::fetchVideoInfo() {
    const QPointer<VideoPlayerController> self(this);
    const quint64 generation = loadGeneration();
    const ApiResult result = co_await m_requests.vodInfo(vodId());
    // The controller may be destroyed during the wait, so self is tested before any member is
    // used. A failed request leaves the video information as it was.
    if (!self || !self->isCurrentLoad(generation) || !result.ok()) co_return;
    setVideoInfo(VideoInfo::fromJson(result.dataJson()));
}

// Unlike the video information, a failed or unreadable answer still sets a value: the empty
// comment replaces what was shown before.
QCoro::Task<> VideoPlayerController::fetchComment() {
    const QPointer<VideoPlayerController> self(this);
    const quint64 generation = loadGeneration();
    const ApiResult result = co_await m_requests.comments(vodId());
    if (!self || !self->isCurrentLoad(generation)) co_return;
    VideoComment comment;
    if (result.ok()) {
        try {
            comment = VideoComment::fromJson(result.dataJson());
        } catch (const std::exception& e) {
            qCWarning(lcVideoPlayer) << "comments:" << e.what();
        }
    }
    setVideoComment(std::move(comment));
}

// Only the list and the starting episode; the load that asked for it starts the playback.
QCoro::Task<> VideoPlayerController::fetchPlayList() {
    const QPointer<VideoPlayerController> self(this);
    const quint64 generation = loadGeneration();
    const ApiResult result = co_await m_requests.playList(vodId());
    if (!self || !self->isCurrentLoad(generation)) co_return;
    if (!result.ok()) {
        setVideoPlayList({});
        setCurrentPlayUrlId(0); // the preview, when the video has one
        co_return;
    }
    VideoPlayList list;
    try {
        list = VideoPlayList::fromJson(result.dataJson());
    } catch (const std::exception& e) {
        // A list that cannot be read shows no episodes, like a failed request.
        qCWarning(lcVideoPlayer) << "play list:" << e.what();
        setVideoPlayList({});
        setCurrentPlayUrlId(0);
        co_return;
    }
    // Starts at the first episode unless the history names another. With episodes 01, 02, 03 under
    // IDs 11, 12, 13, a history of 02 starts at 12, and a history of 09 matches nothing and stays
    // at 11. An empty list or a missing ID gives 0.
    qint64 start = list.urls.isEmpty() ? 0 : list.urls.first().vurlId.value_or(0);
    if (history() && history()->episode) {
        for (const VideoPlayUrls& entry : list.urls) {
            if (entry.name == history()->episode) {
                start = entry.vurlId.value_or(0);
                break;
            }
        }
    }
    setVideoPlayList(std::move(list));
    setCurrentPlayUrlId(start);
}

QCoro::Task<> VideoPlayerController::fetchPlayUrlDetail() {
    // Copied before the wait, so the answer is stored under the episode it was asked for even if
    // the current one changes meanwhile.
    const qint64 vurlId = currentPlayUrlId();
    if (vodId().isEmpty() || vurlId == 0) co_return;
    const QPointer<VideoPlayerController> self(this);
    const quint64 generation = loadGeneration();
    try {
        const ApiResult result = co_await m_requests.detail(vodId(), vurlId);
        if (!self || !self->isCurrentLoad(generation) || !result.ok()) co_return;
        const VideoPlayUrlDetail detail = VideoPlayUrlDetail::fromJson(result.dataJson());
        // The viewer's own marks kept on the service replace the local ones first.
        if (detail.timeSource == 2) {
            const QString id = vodId();
            co_await m_requests.syncCustomMarks(id, detail);
            // The sync was a second wait, so the check made after the first no longer holds.
            if (!self || !self->isCurrentLoad(generation)) co_return;
        }
        updateEntries(vurlId, [&](const VideoPlayUrls& e) { return e.withDetail(detail); });
    } catch (const std::exception& e) {
        qCWarning(lcVideoPlayer) << "episode detail:" << e.what();
    }
}

QCoro::Task<> VideoPlayerController::fetchPlayUrlResource() {
    const qint64 vurlId = currentPlayUrlId();
    if (vurlId == 0) co_return;
    // Resources already stored on the entry are not requested again; an entry whose answer was
    // empty is.
    if (const auto current = currentPlayUrl(); current && !current->resources.isEmpty()) co_return;
    const QPointer<VideoPlayerController> self(this);
    const quint64 generation = loadGeneration();
    try {
        const ApiResult result = co_await m_requests.resources(vurlId);
        if (!self || !self->isCurrentLoad(generation) || !result.ok()) co_return;
        // The list is built in full before the entry is touched, so an item that throws leaves the
        // entry unchanged.
        QList<VideoPlayUrlResource> resources;
        for (const QJsonValue& v : result.dataList()) resources << VideoPlayUrlResource::fromJson(v.toObject());
        updateEntries(vurlId, [&](const VideoPlayUrls& e) { return e.withResources(resources); });
    } catch (const std::exception& e) {
        qCWarning(lcVideoPlayer) << "episode resources:" << e.what();
    }
}

int VideoPlayerController::pipSource() const { return static_cast<int>(PipSource::VideoPlayer); }

void VideoPlayerController::openVideo(const QVariantMap& args) { m_requests.openVideo(args); }

// Rounds each name's width up and adds 20, then caps the widest. A 93.4 wide name gives 94 + 20 =
// 114, a 140.5 wide one gives 161 and is cut to 150, and no names at all give 80.
int VideoPlayerController::tileWidthFor(const QStringList& names) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    qreal widest = 80;
    for (const QString& name : names) widest = std::max(widest, std::ceil(metrics.horizontalAdvance(name)) + 20);
    return static_cast<int>(std::min<qreal>(widest, 150));
}

// Tiles stand 10 apart, and the last needs no gap after it, hence the 10 added to the width. With
// 80 wide tiles, 350 gives 360 / 90 = 4 columns and 349 gives 3. A width too small for one tile
// still gives 1.
int VideoPlayerController::episodeColumns(qreal availableWidth, int tileWidth) {
    return std::max(1, static_cast<int>(std::floor((availableWidth + 10) / (tileWidth + 10))));
}

// Takes 28% of the page within 200 to 350: a 1000 wide page gives 280, 600 gives 200 and 1400
// gives 350.
int VideoPlayerController::sideColumnWidth(qreal pageWidth) {
    return static_cast<int>(std::clamp(0.28 * pageWidth, 200.0, 350.0));
}

int VideoPlayerController::episodeTileWidth() const {
    QStringList names;
    const auto list = playList();
    names.reserve(list.size());
    for (const VideoPlayUrls& e : list) names << e.name.value_or(QString());
    // Text is measured again only when the names differ from the last ones. The initial members
    // agree with each other: no names, and the 80 that tileWidthFor gives for none.
    if (names != m_tileNames) {
        m_tileWidth = tileWidthFor(names);
        m_tileNames = std::move(names);
    }
    return m_tileWidth;
}

void VideoPlayerController::openSignIn() { AppNavigator::instance().push(QStringLiteral("/auth")); }

QCoro::Task<> VideoPlayerController::sendComment(QString text) {
    if (!m_requests.isUser()) {
        openSignIn();
        co_return;
    }
    if (text.isEmpty()) {
        toast("请输入评论内容");
        co_return;
    }
    QPointer<VideoPlayerController> self(this);
    Loading::show();
    const ApiResult result = co_await m_requests.addComment(vodId(), text);
    // Dismissed before the self check, so the loading indicator goes away even when the controller
    // was destroyed during the request.
    Loading::dismiss();
    if (!self) co_return;
    if (result.ok()) {
        emit commentBoxCleared();
        // Loads the comments again so that the list takes in the one just sent.
        co_await fetchComment();
    } else {
        environment().toast(result.msg);
    }
}

void VideoPlayerController::onSendComment(const QString& text) {
    QPointer<VideoPlayerController> self(this);
    // The task holds its own copy of the text and a guarded pointer, so it depends on neither the
    // caller's string nor the controller staying alive.
    CrashGuard::spawn([self, text]() -> QCoro::Task<> {
        if (self) co_await self->sendComment(text);
    });
}

bool VideoPlayerController::collected() const {
    const CollectStore* store = Registry::find<CollectStore>();
    return store && store->isCollected(vodId());
}

void VideoPlayerController::onCollect() {
    if (!m_requests.isUser()) {
        openSignIn();
        return;
    }
    bool ok = false;
    const qint64 vod = vodId().toLongLong(&ok);
    // The store takes a numeric ID, so an ID that is not a whole number ends here without a
    // request.
    if (!ok || !CollectStore::isRegistered()) return;
    // The kind is the video's top-level type, as the service gave it.
    const std::optional<QString> type = videoInfo() && videoInfo()->vodInfo ? videoInfo()->vodInfo->tId : std::nullopt;
    // Read at the click, this decides whether the task adds or removes. The task captures values
    // and not the controller, and looks the store up again when it runs.
    const bool collected = CollectStore::to().isCollected(vodId());
    CrashGuard::spawn([type, vod, collected]() -> QCoro::Task<> {
        CollectStore* store = Registry::find<CollectStore>();
        if (!store) co_return;
        if (collected) co_await store->removeCollect(type, vod);
        else co_await store->addCollect(type, vod);
    });
}

void VideoPlayerController::onFeedback() {
    // Feedback belongs to an account: anyone else signs in first.
    const bool isUser = UserStore::isRegistered() && UserStore::to().isUser();
    AppNavigator::instance().push(isUser ? QStringLiteral("/feedback") : QStringLiteral("/auth"));
}

} // namespace velmoro
