/*
 * Supplies one channel's clips to the five-player swipe core and turns clicks, wheel turns and
 * channel changes into calls on it. init() resets the core, starts a new generation and awaits the
 * first page, then starts playback at clip 0; the core asks for later pages through
 * loadMoreShortVideos(). Requests carry the generation they began under, and load() drops a reply
 * whose generation has passed. Coroutines hold a QPointer to the controller and test it before
 * touching members again, since the controller can be destroyed while they wait.
 */
#include "pages/short_vod_overview/short_vod_overview_controller.h"

#include "common/apis/api.h"
#include "common/services/translation_service.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <exception>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcShortOverview, "ShortVodOverview")

constexpr auto kEntrance = "短剧概览页";
constexpr auto kDefaultPill = "点击观看短剧全集";
constexpr double kWheelNotch = 120;

QCoro::Task<ApiResult> microPage(std::optional<int> microType, int pageSize, int page) {
    // A missing type is sent as Undefined, which Qt keeps distinct from null and from the number
    // 0.
    const QJsonValue type = microType ? QJsonValue(*microType) : QJsonValue(QJsonValue::Undefined);
    return Api::microGetList(type, pageSize, page);
}
} // namespace

// The core receives this object as its host before the later members are initialised, so its
// constructor may keep the reference but must not query the host.
ShortVodOverviewController::ShortVodOverviewController(QObject* parent, ShortPlayerCore::PlayerFactory players)
    : QObject(parent)
    , m_core(*this, std::move(players))
    , m_request(&microPage)
    , m_toast([](const QString& key) { Loading::toast(trText(key)); })
    , m_openDrama([](QVariantMap args) {
        if (RootController::isRegistered()) RootController::to().selectShortPlayer(args);
    }) {
    // The core is a member, not a heap object, so the QML engine must never delete it.
    QQmlEngine::setObjectOwnership(&m_core, QQmlEngine::CppOwnership);
    initRefresh(kPageSize);
    connect(&m_core, &ShortPlayerCore::currentIndexChanged, this, &ShortVodOverviewController::currentChanged);
}

// A jump still waiting for its animation ends now, while everything it touches is alive.
ShortVodOverviewController::~ShortVodOverviewController() { m_core.disposeShortVideoPlayer(); }

ShortVodOverviewController* ShortVodOverviewController::create(QQmlEngine*, QJSEngine*) {
    // The root page's set-up registers and connects it; a page built on its own (tests) gets a
    // bare one.
    if (!isRegistered()) Registry::put(std::make_unique<ShortVodOverviewController>(nullptr)).onInit();
    ShortVodOverviewController* instance = &to();
    // The registry holds the controller through a unique_ptr, so the engine must not delete it
    // too.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void ShortVodOverviewController::onInit() {
    m_core.initShortVideoPlayer();
    // Once the page is on screen, the swipe area takes the keyboard.
    QTimer::singleShot(0, this, [this] { requestFocus(); });
}

// The destructor disposes the core as well, so disposal must tolerate running twice.
void ShortVodOverviewController::onClose() { m_core.disposeShortVideoPlayer(); }

QCoro::Task<> ShortVodOverviewController::init(const std::optional<MicroChannel>& channel) {
    // `channel` is read before the first suspension only.
    m_core.resetShortVideoPlayer();
    m_microType = channel ? std::optional<int>(channel->type) : std::nullopt;
    m_buttonText = channel ? channel->displayButtonText : std::nullopt;
    Q_EMIT channelChanged();
    m_core.onShortVideoPageEnter();
    initRefresh(kPageSize);
    ++m_generation;
    // With a total of 0 noMoreData() is true, so no further page counts as available until the
    // first reply sets the total.
    m_total = 0;
    m_loadingMore = false;
    setLoading(true);
    // Taken after the increment. If this is 4 and a second init() raises the member to 5, the
    // first call resumes, sees the mismatch and leaves the loading flag and the core alone.
    const quint64 generation = m_generation;
    const QPointer<ShortVodOverviewController> self(this);
    // However the first page ends; unless another channel or a reset took over.
    const auto done = qScopeGuard([self, generation] {
        if (self && self->m_generation == generation) self->setLoading(false);
    });
    co_await onRefresh();
    if (!self || m_generation != generation) co_return;
    if (!items().isEmpty()) {
        m_core.setCurrentIndex(0);
        m_core.spawnAssignment();
    }
}

void ShortVodOverviewController::fetchData() {
    const std::optional<int> type = m_microType;
    const int page = this->page();
    const quint64 generation = m_generation;
    CrashGuard::spawn([self = QPointer(this), type, page, generation]() -> QCoro::Task<> {
        if (self) co_await self->load(type, page, generation);
    });
}

