/*
 * Formats durations and dates, and words how many calendar days ago something was added. The day
 * wording goes through a replaceable translator held in a function-local static; the other texts
 * do not use it.
 */
#include "common/utils/time_utils.h"

#include <QLocale>

#include <algorithm>

namespace velmoro {
namespace {
TimeUtils::Translator& translator() {
    static TimeUtils::Translator t;
    return t;
}

QString translate(const QString& key, const QVariantMap& params = {}) {
    if (translator()) return translator()(key, params);
    QString text = key;
    // Fills in placeholders by name: with num = 9, "@num 天前上新" becomes "9 天前上新".
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        text.replace(QLatin1Char('@') + it.key(), it.value().toString());
    return text;
}

// Two is a minimum width, not a limit: 5 gives "05" and 120 gives "120".
QString two(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
} // namespace

// Replaces the previous translator; passing an empty one brings back the built-in placeholder
// filling.
void TimeUtils::setTranslator(Translator t) { translator() = std::move(t); }

QString TimeUtils::toMMSS(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

QString TimeUtils::toHHMMSS(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < 3600) return toMMSS(seconds);
    // For 3725 the remainder after whole hours is 125, which gives 2 minutes, and 3725 % 60 leaves
    // 5 seconds. Hours are not wrapped into days.
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') + two(seconds % 60);
}

qint64 TimeUtils::calendarDaysAgo(const QDateTime& date, const QDateTime& now) {
    // Both moments are converted to local time before the date is taken, so 23:50 and 00:10 the
    // next day are one day apart, though only 20 minutes passed.
    return date.toLocalTime().date().daysTo(now.toLocalTime().date());
}

QString TimeUtils::formatDaysAgoByDate(const QDateTime& date, const QDateTime& now) {
    const qint64 days = calendarDaysAgo(date, now);
    if (days < 0) return {};
    if (days == 0) return translate(QStringLiteral("今日上新"));
    if (days == 1) return translate(QStringLiteral("昨日上新"));
    if (days == 2) return translate(QStringLiteral("前日上新"));
    // The tests run from the newest day upward, so only days 3 to 7 get here.
    if (days <= 7) return translate(QStringLiteral("本周上新"));
    return translate(QStringLiteral("@num 天前上新"), {{QStringLiteral("num"), days}});
}

bool TimeUtils::isWithinDaysByDate(const QDateTime& date, const QDateTime& now) {
    const qint64 days = calendarDaysAgo(date, now);
    // The upper bound matches the last day of the "本周上新" wording above.
    return days >= 0 && days <= 7;
}

QString TimeUtils::formatDateTime(const QDateTime& dateTime) {
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)
        .toString(dateTime, QString::fromLatin1(kDateTimeFormat));
}

} // namespace velmoro
