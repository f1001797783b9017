#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace velmoro {

// Texts for durations and for how recently something was added, and the shared date-time format.
class TimeUtils {
public:
    // 59 s -> "00:59"; minutes are not wrapped: 75 min 5 s -> "75:05". Negative counts as 0.
    static QString toMMSS(qint64 seconds);
    // Under an hour as toMMSS; from an hour on "HH:MM:SS" (3725 s -> "01:02:05").
    static QString toHHMMSS(qint64 seconds);

    // Calendar days (local dates, time of day ignored) from `date` to `now`; negative in the future.
    static qint64 calendarDaysAgo(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
    // "" (future), "今日上新", "昨日上新", "前日上新", "本周上新" (3-7), "@num 天前上新" (8+), translated.
    static QString formatDaysAgoByDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
    // 0 to 7 calendar days ago.
    static bool isWithinDaysByDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

    // "yyyy-MM-dd HH:mm" in the zh_TW locale.
    static constexpr auto kDateTimeFormat = "yyyy-MM-dd HH:mm";
    static QString formatDateTime(const QDateTime& dateTime);

    // The translation table plugs in here (key, params -> text). Without it the key is used
    // with its "@name" placeholders filled in.
    using Translator = std::function<QString(const QString& key, const QVariantMap& params)>;
    static void setTranslator(Translator translator);
};

} // namespace velmoro
