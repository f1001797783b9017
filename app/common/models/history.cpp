#include "common/models/history.h"

#include <QDateTime>

namespace velmoro {
using namespace vodjson;

VideoHistory VideoHistory::fromJson(const QJsonObject& j) {
    return {object<VodInfo>(j, "vodInfo"), integer(j, "vurlId"),        text(j, "vurlName"),
            text(j, "lastWatchTime"),      integer(j, "playPosition"), text(j, "saveTime")};
}
QJsonObject VideoHistory::toJson() const {
    return {{"vodInfo", putObject(vodInfo)},     {"vurlId", put(vurlId)},
            {"vurlName", put(vurlName)},         {"lastWatchTime", put(lastWatchTime)},
            {"playPosition", put(playPosition)}, {"saveTime", put(saveTime)}};
}
QString VideoHistory::toString() const {
    return Describe("VideoHistory").f("vodInfo", vodInfo).f("vurlId", vurlId).f("vurlName", vurlName)
        .f("lastWatchTime", lastWatchTime).f("playPosition", playPosition).f("saveTime", saveTime).str();
}
QString VideoHistory::nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

HistoryVodSummary HistoryVodSummary::fromJson(const QJsonObject& j) {
    return {integer(j, "d_id"), text(j, "d_name"), text(j, "vod_pic"), text(j, "vod_score"),
            integer(j, "vod_continu"), text(j, "new_continue")};
}
QJsonObject HistoryVodSummary::toJson() const {
    return {{"d_id", put(vodId)},           {"d_name", put(vodName)},         {"vod_pic", put(vodPic)},
            {"vod_score", put(vodScore)},   {"vod_continu", put(vodContinu)}, {"new_continue", put(newContinue)}};
}
QString HistoryVodSummary::toString() const {
    return Describe("HistoryVodSummary").f("vodId", vodId).f("vodName", vodName).f("vodPic", vodPic)
        .f("vodScore", vodScore).f("vodContinu", vodContinu).f("newContinue", newContinue).str();
}

History History::fromJson(const QJsonObject& j) {
    History h;
    h.id = text(j, "id");
    h.vodId = text(j, "vod_id");
    h.vodName = text(j, "vod_name");
    h.vodPic = text(j, "vod_pic");
    h.vodType = integer(j, "vod_type");
    h.playTitle = text(j, "play_title");
    h.playUrl = text(j, "play_url");
    h.playDegree = text(j, "play_degree");
    h.nowtime = text(j, "nowtime");
    h.episode = text(j, "episode");
    h.totaltime = text(j, "totaltime");
    h.tId = text(j, "t_id");
    h.vurlId = integer(j, "vurl_id");
    h.vodSummary = object<HistoryVodSummary>(j, "vod");
    return h;
}
QJsonObject History::toJson() const {
    return {{"id", put(id)},           {"vod_id", put(vodId)},         {"vod_name", put(vodName)},
            {"vod_pic", put(vodPic)},  {"vod_type", put(vodType)},     {"play_title", put(playTitle)},
            {"play_url", put(playUrl)}, {"play_degree", put(playDegree)}, {"nowtime", put(nowtime)},
            {"episode", put(episode)}, {"totaltime", put(totaltime)},  {"t_id", put(tId)},
            {"vurl_id", put(vurlId)},  {"vod", putObject(vodSummary)}};
}
QString History::toString() const {
    return Describe("History").f("id", id).f("vodId", vodId).f("vodName", vodName).f("vodPic", vodPic)
        .f("vodType", vodType).f("playTitle", playTitle).f("playUrl", playUrl).f("playDegree", playDegree)
        .f("nowtime", nowtime).f("episode", episode).f("totaltime", totaltime).f("tId", tId).f("vurlId", vurlId)
        .f("vodSummary", vodSummary).str();
}

std::optional<QString> History::nowTimeStr() const {
    if (!nowtime || nowtime->trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = nowtime->trimmed().toDouble(&ok);
    if (!ok || value < 0 || !vodjson::fitsInt64(value)) return std::nullopt;
    const qint64 s = static_cast<qint64>(value);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 3600) return two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
    return two(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
}

} // namespace velmoro
