#pragma once

#include "common/apis/api.h"
#include "common/models/search.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

namespace velmoro {

// A chip of a filter row.
struct SearchChipView {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool selected MEMBER selected)
public:
    QString key; // the row: "column", "area", "year" or "sort"
    QString name;
    bool selected = false;
    bool operator==(const SearchChipView&) const = default;
};

// A filter row and its chips.
struct SearchFilterRowView {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(velmoro::GadgetListModelBase* chips MEMBER chips)
public:
    QString key;
    GadgetListModelBase* chips = nullptr; // owned by the rows model
    bool operator==(const SearchFilterRowView&) const = default;
};

// A result as the list and the grid show it.
struct SearchResultView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString cardName MEMBER cardName)
    Q_PROPERTY(QString cardPoster MEMBER cardPoster)
    Q_PROPERTY(QString continu MEMBER continu)
    Q_PROPERTY(QString score MEMBER score)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString filmtime MEMBER filmtime)
    Q_PROPERTY(QString newContinue MEMBER newContinue)
    Q_PROPERTY(QString directed MEMBER directed)
    Q_PROPERTY(QString actor MEMBER actor)
public:
    QString name, poster, cardName, cardPoster, continu, score;
    QStringList tags;
    QString filmtime, newContinue, directed, actor;
    bool operator==(const SearchResultView&) const = default;
};

// The search result screen: a keyword search narrowed by filter rows, or the "more" list of a
// category shelf; ten results a page with page buttons.
class SearchResultController : public QObject, public Registered<SearchResultController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(SearchResultController)
    Q_PROPERTY(QString keyword READ keyword NOTIFY paramsChanged)
    Q_PROPERTY(bool isMore READ isMore NOTIFY paramsChanged)
    Q_PROPERTY(bool isPremium READ isPremium NOTIFY paramsChanged)
    Q_PROPERTY(QString moreTitle READ moreTitle NOTIFY paramsChanged)
    Q_PROPERTY(bool conditionEmpty READ conditionEmpty NOTIFY conditionChanged)
    Q_PROPERTY(velmoro::GadgetListModelBase* filterRows READ filterRowsModel CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* results READ resultsModel CONSTANT)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY resultChanged)
    Q_PROPERTY(int total READ total NOTIFY resultChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagesChanged)
    Q_PROPERTY(QList<int> displayPages READ displayPages NOTIFY pagesChanged)
public:
    static constexpr int kPageSize = 10;
    static inline const QStringList kFilterKeys{QStringLiteral("area"), QStringLiteral("year"),
                                                QStringLiteral("column"), QStringLiteral("sort")};

    struct Effects {
        std::function<QCoro::Task<ApiResult>()> condition;
        std::function<QCoro::Task<ApiResult>(Api::SearchConditions, int page)> search;
        std::function<QCoro::Task<ApiResult>(QJsonValue showId, QJsonValue showPid, int page)> moduleList;
        std::function<QCoro::Task<ApiResult>(QJsonValue pid, int page)> choiceList;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QVariantMap)> openVideo;
    };

    explicit SearchResultController(QObject* parent);

    // Missing effects take the service calls, the modal spinner and the root page.
    void setEffects(Effects effects);
    // Loads the filter rows.
    void onInit();

    Q_INVOKABLE void init(const QVariant& arguments);
    QCoro::Task<> fetchCondition();
    QCoro::Task<> fetchSearchResult();
    QCoro::Task<> fetchMoreResult();

    // A chip of a filter row ("area", "year", "column", "sort").
    Q_INVOKABLE void select(const QString& key, int index);
    void select(const QString& key, const SearchConditionItem& item);
    Q_INVOKABLE void onCloseSearch();
    Q_INVOKABLE void onSelectSearchResult(int index);
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void goToFirstPage();
    Q_INVOKABLE void goToLastPage();
    Q_INVOKABLE void goToPreviousPage();
    Q_INVOKABLE void goToNextPage();

    // `text` as rich text with every case-insensitive occurrence of `keyword` in `color`.
    Q_INVOKABLE static QString highlight(const QString& text, const QString& keyword, const QString& color);

    QString keyword() const { return m_keyword; }
    bool isMore() const { return m_isMore; }
    // A "more" list of a whole category rather than of one module.
    bool isPremium() const { return m_showId.isEmpty() || m_showPid.isEmpty(); }
    QString moreTitle() const { return m_moreTitle; }
    const SearchCondition& condition() const { return m_condition; }
    bool conditionEmpty() const { return m_condition.isEmpty(); }
    const std::optional<SearchResult>& searchResult() const { return m_searchResult; }
    QList<SearchResultItem> items() const { return m_searchResult ? m_searchResult->list : QList<SearchResultItem>(); }
    const QHash<QString, QString>& selectMap() const { return m_selectMap; }
    bool hasTotal() const { return m_searchResult && m_searchResult->total; }
    int total() const { return m_searchResult ? m_searchResult->total.value_or(0) : 0; }
    int currentPage() const { return m_currentPage; }
    PaginationInfo paginationInfo() const { return PaginationInfo::of(m_currentPage, m_searchResult); }
    int totalPages() const { return paginationInfo().totalPages; }
    QList<int> displayPages() const { return paginationInfo().displayPages(); }
    GadgetListModel<SearchFilterRowView>* filterRowsModel() { return &m_filterRows; }
    GadgetListModel<SearchResultView>* resultsModel() { return &m_results; }

Q_SIGNALS:
    void paramsChanged();
    void conditionChanged();
    void resultChanged();
    void pagesChanged();
    // The list or grid goes back to its top after the next frame.
    void scrollToTop();

private:
    void resetSelectMap();
    void setCurrentPage(int page);
    void setSearchResult(std::optional<SearchResult> result);
    void updateFilterRows();
    void spawnSearch();
    void spawnMore();
    const QList<SearchConditionItem>* conditionList(const QString& key) const;

    Effects m_effects;
    QString m_keyword;
    bool m_isMore = false;
    QString m_pid, m_showId, m_showPid, m_moreTitle;
    SearchCondition m_condition;
    std::optional<SearchResult> m_searchResult;
    QHash<QString, QString> m_selectMap;
    int m_currentPage = 1;
    quint64 m_generation = 0; // the newest result request; older answers are dropped
    GadgetListModel<SearchFilterRowView> m_filterRows;
    GadgetListModel<SearchResultView> m_results;
};

} // namespace velmoro
