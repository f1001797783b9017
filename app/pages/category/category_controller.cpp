/*
 * Drives the page of the channel selected in the side bar: it loads banners and shelves, turns the
 * banners on a timer and hands clicks on. onInit and onChannelChanged start fetchCategoryList,
 * which takes the category from the cache or awaits the request; setCategory then rebuilds the row
 * models and signals the view. Loads may overlap, and m_loadGeneration decides which of them may
 * change the page. The thumbnail strip works as a loop: the controller publishes a target, and the
 * view reports its scroll state back through updateMiniBannerMetrics.
 */
#include "pages/category/category_controller.h"

#include "common/apis/api.h"
#include "common/utils/time_utils.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "platform/url_launcher.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCategory, "CategoryController")

QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// The type is optional, and an empty optional never equals 1, so a banner without a type is not
// playable.
CategoryBannerView bannerView(const CategoryBanner& b) {
    return {.title = b.title.value_or(QString()), .slidePic = b.slidePic.value_or(QString()), .playable = b.type == 1};
}
} // namespace

CategoryController::CategoryController(QObject* parent)
    : QObject(parent)
    , m_request([](std::optional<int> pid) { return Api::categoryList(pid); })
    , m_selectedPid([]() -> std::optional<int> {
        // With no side bar registered, or a selected channel that has no pid, the load ends at
        // once with an empty page.
        if (!SideBarController::isRegistered()) return std::nullopt;
        const auto& channel = SideBarController::to().selectedChannel();
        return channel ? channel->pid : std::nullopt;
    }) {
    // startBannerTimer calls start() without an argument, so this interval holds until
    // setRotationInterval changes it.
    m_timer.setInterval(kRotationMs);
    connect(&m_timer, &QTimer::timeout, this, &CategoryController::rotate);
}

CategoryController* CategoryController::create(QQmlEngine*, QJSEngine*) {
    // QML prefers a default constructor to create(), so giving the constructor's parent a default
    // value would bypass the registered instance.
    static_assert(!std::is_default_constructible_v<CategoryController>, "QML would construct its own instance");
    // The root page's set-up registers and connects it; a page built on its own (tests) gets a
    // bare one.
    if (!isRegistered()) Registry::put(std::make_unique<CategoryController>(nullptr));
    CategoryController* instance = &to();
    // The registry was handed the unique_ptr; without this the engine would also count itself the
    // owner and delete the singleton.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void CategoryController::onInit() {
    m_started = true;
    // The guarded pointer turns the task into a no-op if the controller is gone by the time its
    // body runs.
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchCategoryList();
    });
}

// The cache and the current rows stay, but onChannelChanged does nothing until the next onInit.
void CategoryController::onClose() {
    m_timer.stop();
    m_started = false;
}

void CategoryController::onChannelChanged() {
    // Before its page is built there is nothing to show: the first load comes with the page.
    if (!m_started) return;
    // A new channel begins at its first banner; the old rows stay until the load replaces them.
    setCurrentBannerIndex(0);
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchCategoryList();
    });
}

QCoro::Task<> CategoryController::fetchCategoryList() {
    m_timer.stop();
    // Each load takes the next number. If channel A loads as 1 and B as 2 before A answers, A
    // finds 1 != 2 and leaves the page to B.
    const quint64 generation = ++m_loadGeneration;
    const std::optional<int> pid = m_selectedPid();
    // This load owns the page now: a request still out for an earlier channel ends no spinner.
    if (!pid) {
        setLoading(false);
        setCategory(std::nullopt);
        co_return;
    }
    const QString key = QString::number(*pid);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        setLoading(false);
        setCategory(*cached);
        startBannerTimer();
        // The left arrow keeps its state and the right one is guessed from the count: 4 banners
        // give false, 5 give true. The strip's next report sets both from its real extent.
        setButtons(m_leftButton, m_category->banner.size() > kVisibleThumbs);
        co_return;
    }
    setLoading(true);
    // The controller can be destroyed while the request is out, so this is checked after the wait
    // before any member is touched.
    QPointer<CategoryController> self(this);
    const ApiResult result = co_await m_request(pid);
    if (!self) co_return;
    // A later selection owns the page; this answer only fills the cache.
    const bool current = generation == m_loadGeneration;
    if (current) setLoading(false);
    // A failure empties the page but is not cached, so selecting the channel again sends a new
    // request.
    if (!result.ok()) {
        if (current) setCategory(std::nullopt);
        co_return;
    }
    const Category category = Category::fromJson(result.dataJson());
    m_cache.insert(key, category);
    if (!current) co_return;
    setCategory(category);
    startBannerTimer();
    setButtons(m_leftButton, category.banner.size() > kVisibleThumbs);
}

