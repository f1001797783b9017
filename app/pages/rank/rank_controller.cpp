/*
 * Loads a ranking page by page, plays a clip preview for the hovered entry and feeds the list of
 * sub-rankings in the overlay. init() picks the ranking and starts a refresh; fetchData() then
 * spawns load(), which hands its page to the inherited paging through endLoadWithScrollCheck or
 * failLoadWithScrollCheck. Two counters keep late answers out: m_generation for page requests,
 * m_previewSerial for clips being opened. SubRankList pages the same way for one id and passes a
 * selection back to RankController.
 */
#include "pages/rank/rank_controller.h"

#include "common/apis/api.h"
#include "common/models/vod_json.h"
#include "crash_guard.h"
#include "engine/engine.h"
#include "engine/video_output.h"
#include "pages/root/root_controller.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcRank, "RankController")

QCoro::Task<ApiResult> rankPage(int page, int pageSize, int cateId) {
    return Api::discoverGetList(page, pageSize, cateId);
}

QCoro::Task<ApiResult> subRankPage(int page, int pageSize, int cateId) {
    return Api::discoverGetSubCateList(page, pageSize, cateId);
}
// A decimal number always: 8 shows as "8.0".
QString scoreText(double score) {
    // Written as a negation so that NaN gives an empty text too, like zero and negative scores.
    if (!(score > 0)) return {};
    QString text = QString::number(score);
    // A number in exponent form is left alone, since ".0" after the exponent would garble it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}
} // namespace

RankController::RankController(QObject* parent, PlayerFactory previewPlayers)
    : QObject(parent)
    , m_request(&rankPage)
    , m_subRankRequest(&subRankPage)
    , m_openVideo([](QVariantMap args) {
        // Without a registered root controller a selection does nothing.
        if (RootController::isRegistered()) RootController::to().selectVideoPlayer(args);
    })
    , m_selectRank([](int id) {
        if (RootController::isRegistered()) RootController::to().selectRank(id);
    })
    , m_previewPlayers(previewPlayers ? std::move(previewPlayers) : PlayerFactory([] {
        return Engine::createPlayer(PlayerUse::shortClip);
    })) {
    initRefresh(kPageSize);
}

RankController::~RankController() = default;

void RankController::onInit() { setupScrollLoadMore(); }

void RankController::onClose() {
    // Undoes the setup made in onInit().
    teardownScrollLoadMore();
    disposePreview();
}

QCoro::Task<> RankController::init(std::optional<int> id) {
    setOverlay(false);
    // The ranking already chosen keeps its list and scroll position; only the overlay closes.
    if (id && *id == m_cateId) co_return;
    // The hovered index refers to the old list, so the preview ends before the ranking changes.
    // The player itself is kept.
    stopPreview();
    m_cateId = id.value_or(0);
    // From here on, answers to requests of the ranking before are recognised as stale in load().
    ++m_generation;
    Q_EMIT rankingChanged();
    // Another ranking scrolls to its own end.
    resetScrollLoadMore();
    initRefresh(kPageSize);
    setLoading(true);
    const QPointer<RankController> self(this);
    // However the refresh ends.
    const auto done = qScopeGuard([self] {
        if (self) self->setLoading(false);
    });
    co_await onRefresh();
}

void RankController::fetchData() {
    // No ranking chosen: the load still has to be ended, with an empty page, instead of being left
    // open.
    if (m_cateId == 0) {
        endLoadWithScrollCheck({});
        return;
    }
    const int page = this->page();
    const int cateId = m_cateId;
    // Ranking and generation are captured now, so load() can compare them with the state at the
    // time the answer arrives.
    const quint64 generation = m_generation;
    CrashGuard::spawn([self = QPointer(this), page, cateId, generation]() -> QCoro::Task<> {
        if (self) co_await self->load(page, cateId, generation);
    });
}

QCoro::Task<> RankController::load(int page, int cateId, quint64 generation) {
    const QPointer<RankController> self(this);
    ApiResult result = co_await m_request(page, kPageSize, cateId);
    if (!self) co_return;
    // If init() raises the generation from 1 to 2 while a page is awaited, that page comes back
    // with 1 and is dropped, even when it succeeded.
    if (generation != m_generation) {
        // A later ranking owns the list and its own request delivers. Only when the section
        // was left meanwhile is nothing else on its way to release the waiting callers.
        if (m_cateId == 0) endLoadWithScrollCheck({});
        co_return;
    }
    // A failed page leaves name, total and m_hasMore as they were.
    if (!result.ok()) {
        qCDebug(lcRank) << "ranking page failed:" << result.code << result.msg;
        failLoadWithScrollCheck();
        co_return;
    }
    const RankPagination pagination = RankPagination::fromJson(result.dataJson());
    // The ranking's own values are set before the entries are handed on, so they already match the
    // new page.
    m_name = pagination.name;
    m_total = pagination.total;
    m_hasMore = pagination.hasMore;
    Q_EMIT rankingChanged();
    endLoadWithScrollCheck(pagination.list);
}

