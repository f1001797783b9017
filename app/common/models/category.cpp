/*
 * Turns the JSON of a channel page into records and back through one constant table per record,
 * which pairs each member with its JSON key and a way of reading it. Nested records take the same
 * path: a page reads its banners, sessions and times, and a session reads its videos. The
 * functions after the tables work on values already read and give display text, a date and hashes.
 * The tables are constant, so the functions share no changing state.
 */
#include "common/models/category.h"

#include "common/models/loose_codec.h"
#include "common/utils/parse_utils.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>

namespace velmoro {
namespace {
using namespace vodjson;

// A time in whole seconds since the epoch, given as a number or decimal text; fractions are
// dropped and a time past any date is none. Written as text, left out when none.
struct EpochText {
    static void read(const QJsonObject& o, const char* k, std::optional<qint64>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        // Cleared first, so the early return below cannot leave an older value in the member.
        out.reset();
        if (absent(v)) return;
        const double d = ParseUtils::parseDouble(v);
        // The range check comes before the cast because casting a double that does not fit 64 bits
        // is undefined. A value of 12.9 becomes 12.
        if (fitsInt64(d)) out = static_cast<qint64>(d);
    }
    static QJsonValue write(const std::optional<qint64>& v) {
        return v ? QJsonValue(QString::number(*v)) : QJsonValue(QJsonValue::Undefined);
    }
};

// Seconds since the epoch; zero or unreadable is none.
struct UpdateTime : Strict {
    static void read(const QJsonObject& o, const char* k, std::optional<qint64>& out) {
        const qint64 v = ParseUtils::parseInt(o.value(QLatin1String(k)));
        // A time of exactly 0 cannot be told from an unreadable one here, so both end as none and
        // updatedDate then gives no date.
        out = v != 0 ? std::optional<qint64>(v) : std::nullopt;
    }
};

constexpr auto kCategoryBanner = VELMORO_TABLE_WITH(CategoryBanner, Loose,
    VELMORO_FIELD(pid, "pid"),
    VELMORO_FIELD(title, "title"),
    VELMORO_FIELD(content, "content"),
    VELMORO_FIELD(slidePic, "slide_pic"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(type, "type"),
    VELMORO_FIELD(webUrl, "web_url"));

// The keys are the names looked up in the JSON, so they must stay spelled as they are, vod_scroe
// and vod_continu included. Only update_time names its own reader in place of Loose.
constexpr auto kCategoryVideo = VELMORO_TABLE_WITH(CategoryVideo, Loose,
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(cName, "c_name"),
    VELMORO_FIELD(cfName, "cf_name"),
    VELMORO_FIELD(cPic, "c_pic"),
    VELMORO_FIELD(parentId, "parent_id"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodScroe, "vod_scroe"),
    VELMORO_FIELD(vodYear, "vod_year"),
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(vodDoubanScore, "vod_douban_score"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(vodFilmtime, "vod_filmtime"),
    VELMORO_FIELD(vodActor, "vod_actor"),
    VELMORO_FIELD(vodUseContent, "vod_use_content"),
    VELMORO_FIELD(dClass, "d_class"),
    VELMORO_FIELD(dType, "d_type"),
    VELMORO_FIELD(vodArea, "vod_area"),
    VELMORO_FIELD(isEnd, "is_end"),
    VELMORO_FIELD(tags, "tags"),
    VELMORO_FIELD(updatedAt, "update_time", UpdateTime{}));

constexpr auto kCategorySession = VELMORO_TABLE_WITH(CategorySession, Loose,
    VELMORO_FIELD(pid, "pid"),
    VELMORO_FIELD(tag, "tag"),
    VELMORO_FIELD(type, "type"),
    VELMORO_FIELD(typePic, "type_pic"),
    VELMORO_FIELD(parentId, "parent_id"),
    VELMORO_FIELD(pType, "p_type"),
    VELMORO_FIELD(showPid, "show_pid"),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(showId, "show_id"));

// Both ends go through EpochText, so a start of 100 is written as the text "100", not as a number.
constexpr auto kCategoryTime = VELMORO_TABLE_WITH(CategoryTime, EpochText,
    VELMORO_FIELD(start, "start"),
    VELMORO_FIELD(end, "end"));

constexpr auto kCategory = VELMORO_TABLE_WITH(Category, Loose,
    VELMORO_FIELD(banner, "banner"),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(time, "time"));
} // namespace

VELMORO_RECORD_FROM_TABLE(CategoryBanner, kCategoryBanner)
VELMORO_RECORD_FROM_TABLE(CategoryVideo, kCategoryVideo)
VELMORO_RECORD_FROM_TABLE(CategorySession, kCategorySession)
VELMORO_RECORD_FROM_TABLE(CategoryTime, kCategoryTime)
VELMORO_RECORD_FROM_TABLE(Category, kCategory)

QString CategoryVideo::brief() const {
    // A note that is present but empty is passed over too: "" with a score of "8.1" gives "8.1".
    if (vodContinu && !vodContinu->isEmpty()) return *vodContinu;
    return vodScroe.value_or(QString());
}

// Entries that are none are left out before joining, so they add no stray comma: "a", none, "b"
// gives "a,b". An empty list gives "".
QString CategoryVideo::tagsStr() const {
    QStringList present;
    for (const auto& t : tags)
        if (t) present << *t;
    return present.join(QLatin1Char(','));
}

std::optional<QDate> CategoryVideo::updatedDate() const {
    if (!updatedAt) return std::nullopt;
    // The day is taken in the machine's local time zone: 86399 falls on 1 January 1970 in UTC but
    // on 2 January eight hours east of it.
    return QDateTime::fromSecsSinceEpoch(*updatedAt).date();
}

// Leaves content out. Equality compares every member, so equal banners still hash alike, and an
// absent pid sharing the hash of -1 costs no more than a collision.
size_t qHash(const CategoryBanner& v, size_t seed) {
    return qHashMulti(seed, v.pid.value_or(-1), v.title.value_or(QString()), v.slidePic.value_or(QString()),
                      v.vodId.value_or(-1), v.type.value_or(-1), v.webUrl.value_or(QString()));
}
size_t qHash(const CategoryVideo& v, size_t seed) {
    return qHashMulti(seed, v.vodId.value_or(QString()), v.vodName.value_or(QString()), v.vodPic.value_or(QString()),
                      v.updatedAt.value_or(0));
}
size_t qHash(const CategorySession& v, size_t seed) {
    return qHashMulti(seed, v.pid.value_or(QString()), v.type.value_or(QString()), qHashRange(v.list.begin(), v.list.end()));
}
// The time member is not hashed, so pages that differ only there collide and are told apart by ==.
size_t qHash(const Category& v, size_t seed) {
    return qHashMulti(seed, qHashRange(v.banner.begin(), v.banner.end()), qHashRange(v.list.begin(), v.list.end()));
}

} // namespace velmoro