// Both the banner click and the view's current banner go through this check, which gives nothing
// for a missing category, an empty list or an index outside it.
std::optional<CategoryBanner> CategoryController::currentBanner() const {
    if (!m_category || m_currentBannerIndex < 0 || m_currentBannerIndex >= m_category->banner.size()) return std::nullopt;
    return m_category->banner.at(m_currentBannerIndex);
}

CategoryBannerView CategoryController::currentBannerView() const {
    const auto banner = currentBanner();
    return banner ? bannerView(*banner) : CategoryBannerView();
}

void CategoryController::updateRows() {
    QList<CategoryBannerView> banners;
    QList<CategorySessionView> sessions;
    if (m_category) {
        for (const CategoryBanner& b : m_category->banner) banners << bannerView(b);
        // Each card carries its shelf's position in m_category->list, which onClickItem uses to
        // find the session again.
        for (qsizetype si = 0; si < m_category->list.size(); ++si) {
            const CategorySession& s = m_category->list[si];
            QList<CategoryVideoView> videos;
            for (const CategoryVideo& v : s.list)
                videos << CategoryVideoView{.sessionIndex = int(si),
                                            .title = v.title(),
                                            .poster = v.poster(),
                                            .brief = v.brief(),
                                            .tags = v.tagsStr(),
                                            .badge = v.updatedAt ? recencyBadge(*v.updatedAt) : QString()};
            // The row holds a plain pointer; the parent frees the shelf if no later update has
            // done so.
            auto* shelf = new GadgetListModel<CategoryVideoView>(&m_sessions);
            shelf->setRows(std::move(videos));
            sessions << CategorySessionView{.title = s.type.value_or(QString()), .videos = shelf};
        }
    }
    m_banners.setRows(std::move(banners));
    // Another channel's page: the shelves are built anew, and the old shelves' rows go once
    // their delegates have.
    const QList<CategorySessionView> old = m_sessions.rows();
    m_sessions.setRows(std::move(sessions));
    for (const CategorySessionView& s : old) s.videos->deleteLater();
}

void CategoryController::onClickBanner() {
    const auto banner = currentBanner();
    if (!banner) return;
    qCDebug(lcCategory).noquote() << banner->toString();
    // A missing type becomes 0, which matches neither branch, so the click does nothing.
    const int type = banner->type.value_or(0);
    if (type == 1) {
        if (!RootController::isRegistered()) return;
        RootController::to().selectVideoPlayer(QVariantMap{
            {QStringLiteral("id"), banner->vodId ? QString::number(*banner->vodId) : QString()},
            {QStringLiteral("name"), banner->title.value_or(QString())},
            {QStringLiteral("entrance"), QStringLiteral("频道页")}});
    } else if (type == 3 || type == 13 || type == 21 || type == 103) {
        if (banner->webUrl && !banner->webUrl->isEmpty()) UrlLauncher::openHttp(*banner->webUrl);
    }
}

// The indices come from the view and are checked against the current category, so a click on a
// shelf or card it lacks is ignored.
void CategoryController::onClickItem(int sessionIndex, int videoIndex) {
    if (!m_category || sessionIndex < 0 || sessionIndex >= m_category->list.size()) return;
    const auto& videos = m_category->list.at(sessionIndex).list;
    if (videoIndex < 0 || videoIndex >= videos.size() || !RootController::isRegistered()) return;
    const CategoryVideo& video = videos.at(videoIndex);
    RootController::to().selectVideoPlayer(QVariantMap{{QStringLiteral("id"), video.vodId.value_or(QString())},
                                                       {QStringLiteral("entrance"), QStringLiteral("频道页")},
                                                       {QStringLiteral("name"), video.title()}});
}

void CategoryController::onClickMore(int sessionIndex) {
    if (!m_category || sessionIndex < 0 || sessionIndex >= m_category->list.size() || !RootController::isRegistered())
        return;
    const CategorySession& s = m_category->list.at(sessionIndex);
    // opt keeps a missing value as an invalid QVariant, distinct from an empty string.
    RootController::to().selectSearch(QVariantMap{{QStringLiteral("pid"), opt(s.pid)},
                                                  {QStringLiteral("showId"), opt(s.showId)},
                                                  {QStringLiteral("showPid"), opt(s.showPid)},
                                                  {QStringLiteral("moreTitle"), opt(s.type)},
                                                  {QStringLiteral("isMore"), true}});
}

