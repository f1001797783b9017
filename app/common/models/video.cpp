/*
 * Reads and writes the long-video records as JSON through one constexpr table per record, which
 * pairs members with their keys. Where a value does not fit the strict readers the field names its
 * own codec: text that may come wrapped in an object, empty text, an optional object, a number
 * that may be sent as text. The macro lines near the end bind each record to its table, and
 * recordHash hashes the JSON that results, so hashing follows the same tables.
 */
#include "common/models/video.h"

#include "common/models/record_table.h"

#include <QJsonDocument>

namespace velmoro {
using namespace vodjson;

size_t recordHash(const QJsonObject& json, size_t seed) {
    // QJsonObject keeps its keys sorted and the compact form adds no spaces, so equal objects give
    // the same bytes and, with the same seed, the same hash.
    return qHash(QJsonDocument(json).toJson(QJsonDocument::Compact), seed);
}

namespace {
// A string as is; an object's own member of the same name; anything else nothing.
struct TextOrWrapped : Strict {
    // For a key "k", both {"k": "x"} and {"k": {"k": "x"}} give x. This declaration hides any read
    // overloads inherited from Strict, so the codec fits optional text members alone.
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        // The wrapped form goes one level deep through text(), so an inner value of another type
        // throws DecodeError, while an outer number, list or null just gives none.
        if (v.isString()) out = v.toString();
        else if (v.isObject()) out = text(v.toObject(), k);
        else out.reset();
    }
};

// Text where an empty one means none.
struct NonEmptyText : Strict {
    // text() runs first, so a number here still throws; it is just "" that turns into none, which
    // lets callers test the optional alone.
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        out = text(o, k);
        if (out && out->isEmpty()) out.reset();
    }
};

// An object; anything else is none rather than a failure.
struct ObjectIfAny : Strict {
    // The leniency stops at the outer type: once the value is an object, T::fromJson reads it and
    // whatever that throws passes through to the caller.
    template <class T> static void read(const QJsonObject& o, const char* k, std::optional<T>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isObject() ? std::optional<T>(T::fromJson(v.toObject())) : std::nullopt;
    }
};

// Integers as they are; anything else read as decimal text.
struct LenientInteger : Strict {
    // Gives none instead of throwing for what it cannot read: 7 and " 7 " both give 7, while 7.5,
    // "7a", true and null give none.
    static void read(const QJsonObject& o, const char* k, std::optional<qint64>& out) {
        const QJsonValue t = o.value(QLatin1String(k));
        out.reset();
        if (isInteger(t)) {
            out = static_cast<qint64>(t.toDouble());
        } else if (!absent(t)) {
            bool ok = false;
            const QString s = t.isString() ? t.toString() : t.toVariant().toString();
            const qint64 n = s.trimmed().toLongLong(&ok);
            if (ok) out = n;
        }
    }
};

constexpr auto kVodUploader = VELMORO_TABLE(VodUploader,
    VELMORO_FIELD(username, "username"),
    VELMORO_FIELD(pic, "pic"),
    VELMORO_FIELD(vip, "vip"));

