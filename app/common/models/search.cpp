/*
 * Turns search filter rows and result pages into records and back, and works out which page
 * buttons to show. Each record has one constexpr table of fields, and the macros further down
 * build fromJson, toJson and toString from it. A field uses its table's codec unless it brings its
 * own, as "sort" does. A decoded SearchResult then feeds PaginationInfo::of, whose page count
 * displayPages turns into button numbers.
 */
#include "common/models/search.h"

#include "common/models/loose_codec.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace velmoro {
namespace {
using namespace vodjson;

// A text as it is, "" included; any other value in its text form; null or missing is none.
struct ValueText {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (absent(v)) out.reset();
        else out = v.isString() ? v.toString() : ParseUtils::parseString(v);
    }
    static QJsonValue write(const std::optional<QString>& v) { return put(v); }
};

// An integer key, or none. Keys that are no integers compare equal to any key.
std::optional<qint64> sortKey(const QString& key) {
    bool ok = false;
    // Surrounding spaces are ignored, so " 7 " gives 7; an empty key or one too large for 64 bits
    // gives none.
    const qint64 n = key.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The two sides are not treated alike: a left key that is no integer ties with everything, while a
// right one counts as 0. So ("5", "x") gives 1 but ("x", "5") gives 0, and swapping the arguments
// can change the resulting order.
int compareKeys(const QString& a, const QString& b) {
    const std::optional<qint64> left = sortKey(a);
    if (!left) return 0;
    const qint64 right = sortKey(b).value_or(0);
    return *left < right ? -1 : (*left > right ? 1 : 0);
}

// "sort" as a list of items, or as an object of items ordered by integer key. An insertion
// sort: stable, and well defined with a comparison that is no total order.
struct SortItems {
    static void read(const QJsonObject& o, const char* k, QList<SearchConditionItem>& out) {
        // Cleared first, so a "sort" that is missing or neither list nor object leaves an empty
        // row.
        out.clear();
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isArray()) {
            Loose::read(o, k, out);
            return;
        }
        if (!v.isObject()) return;
        const QJsonObject items = v.toObject();
        QList<std::pair<QString, QJsonObject>> entries;
        // QJsonObject iterates its keys in text order, which puts "10" before "2"; hence the
        // numeric sort below. Values that are no objects are dropped here.
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it.value().isObject()) entries.append({it.key(), it.value().toObject()});
        // Each entry moves left while its neighbour's key is greater: "1", "10", "2" becomes "1",
        // "2", "10". Ties do not move. std::sort must not replace this, as it requires a strict
        // weak ordering.
        for (qsizetype i = 1; i < entries.size(); ++i)
            for (qsizetype j = i; j > 0 && compareKeys(entries[j - 1].first, entries[j].first) > 0; --j)
                std::swap(entries[j - 1], entries[j]);
        for (const auto& entry : entries) out.append(SearchConditionItem::fromJson(entry.second));
    }
    // The keys of an object form are not stored, so only the order they gave survives a round
    // trip.
    static QJsonValue write(const QList<SearchConditionItem>& v) { return putList(v); }
};

constexpr auto kSearchConditionItem = VELMORO_TABLE_WITH(SearchConditionItem, ValueText,
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(value, "value"));

constexpr auto kSearchCondition = VELMORO_TABLE_WITH(SearchCondition, Loose,
    VELMORO_FIELD(area, "area"),
    VELMORO_FIELD(year, "year"),
    VELMORO_FIELD(column, "column"),
    VELMORO_FIELD(sort, "sort", SortItems{}));

// Keys are matched literally, "vod_scroe" included, and written back unchanged; editing one
// changes both the input accepted and the output.
constexpr auto kSearchResultItem = VELMORO_TABLE_WITH(SearchResultItem, Loose,
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodYear, "vod_year"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(vodScroe, "vod_scroe"),
    VELMORO_FIELD(vodArea, "vod_area"),
    VELMORO_FIELD(dTotal, "d_total"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(dType, "d_type"),
    VELMORO_FIELD(dClass, "d_class"),
    VELMORO_FIELD(vodDirected, "vod_directed"),
    VELMORO_FIELD(vodActor, "vod_actor"),
    VELMORO_FIELD(vodTitle, "vod_title"),
    VELMORO_FIELD(vodFilmtime, "vod_filmtime"),
    VELMORO_FIELD(isEnd, "is_end"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(newContinue, "new_continue"),
    VELMORO_FIELD(tags, "tags"),
    VELMORO_FIELD(cName, "c_name"),
    VELMORO_FIELD(cfName, "cf_name"),
    VELMORO_FIELD(cPic, "c_pic"),
    VELMORO_FIELD(parentId, "parent_id"),
    VELMORO_FIELD(vodDoubanScore, "vod_douban_score"));

constexpr auto kSearchResult = VELMORO_TABLE_WITH(SearchResult, Loose,
    VELMORO_FIELD(total, "total"),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "pageSize"));
} // namespace

VELMORO_RECORD_FROM_TABLE(SearchConditionItem, kSearchConditionItem)
VELMORO_RECORD_FROM_TABLE(SearchCondition, kSearchCondition)
VELMORO_RECORD_FROM_TABLE(SearchResultItem, kSearchResultItem)
VELMORO_RECORD_FROM_TABLE(SearchResult, kSearchResult)

PaginationInfo PaginationInfo::of(int currentPage, const std::optional<SearchResult>& result) {
    const qint64 total = result ? result->total.value_or(0) : 0;
    // A missing, zero or negative page size becomes 10, which also keeps the division below from
    // dividing by zero.
    const qint64 size = result && result->pageSize && *result->pageSize > 0 ? *result->pageSize : kDefaultPageSize;
    // Rounds up: 21 results at 10 a page give (21 + 9) / 10 = 3 pages. The sum is done in 64 bits,
    // so a large int total cannot overflow it. currentPage is passed on without clamping.
    return {.currentPage = currentPage, .totalPages = static_cast<int>(total <= 0 ? 0 : (total + size - 1) / size)};
}

QList<int> PaginationInfo::displayPages() const {
    QList<int> pages;
    // Up to seven pages are listed in full, and zero pages give an empty list. Beyond that, each
    // branch yields exactly seven entries, so the row keeps its length.
    if (totalPages <= 7) {
        for (int p = 1; p <= totalPages; ++p) pages << p;
    } else if (currentPage <= 4) {
        // Near the start: page 4 of 10 gives 1 2 3 4 5 … 10.
        pages << 1 << 2 << 3 << 4 << 5 << kEllipsis << totalPages;
    } else if (currentPage >= totalPages - 3) {
        // Near the end: page 7 of 10 gives 1 … 6 7 8 9 10. A current page past the last one also
        // lands here.
        pages << 1 << kEllipsis;
        for (int p = totalPages - 4; p <= totalPages; ++p) pages << p;
    } else {
        // In the middle: page 5 of 10 gives 1 … 4 5 6 … 10.
        pages << 1 << kEllipsis << currentPage - 1 << currentPage << currentPage + 1 << kEllipsis << totalPages;
    }
    return pages;
}

size_t qHash(const SearchConditionItem& v, size_t seed) {
    return qHashMulti(seed, v.name.value_or(QString()), v.value.value_or(QString()));
}
// Only three members are hashed. Equal items still hash alike, and items that differ elsewhere
// merely collide and are told apart by operator==.
size_t qHash(const SearchResultItem& v, size_t seed) {
    return qHashMulti(seed, v.vodId.value_or(QString()), v.vodName.value_or(QString()), v.vodPic.value_or(QString()));
}

} // namespace velmoro
