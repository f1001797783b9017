/*
 * Runs keyword searches and "more" lists as coroutines and turns their answers into row models for
 * QML. `init()` takes the page arguments and starts one of the two fetches; page moves start the
 * same one again, while picking a chip starts a search. Both fetches read the current page from
 * members and end in `setSearchResult()`, which rebuilds the rows and signals the change. They
 * share one generation counter, so only the newest request may change the result. The filter
 * options arrive separately through `fetchCondition()` and start no search themselves.
 */
#include "pages/search_result/search_result_controller.h"

#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QJSValue>
#include <QPointer>
#include <QRegularExpression>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcSearch, "SearchResultController")

QString text(const std::optional<QString>& v) { return v.value_or(QString()); }

// Filter rows in the order the panel shows them.
const QStringList& rowOrder() {
    // `kFilterKeys` lists the same four keys in another order, which does not matter there because
    // it only fills a hash.
    static const QStringList order{QStringLiteral("column"), QStringLiteral("area"), QStringLiteral("year"),
                                   QStringLiteral("sort")};
    return order;
}

// The card fields fall back to the plain name and picture only when the card value is unset; one
// that is present but empty stays empty.
SearchResultView viewOf(const SearchResultItem& item) {
    return {.name = text(item.vodName),
            .poster = text(item.vodPic),
            .cardName = text(item.cName ? item.cName : item.vodName),
            .cardPoster = text(item.cPic ? item.cPic : item.vodPic),
            .continu = text(item.vodContinu),
            .score = text(item.vodScroe),
            .tags = item.tags,
            .filmtime = text(item.vodFilmtime),
            .newContinue = text(item.newContinue),
            .directed = text(item.vodDirected),
            .actor = text(item.vodActor)};
}
} // namespace

SearchResultController::SearchResultController(QObject* parent)
    : QObject(parent) {
    // Fills every slot with its default, so the fetches can call the effects without checking for
    // empty functions.
    setEffects({});
}

// Replaces the whole set: a slot left empty in `e` goes back to its default and does not keep what
// an earlier call put there.
void SearchResultController::setEffects(Effects e) {
    if (!e.condition) e.condition = [] { return Api::searchGetCondition(); };
    if (!e.search) e.search = [](Api::SearchConditions c, int page) { return Api::searchGetConditionList(std::move(c), page); };
    if (!e.moduleList) e.moduleList = [](QJsonValue showId, QJsonValue showPid, int page) {
        return Api::categoryGetModuleList(std::move(showId), std::move(showPid), page);
    };
    if (!e.choiceList) e.choiceList = [](QJsonValue pid, int page) { return Api::categoryGetChoiceList(std::move(pid), page); };
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.openVideo) e.openVideo = [](QVariantMap args) {
        if (RootController::isRegistered()) RootController::to().selectVideoPlayer(args);
    };
    m_effects = std::move(e);
}

void SearchResultController::onInit() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchCondition();
    });
}

// Arguments of another type are ignored and leave the page as it was. The members and the page
// number must be set before the spawn, since the fetches read them from the controller.
void SearchResultController::init(const QVariant& arguments) {
    // A map from C++, or a script object from a page.
    QVariantMap args;
    if (arguments.typeId() == QMetaType::QVariantMap) args = arguments.toMap();
    else if (arguments.metaType() == QMetaType::fromType<QJSValue>() && arguments.value<QJSValue>().isObject())
        args = arguments.value<QJSValue>().toVariant().toMap();
    else return;
    m_keyword = args.value(QStringLiteral("keyword")).toString();
    m_isMore = args.value(QStringLiteral("isMore")).toBool();
    m_pid = args.value(QStringLiteral("pid")).toString();
    m_showId = args.value(QStringLiteral("showId")).toString();
    m_showPid = args.value(QStringLiteral("showPid")).toString();
    m_moreTitle = args.value(QStringLiteral("moreTitle")).toString();
    Q_EMIT paramsChanged();
    setCurrentPage(1);
    if (m_isMore) {
        spawnMore();
    } else {
        // Returns every filter to its first option. While no options are loaded this does nothing,
        // and keys absent from the map are sent as null.
        resetSelectMap();
        spawnSearch();
    }
}

void SearchResultController::spawnSearch() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchSearchResult();
    });
}

void SearchResultController::spawnMore() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchMoreResult();
    });
}

QCoro::Task<> SearchResultController::fetchCondition() {
    const QPointer<SearchResultController> self(this);
    const ApiResult result = co_await m_effects.condition();
    // The controller may be gone after the wait, so `self` is tested before any member is touched.
    // A failed request keeps the options already held.
    if (!self || !result.ok()) co_return;
    m_condition = SearchCondition::fromJson(result.dataJson());
    resetSelectMap();
    Q_EMIT conditionChanged();
}