void RankController::reset() {
    resetScrollLoadMore();
    // The section was left: its idle engine is not kept for a page that may not come back.
    disposePreview();
    m_cateId = 0;
    // Together with the zero id above, this sends a pending load() into its stale branch, which
    // ends the load with an empty page.
    ++m_generation;
    m_name.clear();
    m_hasMore = false;
    m_total = 0;
    Q_EMIT rankingChanged();
    setLoading(false);
    setOverlay(false);
}

void RankController::toggleSubRankOverlay() { setOverlay(!m_showSubRankOverlay); }
void RankController::closeSubRankOverlay() { setOverlay(false); }

void RankController::onSelectRankItem(int index) {
    // The index comes from the view and may no longer fit the list.
    if (index < 0 || index >= itemCount()) return;
    const RankItem& item = items().at(index);
    m_openVideo({{QStringLiteral("id"), QString::number(item.vodId)},
                 {QStringLiteral("name"), item.title},
                 {QStringLiteral("entrance"), QStringLiteral("排行榜")}});
}

void RankController::onSelectSubRankItem(int cateId) { m_selectRank(cateId); }

void RankController::enterPreview(int index) {
    if (index < 0 || index >= itemCount()) return;
    const std::optional<QString> url = items().at(index).previewUrl;
    if (!url) return; // no clip: the picture stays
    // One preview at a time, in the page's one player: made at the first hover and kept, since
    // making and destroying an engine per hover held the GUI thread each time.
    if (!m_preview) {
        m_preview = m_previewPlayers();
        // Connected once, when the player is made; later clips reuse the same output and
        // connection.
        if (VideoOutput* output = m_preview->videoOutput())
            connect(output, &VideoOutput::frameReady, this, &RankController::onPreviewFrame);
    }
    m_previewIndex = index;
    m_previewShowing = false;
    // Until open() has finished there is no frame count to compare with, and onPreviewFrame
    // ignores whatever is drawn.
    m_previewFramesBefore.reset();
    // Hovering a second box while the first clip is still opening raises the serial from 1 to 2;
    // the first coroutine wakes with 1 and records nothing.
    const quint64 serial = ++m_previewSerial;
    Q_EMIT previewChanged();
    CrashGuard::spawn([self = QPointer(this), player = QPointer<Player>(m_preview.get()), clip = *url,
                       serial]() -> QCoro::Task<> {
        // The player may have been disposed of before this runs, or while open() is awaited; hence
        // the check on both sides.
        if (!player) co_return;
        co_await player->open(clip, true);
        // Frames drawn from here on are this clip's, not the box before's.
        if (!self || !player || serial != self->m_previewSerial) co_return;
        const VideoOutput* output = player->videoOutput();
        self->m_previewFramesBefore = output ? output->frameNumber() : 0;
    });
}

void RankController::onPreviewFrame() {
    if (m_previewShowing || m_previewIndex < 0 || !m_previewFramesBefore || !m_preview) return;
    const VideoOutput* output = m_preview->videoOutput();
    // The picture gives way only to a frame newer than the recorded count: with 120 recorded,
    // frame 121 is the first to reveal the clip. After that the early return above keeps
    // previewChanged from firing per frame.
    if (!output || output->frameNumber() <= *m_previewFramesBefore) return;
    m_previewShowing = true;
    Q_EMIT previewChanged();
}

void RankController::leavePreview(int index) {
    // When the next box is entered before the old one reports the pointer gone, the late report
    // does not stop the new preview.
    if (index == m_previewIndex) stopPreview();
}

void RankController::stopPreview() {
    if (m_previewIndex < 0) return;
    // Invalidates an open() still under way, which would otherwise record a frame count for a
    // preview that has ended.
    ++m_previewSerial;
    m_previewIndex = -1;
    m_previewShowing = false;
    m_previewFramesBefore.reset();
    // Sent before the player stops, so the view can go back to the picture first.
    Q_EMIT previewChanged();
    if (m_preview) m_preview->stop();
}