QCoro::Task<> ShortVodOverviewController::load(std::optional<int> microType, int page, quint64 generation) {
    const QPointer<ShortVodOverviewController> self(this);
    const ApiResult result = co_await m_request(microType, kPageSize, page);
    // Must precede the generation test, which reads a member.
    if (!self) co_return;
    // Another channel (or none) is shown now; its own request delivers.
    if (generation != m_generation) co_return;
    // Stays empty on an error reply or a parse exception, and both end in failLoad(); a parsed
    // page without clips still goes to endLoad().
    std::optional<QList<MicroVideo>> list;
    if (result.ok()) {
        try {
            const MicroVideoPagination pagination = MicroVideoPagination::fromJson(result.dataJson());
            bool ok = false;
            const int total = pagination.totalMicroVodVurl.toInt(&ok);
            // An unreadable total becomes 0, which ends paging. With a total of 5 and two clips a
            // page, page 2 gives 4 >= 5, so more follows; page 3 gives 6 >= 5 and is the last.
            m_total = ok ? total : 0;
            list = pagination.list;
        } catch (const std::exception& e) {
            qCWarning(lcShortOverview) << "short video page:" << e.what();
        }
    } else {
        qCDebug(lcShortOverview) << "short video page failed:" << result.code << result.msg;
    }
    // Cleared first: a waiting caller resumed by the delivery may ask for the next page.
    m_loadingMore = false;
    // A failed page is asked for again by the next step near the end, not skipped.
    if (list) endLoad(*list);
    else failLoad();
}

void ShortVodOverviewController::loadMoreShortVideos() {
    // Raised before the coroutine starts, so the core sees a pending page at once. load() lowers
    // it for a current reply; init() and reset() lower it when they make that reply stale.
    m_loadingMore = true;
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onLoadMore();
    });
}

void ShortVodOverviewController::onItemsChanged() {
    // The core takes in the list first, so handlers of the signals below find it up to date.
    // currentChanged is needed because canPlayNext depends on the count: at index 1, growing from
    // 2 to 4 clips turns it true.
    m_core.itemsChanged();
    Q_EMIT itemsChanged();
    Q_EMIT currentChanged();
}

void ShortVodOverviewController::reset() {
    m_microType.reset();
    m_buttonText.reset();
    Q_EMIT channelChanged();
    // Makes a pending load() or init() stale. The guard in init() then no longer clears the
    // loading flag, so it is cleared here.
    ++m_generation;
    m_loadingMore = false;
    setLoading(false);
    m_core.resetShortVideoPlayer();
}

void ShortVodOverviewController::playNext() {
    if (!m_core.tryPlayNext()) m_toast(QStringLiteral("没有下一集"));
}

void ShortVodOverviewController::playPrevious() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->playPreviousOrTell();
    });
}

QCoro::Task<> ShortVodOverviewController::playPreviousOrTell() {
    const QPointer<ShortVodOverviewController> self(this);
    const bool moved = co_await m_core.tryPlayPrevious();
    if (!self) co_return;
    if (!moved) m_toast(QStringLiteral("没有上一集"));
}

void ShortVodOverviewController::enter() {
    const std::optional<MicroVideo> clip = currentMicroVideo();
    if (!clip) return;
    m_openDrama({{QStringLiteral("id"), clip->vodId},
                 {QStringLiteral("name"), clip->name.value_or(QString())},
                 {QStringLiteral("entrance"), QString::fromUtf8(kEntrance)}});
}

void ShortVodOverviewController::wheel(double angleDelta) {
    if (m_core.jumping()) {
        m_wheel = 0;
        return;
    }
    // Small turns add up: three of -50 reach -150 and move one clip, and the excess 30 is dropped.
    // One event of 360 also moves a single clip.
    m_wheel += angleDelta;
    if (std::abs(m_wheel) < kWheelNotch) return;
    const bool down = m_wheel < 0;
    m_wheel = 0;
    if (down) {
        m_core.tryPlayNext();
    } else {
        CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
            if (self) co_await self->m_core.tryPlayPrevious();
        });
    }
}

std::optional<MicroVideo> ShortVodOverviewController::currentMicroVideo() const {
    const int index = m_core.currentIndex();
    // The index can be -1 when no clip is set, or lie past the end of a list that has been
    // replaced.
    if (index < 0 || index >= itemCount()) return std::nullopt;
    return items().at(index);
}

QString ShortVodOverviewController::currentName() const {
    const std::optional<MicroVideo> clip = currentMicroVideo();
    return clip ? clip->name.value_or(QString()) : QString();
}

QString ShortVodOverviewController::pillText() const {
    if (m_buttonText && !m_buttonText->isEmpty()) return *m_buttonText;
    return QString::fromUtf8(kDefaultPill);
}

void ShortVodOverviewController::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace velmoro
