/*
 * Maps the history records to and from JSON through tables and turns the stored playback position
 * into a number or a clock text. The tables pair members with their JSON keys, and the macros
 * after them build the conversions, so a new member needs a row here besides its declaration. The
 * position stays in the text the service sent; nowTimeStr goes through nowSeconds, so both accept
 * and refuse the same input.
 */
#include "common/models/history.h"

#include "common/models/record_table.h"

#include <QDateTime>

namespace velmoro {
using namespace vodjson;

namespace {
constexpr auto kVideoHistory = VELMORO_TABLE(VideoHistory,
    VELMORO_FIELD(vodInfo, "vodInfo"),
    VELMORO_FIELD(vurlId, "vurlId"),
    VELMORO_FIELD(vurlName, "vurlName"),
    VELMORO_FIELD(lastWatchTime, "lastWatchTime"),
    VELMORO_FIELD(playPosition, "playPosition"),
    VELMORO_FIELD(saveTime, "saveTime"));

constexpr auto kHistoryVodSummary = VELMORO_TABLE(HistoryVodSummary,
    VELMORO_FIELD(vodId, "d_id"),
    VELMORO_FIELD(vodName, "d_name"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(vodScore, "vod_score"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(newContinue, "new_continue"));

constexpr auto kHistory = VELMORO_TABLE(History,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(vodType, "vod_type"),
    VELMORO_FIELD(playTitle, "play_title"),
    VELMORO_FIELD(playUrl, "play_url"),
    VELMORO_FIELD(playDegree, "play_degree"),
    VELMORO_FIELD(nowtime, "nowtime"),
    VELMORO_FIELD(episode, "episode"),
    VELMORO_FIELD(totaltime, "totaltime"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(vurlId, "vurl_id"),
    VELMORO_FIELD(vodSummary, "vod"));
} // namespace

VELMORO_RECORD_FROM_TABLE(VideoHistory, kVideoHistory)
VELMORO_RECORD_FROM_TABLE(HistoryVodSummary, kHistoryVodSummary)
VELMORO_RECORD_FROM_TABLE(History, kHistory)

QString VideoHistory::nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<qint64> History::nowSeconds() const {
    if (!nowtime) return std::nullopt;
    bool ok = false;
    const double value = nowtime->trimmed().toDouble(&ok);
    // The range check comes before the cast, since converting a double that does not fit qint64 is
    // undefined. The cast then drops the fraction: " 125.9 " gives 125.
    if (!ok || value < 0 || !fitsInt64(value)) return std::nullopt;
    return static_cast<qint64>(value);
}

std::optional<QString> History::nowTimeStr() const {
    const std::optional<qint64> seconds = nowSeconds();
    if (!seconds) return std::nullopt;
    const qint64 s = *seconds;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Each part is padded to at least two digits: 125 gives 02:05 and 3725 gives 01:02:05. Hours
    // do not wrap at a day, so 90000 gives 25:00:00.
    if (s < 3600) return two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
    return two(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
}

} // namespace velmoro