void RankController::disposePreview() {
    stopPreview();
    // The view let go of the output (previewChanged above) before the player and its output go.
    m_preview.reset();
}

VideoOutput* RankController::previewOutput() const { return m_preview ? m_preview->videoOutput() : nullptr; }

RankRowView RankController::rowOf(const RankItem& item) {
    // The preview picture falls back to the entry's regular one. hasPreview follows the same field
    // that enterPreview() requires, and absent optional values become empty texts.
    return {.title = item.title,
            .score = scoreText(item.score),
            .subtitle = item.subtitle.value_or(QString()),
            .releaseDate = item.vodYear ? item.vodYear->toString(QStringLiteral("yyyy/MM/dd")) : QString(),
            .continueText = item.vodContinue.value_or(QString()),
            .director = item.vodDirector.value_or(QString()),
            .actor = item.vodActor.value_or(QString()),
            .picture = item.previewPic.value_or(item.vodPic),
            .hasPreview = item.previewUrl.has_value()};
}

void RankController::onItemsChanged() {
    QList<RankRowView> rows;
    rows.reserve(itemCount());
    // Row i is always item i: onSelectRankItem and enterPreview use a row's index directly on
    // items().
    for (int i = 0; i < itemCount(); ++i) rows << rowOf(items().at(i));
    m_rows.setRows(std::move(rows));
}

void RankController::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void RankController::setOverlay(bool shown) {
    if (m_showSubRankOverlay == shown) return;
    m_showSubRankOverlay = shown;
    Q_EMIT showSubRankOverlayChanged();
}

// Sub-rankings

SubRankList::SubRankList(QObject* parent)
    : QObject(parent)
    , m_request(RankController::isRegistered() ? RankController::to().subRankRequest()
                                               : std::function<QCoro::Task<ApiResult>(int, int, int)>(&subRankPage)) {
    // Only prepares the paging; nothing is requested until start().
    initRefresh(kPageSize);
}

// Counterpart of the setup in start().
SubRankList::~SubRankList() { teardownScrollLoadMore(); }

void SubRankList::setCateId(int id) {
    if (m_cateId == id) return;
    // Stores the id without loading, so it has to be set before start(); with 0 the list ends up
    // empty.
    m_cateId = id;
    Q_EMIT cateIdChanged();
}

void SubRankList::start() {
    // Scroll loading is set up before the first page is requested.
    setupScrollLoadMore();
    initRefresh(kPageSize);
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onRefresh();
    });
}

void SubRankList::fetchData() {
    if (m_cateId == 0) {
        endLoadWithScrollCheck({});
        return;
    }
    CrashGuard::spawn([self = QPointer(this), page = page(), cateId = m_cateId]() -> QCoro::Task<> {
        if (self) co_await self->load(page, cateId);
    });
}

QCoro::Task<> SubRankList::load(int page, int cateId) {
    const QPointer<SubRankList> self(this);
    const ApiResult result = co_await m_request(page, kPageSize, cateId);
    if (!self) co_return;
    // Stays empty both when the request fails and when the answer cannot be decoded, so both end
    // in the one failure path below.
    std::optional<SubRankPagination> pagination;
    if (result.ok()) {
        try {
            pagination = SubRankPagination::fromJson(result.dataJson());
        } catch (const DecodeError& e) {
            qCDebug(lcRank) << "sub-rankings unreadable:" << e.what();
        }
    }
    if (!pagination) {
        failLoadWithScrollCheck();
        co_return;
    }
    m_total = pagination->total;
    // Every page repeats the name; the signal goes out only when it differs.
    if (m_title != pagination->name) {
        m_title = pagination->name;
        Q_EMIT titleChanged();
    }
    endLoadWithScrollCheck(pagination->list);
}

void SubRankList::select(int index) {
    if (index < 0 || index >= itemCount()) return;
    // Goes through the ranking controller, so both lists choose a ranking by the same route.
    if (RankController::isRegistered()) RankController::to().onSelectSubRankItem(items().at(index).cateId);
}

void SubRankList::onItemsChanged() {
    QList<SubRankItemView> rows;
    // Same order as the items, since select() looks its index up there.
    for (int i = 0; i < itemCount(); ++i) rows << SubRankItemView{.name = items().at(i).name};
    m_rows.setRows(std::move(rows));
}

} // namespace velmoro