QCoro::Task<> SearchResultController::fetchSearchResult() {
    const QPointer<SearchResultController> self(this);
    // Example: request 5 is waiting when a chip starts request 6. When the answer to 5 arrives,
    // `m_generation` is 6, so it is dropped even if it comes last.
    const quint64 generation = ++m_generation;
    Api::SearchConditions conditions;
    conditions.keywords = m_keyword;
    // A key missing from the map becomes JSON null, whereas a stored empty string is sent as an
    // empty string.
    const auto chosen = [this](const char* key) {
        const auto it = m_selectMap.constFind(QLatin1String(key));
        return it == m_selectMap.constEnd() ? QJsonValue(QJsonValue::Null) : QJsonValue(*it);
    };
    conditions.area = chosen("area");
    conditions.year = chosen("year");
    conditions.tid = chosen("column");
    conditions.sort = chosen("sort");
    const int page = m_currentPage;
    m_effects.showSpinner();
    // Hidden however the request ends, but only while the controller (and whoever gave it its
    // effects) lives: an answer can come after both are gone.
    const auto spinner = qScopeGuard([self, hide = m_effects.hideSpinner] {
        if (self) hide();
    });
    QCoro::Task<ApiResult> request = m_effects.search(conditions, page);
    const ApiResult result = co_await std::move(request);
    if (!self || generation != m_generation) co_return;
    if (result.ok()) {
        setSearchResult(SearchResult::fromJson(result.dataJson()));
        Q_EMIT scrollToTop();
    } else {
        qCDebug(lcSearch) << "search failed:" << result.code << result.msg;
        setSearchResult(SearchResult{});
    }
}

// Unlike a search, which leaves the old rows up until its answer comes, this empties the list
// first. A failure therefore needs no clearing of its own and only logs.
QCoro::Task<> SearchResultController::fetchMoreResult() {
    const QPointer<SearchResultController> self(this);
    const quint64 generation = ++m_generation;
    setSearchResult(std::nullopt);
    const int page = m_currentPage;
    const bool premium = isPremium();
    const QJsonValue pid(m_pid), showId(m_showId), showPid(m_showPid);
    m_effects.showSpinner();
    const auto spinner = qScopeGuard([self, hide = m_effects.hideSpinner] {
        if (self) hide();
    });
    // The whole-category list is asked for by `pid`, a single module by its two show ids;
    // `isPremium()` is true as soon as either of those is empty.
    QCoro::Task<ApiResult> request = premium ? m_effects.choiceList(pid, page) : m_effects.moduleList(showId, showPid, page);
    const ApiResult result = co_await std::move(request);
    if (!self || generation != m_generation) co_return;
    if (result.ok()) setSearchResult(SearchResult::fromJson(result.dataJson()));
    else qCDebug(lcSearch) << "more list failed:" << result.code << result.msg;
    Q_EMIT scrollToTop();
}

// Returns null for an unknown key. The pointer leads into `m_condition`, so it must not be kept
// across a reload of the options.
const QList<SearchConditionItem>* SearchResultController::conditionList(const QString& key) const {
    if (key == QLatin1String("area")) return &m_condition.area;
    if (key == QLatin1String("year")) return &m_condition.year;
    if (key == QLatin1String("column")) return &m_condition.column;
    if (key == QLatin1String("sort")) return &m_condition.sort;
    return nullptr;
}

void SearchResultController::resetSelectMap() {
    if (m_condition.isEmpty()) return;
    m_selectMap.clear();
    for (const QString& key : kFilterKeys) {
        // The dereference relies on `kFilterKeys` holding only keys that `conditionList()` knows;
        // a key added to one must be added to the other.
        const QList<SearchConditionItem>& list = *conditionList(key);
        m_selectMap.insert(key, list.isEmpty() ? QString() : list.first().value.value_or(QString()));
    }
    updateFilterRows();
}

void SearchResultController::select(const QString& key, int index) {
    const QList<SearchConditionItem>* list = conditionList(key);
    if (!list || index < 0 || index >= list->size()) return;
    select(key, list->at(index));
}

void SearchResultController::select(const QString& key, const SearchConditionItem& item) {
    const auto current = m_selectMap.constFind(key);
    // Picking the chosen value again starts no request. An item without a value never matches
    // here; it is stored as an empty string and searched.
    if (current != m_selectMap.constEnd() && item.value && *current == *item.value) return;
    m_selectMap.insert(key, item.value.value_or(QString()));
    updateFilterRows();
    // Narrowing changes the result set, so the old page number no longer applies. It must be reset
    // before the spawn, which reads it.
    setCurrentPage(1);
    Q_EMIT scrollToTop();
    spawnSearch();
}

void SearchResultController::onCloseSearch() {
    m_keyword.clear();
    Q_EMIT paramsChanged();
    spawnSearch();
}