// tId is text here but an integer in RecommendVod, though both come from "t_id". The keys,
// "vod_scroe" included, are looked up in the JSON as spelled, so correcting one would lose the
// value.
constexpr auto kVodInfo = VELMORO_TABLE(VodInfo,
    VELMORO_FIELD(vodTitle, "vod_title"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(vodYear, "vod_year"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodScroe, "vod_scroe"),
    VELMORO_FIELD(vodAddtime, "vod_addtime"),
    VELMORO_FIELD(vodArea, "vod_area"),
    VELMORO_FIELD(vodActor, "vod_actor"),
    VELMORO_FIELD(vodDirector, "vod_director"),
    VELMORO_FIELD(vodDuration, "vod_duration"),
    VELMORO_FIELD(vodDoubanName, "vod_douban_name"),
    VELMORO_FIELD(pic, "pic"),
    VELMORO_FIELD(cid, "cid"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(videoTag, "videoTag"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(vodTotal, "vod_total"),
    VELMORO_FIELD(vodUseContent, "vod_use_content"),
    VELMORO_FIELD(defaultPlayName, "default_play_name"),
    VELMORO_FIELD(defaultPlayUrl, "default_play_url", TextOrWrapped{}),
    VELMORO_FIELD(previewPlayUrl, "pre_video", NonEmptyText{}),
    VELMORO_FIELD(uploader, "uploader", ObjectIfAny{}));

// Its "t_id" goes through LenientInteger, so 4 and "4" both arrive as 4, and an unreadable one
// costs that field and not the whole record.
constexpr auto kRecommendVod = VELMORO_TABLE(RecommendVod,
    VELMORO_FIELD(vodType, "vod_type"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(vodScroe, "vod_scroe"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(dTotal, "d_total"),
    VELMORO_FIELD(isEnd, "is_end"),
    VELMORO_FIELD(tId, "t_id", LenientInteger{}));

constexpr auto kVideoInfo = VELMORO_TABLE(VideoInfo,
    VELMORO_FIELD(vodInfo, "vodInfo"),
    VELMORO_FIELD(recommendVod, "recommendVod"));

constexpr auto kVideoPlayUrlResource = VELMORO_TABLE(VideoPlayUrlResource,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(resolution, "resolution"),
    VELMORO_FIELD(url, "url"),
    VELMORO_FIELD(name, "name"));

// The stored form keeps the member names.
constexpr auto kVideoPlayUrlDetail = VELMORO_TABLE(VideoPlayUrlDetail,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vurlId, "vurl_id").writtenAs("vurlId"),
    VELMORO_FIELD(state, "state"),
    VELMORO_FIELD(vip, "vip"),
    VELMORO_FIELD(url, "url"),
    VELMORO_FIELD(type, "type"),
    VELMORO_FIELD(isNeedVip, "isNeedVip"),
    VELMORO_FIELD(enableCustomOpeningEnding, "show_start_end_button", required)
        .writtenAs("enableCustomOpeningEnding"),
    VELMORO_FIELD(timeSource, "time_source").writtenAs("timeSource"),
    VELMORO_FIELD(startAt, "start_at").writtenAs("startAt"),
    VELMORO_FIELD(endAt, "end_at").writtenAs("endAt"));

constexpr auto kVideoPlayUrls = VELMORO_TABLE(VideoPlayUrls,
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(vurlId, "vurl_id"),
    VELMORO_FIELD(sort, "sort"),
    VELMORO_FIELD(resolution, "resolution"),
    VELMORO_FIELD(isApp, "isApp"),
    VELMORO_FIELD(url, "url"),
    VELMORO_FIELD(resources, "resources"),
    VELMORO_FIELD(detail, "detail"));

constexpr auto kVideoPlayList = VELMORO_TABLE(VideoPlayList,
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "page_size"),
    VELMORO_FIELD(totalVodVurl, "total_vod_vurl"),
    VELMORO_FIELD(urls, "urls"));

constexpr auto kSkipTag = VELMORO_TABLE(SkipTag,
    VELMORO_FIELD(opening, "opening"),
    VELMORO_FIELD(ending, "ending"));

constexpr auto kVideoCommentUser = VELMORO_TABLE(VideoCommentUser,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(username, "username"),
    VELMORO_FIELD(vip, "vip"),
    VELMORO_FIELD(vipTime, "vip_time"),
    VELMORO_FIELD(pic, "pic"));

constexpr auto kVideoCommentList = VELMORO_TABLE(VideoCommentList,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(content, "content"),
    VELMORO_FIELD(appUser, "app_user"),
    VELMORO_FIELD(like, "like"),
    VELMORO_FIELD(dislike, "dislike"),
    VELMORO_FIELD(number, "number"),
    VELMORO_FIELD(addTime, "add_time"),
    VELMORO_FIELD(addDate, "add_date"),
    VELMORO_FIELD(addDatetime, "add_datetime"));

constexpr auto kVideoComment = VELMORO_TABLE(VideoComment,
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(total, "total"));
} // namespace

VELMORO_RECORD_FROM_TABLE(VodUploader, kVodUploader)
VELMORO_RECORD_FROM_TABLE(VodInfo, kVodInfo)
VELMORO_RECORD_FROM_TABLE(RecommendVod, kRecommendVod)
VELMORO_RECORD_FROM_TABLE(VideoInfo, kVideoInfo)
VELMORO_RECORD_FROM_TABLE(VideoPlayUrlResource, kVideoPlayUrlResource)
VELMORO_RECORD_FROM_TABLE(VideoPlayUrlDetail, kVideoPlayUrlDetail)
VELMORO_RECORD_FROM_TABLE(VideoPlayUrls, kVideoPlayUrls)
VELMORO_RECORD_FROM_TABLE(VideoPlayList, kVideoPlayList)
VELMORO_RECORD_FROM_TABLE(SkipTag, kSkipTag)
VELMORO_RECORD_FROM_TABLE(VideoCommentUser, kVideoCommentUser)
VELMORO_RECORD_FROM_TABLE(VideoCommentList, kVideoCommentList)
VELMORO_RECORD_FROM_TABLE(VideoComment, kVideoComment)

SkipTag SkipTag::fromSeconds(double opening, double ending) {
    // The casts cut toward zero, so 12.9 gives 12 and 0.9 gives 0, which counts as not set. Both
    // inputs must lie in the qint64 range, as the cast is undefined outside it.
    return {static_cast<qint64>(opening), static_cast<qint64>(ending)};
}

QString VideoCommentUser::formatUserName() const {
    if (!username || username->isEmpty()) return {};
    const QString& n = *username;
    const qsizetype len = n.size(); // UTF-16 units
    if (len == 1) return n + QLatin1Char('*');
    // "abcd" becomes "ab**": the first two units stay and the rest turn into stars.
    if (len <= 4) return n.left(2) + QString(len - 2, QLatin1Char('*'));
    // From five units up the number of stars, len - 5, cannot go negative: "abcdefgh" has 8 units,
    // so 3 stars stand between "abc" and "gh".
    return n.left(3) + QString(len - 5, QLatin1Char('*')) + n.right(2);
}

} // namespace velmoro
