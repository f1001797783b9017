/*
 * Reads and writes ranking lists and their sub-rankings, whose values arrive in loose forms. The
 * tables use the lenient codec, and single rows replace it where a member needs its own treatment:
 * two spellings of a key, a date, or a name that must be there. Pages read their entries through
 * the entry's own fromJson, so the rules of an entry hold inside a page too. The hashes of pages
 * build on those of their entries.
 */
#include "common/models/rank.h"

#include "common/models/loose_codec.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace velmoro {
namespace {
using namespace vodjson;

// The update note under its current key, else under the older misspelt one.
struct ContinueText {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        Loose::read(o, k, out);
        // Loose::read gives none for an empty text too, so an empty "vod_continue" also falls
        // back. When both keys hold text, the current one wins.
        if (!out) Loose::read(o, "vod_continu", out);
    }
    static QJsonValue write(const std::optional<QString>& v) { return put(v); }
};

// The value's text form read as a date; written as ISO 8601.
struct DateText {
    static void read(const QJsonObject& o, const char* k, std::optional<QDate>& out) {
        // A text that is no date gives none instead of failing the entry.
        out = parseRankDate(ParseUtils::parseString(o.value(QLatin1String(k))));
    }
    static QJsonValue write(const std::optional<QDate>& v) {
        return v ? QJsonValue(v->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
    }
    static QString show(const std::optional<QDate>& v) {
        return v ? v->toString(Qt::ISODate) : QStringLiteral("null");
    }
};

// The printed form of an entry names its ids as the client does and its picture "vod_pic".
constexpr auto kRankItem = VELMORO_TABLE_WITH(RankItem, Loose,
    VELMORO_FIELD(vodId, "vod_id").writtenAs("vodId"),
    VELMORO_FIELD(tId, "t_id").writtenAs("tId"),
    VELMORO_FIELD(title, "title"),
    VELMORO_FIELD(subtitle, "sub_title"),
    VELMORO_FIELD(vodYear, "vod_year", DateText{}),
    VELMORO_FIELD(vodContinue, "vod_continue", ContinueText{}),
    VELMORO_FIELD(vodDirector, "vod_director"),
    VELMORO_FIELD(vodActor, "vod_actor"),
    VELMORO_FIELD(score, "score"),
    VELMORO_FIELD(vodPic, "pic").writtenAs("vod_pic"),
    VELMORO_FIELD(previewPic, "pre_video_pic"),
    VELMORO_FIELD(previewUrl, "pre_video"));

constexpr auto kRankPagination = VELMORO_TABLE_WITH(RankPagination, Loose,
    VELMORO_FIELD(cateId, "cate_id"),
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(backgroundUrl, "pic"),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(total, "total"),
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "page_size"),
    VELMORO_FIELD(hasMore, "is_more"));

// An entry without a name fails with DecodeError, while the other member is read leniently.
constexpr auto kSubRankItem = VELMORO_TABLE_WITH(SubRankItem, Loose,
    VELMORO_FIELD(cateId, "cate_id"),
    VELMORO_FIELD(name, "name", LooseRequired{}));

// The page size is under "pageSize" here but under "page_size" in kRankPagination, so the rows
// cannot be shared.
constexpr auto kSubRankPagination = VELMORO_TABLE_WITH(SubRankPagination, Loose,
    VELMORO_FIELD(cateId, "cate_id"),
    VELMORO_FIELD(name, "name", LooseRequired{}),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(total, "total"),
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "pageSize"));
} // namespace

VELMORO_RECORD_FROM_TABLE(RankItem, kRankItem)
VELMORO_RECORD_FROM_TABLE(RankPagination, kRankPagination)
VELMORO_RECORD_FROM_TABLE(SubRankItem, kSubRankItem)
VELMORO_RECORD_FROM_TABLE(SubRankPagination, kSubRankPagination)

std::optional<QDate> parseRankDate(const QString& raw) {
    const QString text = raw.trimmed();
    // Compiled once and reused for later calls. The dashes are optional, and a time with an offset
    // may follow: "20240501" and "2024-05-01T08:09:10Z" both match, a bare "2024" does not.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(?:[T ]\\d{2}(?::?\\d{2}(?::?\\d{2}(?:[.,]\\d+)?)?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Only the date part is used, so an offset never moves the day. The pattern checks digits, not
    // the calendar: "2024-02-30" matches, and isValid then turns it away.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Covers only some members, so entries that differ elsewhere share a hash and need the comparison
// to tell them apart.
size_t qHash(const RankItem& v, size_t seed) {
    return qHashMulti(seed, v.vodId, v.tId, v.title, v.vodPic, v.score, v.previewUrl.value_or(QString()));
}
size_t qHash(const RankPagination& v, size_t seed) {
    // qHashRange calls the entry's qHash in list order, so the same entries in another order
    // usually hash differently.
    return qHashMulti(seed, v.cateId, v.name, v.total, v.page, qHashRange(v.list.begin(), v.list.end()));
}
size_t qHash(const SubRankItem& v, size_t seed) { return qHashMulti(seed, v.cateId, v.name); }
size_t qHash(const SubRankPagination& v, size_t seed) {
    return qHashMulti(seed, v.cateId, v.name, v.total, qHashRange(v.list.begin(), v.list.end()));
}

} // namespace velmoro
