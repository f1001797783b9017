/*
 * Declares the plain value types for one long video: its details, recommendations, play URLs, skip
 * marks and comments. They nest by value, so a copy owns its whole tree. Data comes in through a
 * static fromJson and goes out through toJson; the with... methods return changed copies. An empty
 * optional covers a member that was missing or null. Equality compares member by member and the
 * qHash overloads at the end go through toJson, so the records can be keys in a QHash or QSet.
 */
#pragma once

#include "common/models/vod_json.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmoro {

// Records of one long video as the service describes it. Values: fromJson fails with
// DecodeError on a wrongly typed member; toJson writes back what a stored copy needs.

struct VodUploader {
    std::optional<QString> username;
    std::optional<QString> pic;
    std::optional<qint64> vip;

    static VodUploader fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VodUploader&) const = default;
};

// Members that look numeric, such as vodYear or vodTotal, are kept as text; vodDuration is the one
// number held directly.
struct VodInfo {
    std::optional<QString> vodTitle, vodId, vodYear, vodName, vodScroe, vodAddtime, vodArea, vodActor, vodDirector;
    std::optional<qint64> vodDuration;
    std::optional<QString> vodDoubanName, pic, cid, tId;
    QStringList videoTag;
    std::optional<QString> vodContinu, vodTotal, vodUseContent, defaultPlayName, defaultPlayUrl, previewPlayUrl;
    std::optional<VodUploader> uploader;

    // Compares the text exactly. An empty optional is unequal to any string, so a record without
    // tId is not a movie.
    bool isMovie() const { return tId == QStringLiteral("1"); }

    static VodInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VodInfo&) const = default;
};

struct RecommendVod {
    std::optional<QString> vodType, vodId, vodName, vodPic, vodScroe, vodContinu, dTotal;
    std::optional<bool> isEnd;
    std::optional<qint64> tId;

    static RecommendVod fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RecommendVod&) const = default;
};

struct VideoInfo {
    std::optional<VodInfo> vodInfo;
    QList<RecommendVod> recommendVod;

    static VideoInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoInfo&) const = default;
};

struct VideoPlayUrlResource {
    std::optional<qint64> id;
    std::optional<QString> resolution, url, name;

    static VideoPlayUrlResource fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoPlayUrlResource&) const = default;
};

// vurlId, enableCustomOpeningEnding, timeSource, startAt and endAt are read under service names
// such as "start_at" but written as "startAt" and the like; the table in video.cpp holds both
// names.
struct VideoPlayUrlDetail {
    std::optional<QString> id, vurlId, state, vip, url, type, isNeedVip;
    bool enableCustomOpeningEnding = false;
    std::optional<qint64> timeSource;
    qint64 startAt = 0; // seconds
    qint64 endAt = 0;

    static VideoPlayUrlDetail fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoPlayUrlDetail&) const = default;
};

// vurlId is an integer here but text in VideoPlayUrlDetail, so matching an entry with its detail
// needs a conversion.
struct VideoPlayUrls {
    std::optional<QString> name;
    std::optional<qint64> vurlId;
    std::optional<qint64> sort;
    std::optional<QString> resolution;
    std::optional<bool> isApp;
    std::optional<QString> url;
    QList<VideoPlayUrlResource> resources;
    std::optional<VideoPlayUrlDetail> detail;

    // Copies the record, then moves the argument into the copy; this record stays as it was, so
    // code holding it sees no change.
    VideoPlayUrls withResources(QList<VideoPlayUrlResource> r) const { auto c = *this; c.resources = std::move(r); return c; }
    VideoPlayUrls withDetail(std::optional<VideoPlayUrlDetail> d) const { auto c = *this; c.detail = std::move(d); return c; }

    static VideoPlayUrls fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoPlayUrls&) const = default;
};

struct VideoPlayList {
    std::optional<QString> page, pageSize;
    // Text, not a number, and starting at "0" rather than empty, so it can be shown or converted
    // without a check for none.
    QString totalVodVurl = QStringLiteral("0");
    QList<VideoPlayUrls> urls;

    VideoPlayList withUrls(QList<VideoPlayUrls> u) const { auto c = *this; c.urls = std::move(u); return c; }

    static VideoPlayList fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoPlayList&) const = default;
};

// Holds whole seconds, which is why fractional positions go through fromSeconds.
struct SkipTag {
    qint64 opening = 0; // seconds; zero is "not set"
    qint64 ending = 0;

    static SkipTag fromJson(const QJsonObject& json);
    // From fractional seconds: fractions are dropped.
    static SkipTag fromSeconds(double opening, double ending);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SkipTag&) const = default;
};

struct VideoCommentUser {
    std::optional<QString> id, username, vip, vipTime, pic;

    // Masked for display; lengths in UTF-16 units.
    QString formatUserName() const;

    static VideoCommentUser fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoCommentUser&) const = default;
};

struct VideoCommentList {
    std::optional<QString> id, vodId, content;
    std::optional<VideoCommentUser> appUser;
    std::optional<QString> like, dislike, number, addTime, addDate, addDatetime;

    static VideoCommentList fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoCommentList&) const = default;
};

// total comes from its own JSON key and is not derived from list, so the two can differ, as with
// one page of a longer list.
struct VideoComment {
    QList<VideoCommentList> list;
    qint64 total = 0;

    static VideoComment fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoComment&) const = default;
};

// Value hashes over every field (through the canonical JSON form).
size_t recordHash(const QJsonObject& json, size_t seed);
// Equal records have equal members and so the same JSON, which keeps this in line with operator==.
// The macro has to sit in the records' namespace, where QHash finds the overload by argument type.
// Each call builds the whole JSON tree, so hashing a large record costs about as much as writing
// it out.
#define VELMORO_RECORD_HASH(T) \
    inline size_t qHash(const T& record, size_t seed = 0) { return recordHash(record.toJson(), seed); }
VELMORO_RECORD_HASH(VodUploader)
VELMORO_RECORD_HASH(VodInfo)
VELMORO_RECORD_HASH(RecommendVod)
VELMORO_RECORD_HASH(VideoInfo)
VELMORO_RECORD_HASH(VideoPlayUrlResource)
VELMORO_RECORD_HASH(VideoPlayUrlDetail)
VELMORO_RECORD_HASH(VideoPlayUrls)
VELMORO_RECORD_HASH(VideoPlayList)
VELMORO_RECORD_HASH(SkipTag)
VELMORO_RECORD_HASH(VideoCommentUser)
VELMORO_RECORD_HASH(VideoCommentList)
VELMORO_RECORD_HASH(VideoComment)

} // namespace velmoro