// Restarting the timer gives the picked banner a full interval before the next turn. Unlike
// rotate, this does not scroll the strip.
void CategoryController::onClickMiniBanner(int index) {
    m_timer.stop();
    setCurrentBannerIndex(index);
    startBannerTimer();
}

// The step starts from the offset last reported by the strip, not from the last target: 120 - 200
// is clamped to 0.
void CategoryController::miniBannerScrollToLeft() {
    scrollStripTo(std::clamp(m_stripOffset - kStripStep, 0.0, std::max(0.0, m_stripMaxExtent)));
}

void CategoryController::miniBannerScrollToRight() {
    // At offset 350 with an extent of 430, 550 is cut to 430. The inner max keeps the upper bound
    // from going below 0, since std::clamp needs low <= high.
    scrollStripTo(std::clamp(m_stripOffset + kStripStep, 0.0, std::max(0.0, m_stripMaxExtent)));
}

void CategoryController::updateMiniBannerMetrics(double offset, double viewportWidth, double maxExtent) {
    m_stripOffset = offset;
    m_stripViewport = viewportWidth;
    m_stripMaxExtent = maxExtent;
    // With an extent of 430, offset 0 shows only the right arrow and offset 430 only the left; an
    // extent of 0 shows neither at offset 0.
    setButtons(offset > 0, offset < maxExtent);
}

double CategoryController::shelfScrollTarget(double offset, double maxExtent, bool right) {
    // From 300 with an extent of 620, right gives 620 and left gives 0.
    return std::clamp(offset + (right ? 500.0 : -500.0), 0.0, std::max(0.0, maxExtent));
}

QString CategoryController::recencyBadge(qint64 updatedAtSeconds) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(updatedAtSeconds);
    return TimeUtils::isWithinDaysByDate(when) ? TimeUtils::formatDaysAgoByDate(when) : QString();
}

void CategoryController::setCategory(std::optional<Category> category) {
    m_category = std::move(category);
    // The models are rebuilt before the signals go out, so handlers already find the new rows.
    updateRows();
    // An index the new list still has is kept; index 4 with 3 banners goes back to 0.
    if (m_currentBannerIndex != 0 && (!m_category || m_currentBannerIndex >= m_category->banner.size()))
        setCurrentBannerIndex(0);
    Q_EMIT categoryChanged();
    // Sent even when the index is the same, because the currentBanner property shares this signal
    // and its content may have changed.
    Q_EMIT currentBannerIndexChanged();
}

void CategoryController::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void CategoryController::setCurrentBannerIndex(int index) {
    if (m_currentBannerIndex == index) return;
    m_currentBannerIndex = index;
    Q_EMIT currentBannerIndexChanged();
}

void CategoryController::startBannerTimer() {
    m_timer.stop();
    // One banner has nothing to turn to. As the timer was stopped first, an unmet condition leaves
    // it off.
    if (m_pageShown && m_category && m_category->banner.size() >= 2) m_timer.start();
}

void CategoryController::setPageShown(bool shown) {
    // A repeated report must not restart the interval, or it would delay the next turn.
    if (shown == m_pageShown) return;
    m_pageShown = shown;
    if (shown)
        startBannerTimer();
    else
        m_timer.stop();
}

void CategoryController::rotate() {
    if (!m_category || m_category->banner.isEmpty()) return;
    // The remainder wraps the last banner to the first: with 3 banners, 2 becomes 0.
    setCurrentBannerIndex((m_currentBannerIndex + 1) % m_category->banner.size());
    // Centre the current thumbnail in the strip.
    const double target = m_currentBannerIndex * kThumbStep - m_stripViewport / 2 + 47;
    // 47 is half a thumbnail's width. Banner 5 in a 400-wide strip gives 530 - 200 + 47 = 377,
    // while banner 0 gives -153 and is clamped to 0.
    scrollStripTo(std::clamp(target, 0.0, std::max(0.0, m_stripMaxExtent)));
}

void CategoryController::setButtons(bool left, bool right) {
    if (m_leftButton == left && m_rightButton == right) return;
    m_leftButton = left;
    m_rightButton = right;
    Q_EMIT miniBannerButtonsChanged();
}

// The signal goes out even for an unchanged target, since the strip may have been moved in between
// and has to scroll there again.
void CategoryController::scrollStripTo(double target) {
    m_miniBannerTarget = target;
    Q_EMIT miniBannerTargetChanged();
}

} // namespace velmoro
