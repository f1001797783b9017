#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmoro {

// A chip of a search filter row: its label and the value the search sends for it.
struct SearchConditionItem {
    std::optional<QString> name;
    std::optional<QString> value; // a text as it is (even ""), anything else in its text form

    static SearchConditionItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SearchConditionItem&) const = default;
};

// The search filter rows ("/Search/GetCondition"). "sort" comes as a list or as an object whose
// values are the items, taken in the order of their keys read as integers.
struct SearchCondition {
    QList<SearchConditionItem> area;
    QList<SearchConditionItem> year;
    QList<SearchConditionItem> column; // the type filter, sent as "tid"
    QList<SearchConditionItem> sort;

    bool isEmpty() const { return area.isEmpty() && year.isEmpty() && column.isEmpty() && sort.isEmpty(); }

    static SearchCondition fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SearchCondition&) const = default;
};

// One result of a keyword search or a "more" list. Texts take any value's text form, empty
// being absent.
struct SearchResultItem {
    std::optional<QString> vodId, vodName, vodYear, vodContinu, vodScroe, vodArea, dTotal, vodPic, dType, dClass,
        vodDirected, vodActor, vodTitle, vodFilmtime;
    std::optional<bool> isEnd;
    std::optional<int> tId;
    std::optional<QString> newContinue;
    QStringList tags;
    std::optional<QString> cName, cfName, cPic, parentId, vodDoubanScore;

    static SearchResultItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SearchResultItem&) const = default;
};

// A page of results (keyword search, module list, choice list).
struct SearchResult {
    std::optional<int> total;
    QList<SearchResultItem> list;
    std::optional<int> page;
    std::optional<int> pageSize;

    static SearchResult fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SearchResult&) const = default;
};

// The page buttons: which page numbers show, -1 standing for an ellipsis.
struct PaginationInfo {
    static constexpr int kEllipsis = -1;
    static constexpr int kDefaultPageSize = 10;

    int currentPage = 1;
    int totalPages = 0;

    // Pages of a result: total 0 and page size 10 when the answer has none.
    static PaginationInfo of(int currentPage, const std::optional<SearchResult>& result);
    QList<int> displayPages() const;
    bool operator==(const PaginationInfo&) const = default;
};

size_t qHash(const SearchConditionItem& v, size_t seed = 0);
size_t qHash(const SearchResultItem& v, size_t seed = 0);

} // namespace velmoro