void SearchResultController::onSelectSearchResult(int index) {
    // `items()` returns a copy, so `item` stays valid even if opening the video leads to a new
    // result.
    const QList<SearchResultItem> list = items();
    if (index < 0 || index >= list.size()) return;
    const SearchResultItem& item = list.at(index);
    m_effects.openVideo({{QStringLiteral("id"), text(item.vodId)},
                         {QStringLiteral("name"), text(item.vodName)},
                         {QStringLiteral("entrance"), QStringLiteral("搜索页")}});
}

// Accepts 1 to `totalPages()` and ignores the rest. The page number changes at once, before the
// answer arrives, and asking for the current page loads it again.
void SearchResultController::goToPage(int page) {
    if (page <= 0 || page > totalPages()) return;
    setCurrentPage(page);
    if (m_isMore) spawnMore();
    else spawnSearch();
}

void SearchResultController::goToFirstPage() {
    if (totalPages() > 1) goToPage(1);
}
void SearchResultController::goToLastPage() {
    if (totalPages() > 1) goToPage(totalPages());
}
void SearchResultController::goToPreviousPage() {
    if (m_currentPage > 1) goToPage(m_currentPage - 1);
}
void SearchResultController::goToNextPage() {
    if (m_currentPage < totalPages()) goToPage(m_currentPage + 1);
}

// Matches on the raw text and escapes each piece afterwards, so a keyword such as "amp" cannot
// match inside an escaped "&". With "Star Wars star" and "star", the matches are at 0 and 10,
// `from` moves to 4 and then 14, and each match keeps its own letter case.
QString SearchResultController::highlight(const QString& text, const QString& keyword, const QString& color) {
    // An empty keyword would match at `from` without moving it, and the loop would never end.
    if (keyword.isEmpty()) return text.toHtmlEscaped();
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0) break;
        out += text.mid(from, at - from).toHtmlEscaped();
        out += QStringLiteral("<font color=\"%1\">%2</font>").arg(color, text.mid(at, keyword.size()).toHtmlEscaped());
        from = at + keyword.size();
    }
    out += text.mid(from).toHtmlEscaped();
    return out;
}

void SearchResultController::setCurrentPage(int page) {
    if (m_currentPage == page) return;
    m_currentPage = page;
    Q_EMIT pagesChanged();
}

void SearchResultController::setSearchResult(std::optional<SearchResult> result) {
    m_searchResult = std::move(result);
    QList<SearchResultView> rows;
    const QList<SearchResultItem> list = items();
    for (qsizetype i = 0; i < list.size(); ++i) rows << viewOf(list.at(i));
    m_results.setRows(std::move(rows));
    Q_EMIT resultChanged();
    // The page count is derived from the result, so it can change even when the current page does
    // not.
    Q_EMIT pagesChanged();
}

// Builds the chips first, then decides whether the existing row models can take them. Picking a
// year leaves the row keys equal, so the chips are updated in place; if new options have no areas,
// four rows become three and all models are rebuilt.
void SearchResultController::updateFilterRows() {
    QList<SearchFilterRowView> rows;
    QList<QList<SearchChipView>> chipsOfRows;
    for (const QString& key : rowOrder()) {
        const QList<SearchConditionItem>& list = *conditionList(key);
        if (list.isEmpty()) continue;
        QList<SearchChipView> chips;
        const auto chosen = m_selectMap.constFind(key);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const SearchConditionItem& item = list.at(i);
            chips << SearchChipView{.key = key,
                                    .name = text(item.name),
                                    .selected = chosen != m_selectMap.constEnd() && item.value == *chosen};
        }
        rows << SearchFilterRowView{.key = key, .chips = nullptr};
        chipsOfRows << chips;
    }
    // The same rows: only the chips' states change, and each row keeps its scroll position.
    const QList<SearchFilterRowView> old = m_filterRows.rows();
    bool sameRows = old.size() == rows.size();
    // Only keys are compared, because the new rows have no chip models yet.
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i) sameRows = old.at(i).key == rows.at(i).key;
    if (sameRows) {
        // The cast holds because the chip models put into rows are all created below with this
        // type.
        for (qsizetype i = 0; i < old.size(); ++i)
            static_cast<GadgetListModel<SearchChipView>*>(old.at(i).chips)->setRows(chipsOfRows.at(i));
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* model = new GadgetListModel<SearchChipView>(&m_filterRows);
        model->setRows(chipsOfRows.at(i));
        rows[i].chips = model;
    }
    // The new rows go in before the old chip models are released, and `deleteLater()` keeps those
    // alive until control returns to the event loop, so views can let go of them first.
    m_filterRows.setRows(std::move(rows));
    for (const SearchFilterRowView& r : old) r.chips->deleteLater();
}

} // namespace velmoro
