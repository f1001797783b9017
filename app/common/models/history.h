#pragma once

#include "common/models/video.h"

namespace velmoro {

// Local progress of one episode of one video.
struct VideoHistory {
    std::optional<VodInfo> vodInfo;
    std::optional<qint64> vurlId;
    std::optional<QString> vurlName;
    std::optional<QString> lastWatchTime;
    std::optional<qint64> playPosition; // whole seconds
    std::optional<QString> saveTime;

    QString vodId() const { return vodInfo && vodInfo->vodId ? *vodInfo->vodId : QString(); }

    static VideoHistory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoHistory&) const = default;
    // Local time as stored: "2024-05-01 08:09:10.123".
    static QString nowText();
};

struct HistoryVodSummary {
    std::optional<qint64> vodId;
    std::optional<QString> vodName, vodPic, vodScore;
    std::optional<qint64> vodContinu;
    std::optional<QString> newContinue;

    static HistoryVodSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const HistoryVodSummary&) const = default;
};

// One record of the viewer's history on the service.
struct History {
    std::optional<QString> id, vodId, vodName, vodPic;
    std::optional<qint64> vodType;
    std::optional<QString> playTitle, playUrl, playDegree, nowtime, episode, totaltime, tId;
    std::optional<qint64> vurlId;
    std::optional<HistoryVodSummary> vodSummary;

    // `nowtime` in whole seconds: a decimal number, fractions dropped; none when it is no number
    // or negative. The one reading of the text the service keeps for a position.
    std::optional<qint64> nowSeconds() const;
    // MM:SS under an hour, else HH:MM:SS; none when `nowtime` is no number.
    std::optional<QString> nowTimeStr() const;

    static History fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const History&) const = default;
};

VELMORO_RECORD_HASH(VideoHistory)
VELMORO_RECORD_HASH(HistoryVodSummary)
VELMORO_RECORD_HASH(History)

} // namespace velmoro
