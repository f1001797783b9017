// Lenient parsing of server values, duration and date texts, the clipboard copy.

#include "common/utils/parse_utils.h"
#include "common/utils/pasteboard.h"
#include "common/utils/time_utils.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>

using namespace velmoro;

namespace {
// A JSON value as the server writes it ("3.0" stays a floating-point number).
QJsonValue json(const char* text) {
    // QJsonDocument takes only an array or an object at the top level, so the value is wrapped: 7
    // is parsed as [7] and taken out at index 0. Text that is not valid JSON gives an empty array
    // and so an undefined value.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
} // namespace

// Mostly tables of input and expected result for functions without state. The exceptions are the
// translator of TimeUtils, which is shared and must be put back after use, and the clipboard.
class TestUtils : public QObject {
    Q_OBJECT

private slots:
    void parseInt_data() {
        // The column holds raw JSON text, so a row tells the number 7 from the string "7" by its
        // inner quotes.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QByteArray("7") << qint64(7);
        QTest::newRow("text") << QByteArray("\"12\"") << qint64(12);
        QTest::newRow("negative text") << QByteArray("\"-3\"") << qint64(-3);
        // Decimals are not cut down to 12: a value that is not a whole number counts as unreadable
        // and gives 0, as text and as number alike.
        QTest::newRow("decimal text") << QByteArray("\"12.5\"") << qint64(0);
        QTest::newRow("decimal number") << QByteArray("12.5") << qint64(0);
        QTest::newRow("not a number") << QByteArray("\"x1\"") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << qint64(0);
        // This is 2^53 + 1, the first whole number a double cannot hold. Text read by way of a
        // double would end in 992.
        QTest::newRow("large id") << QByteArray("\"9007199254740993\"") << qint64(9007199254740993LL);
    }
    void parseInt() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QCOMPARE(ParseUtils::parseInt(json(value)), expected);
        // Undefined cannot be written as JSON, so it has no row of its own and is checked here.
        QCOMPARE(ParseUtils::parseInt(QJsonValue(QJsonValue::Undefined)), qint64(0));
    }

    void parseDouble_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QByteArray("4") << 4.0;
        QTest::newRow("fraction") << QByteArray("8.5") << 8.5;
        QTest::newRow("text") << QByteArray("\"9.25\"") << 9.25;
        // Only the point is a decimal separator; a comma makes the whole text unreadable instead
        // of giving 9.
        QTest::newRow("bad text") << QByteArray("\"9,25\"") << 0.0;
        QTest::newRow("null") << QByteArray("null") << 0.0;
        QTest::newRow("object") << QByteArray("{}") << 0.0;
    }
    void parseDouble() {
        QFETCH(QByteArray, value);
        QFETCH(double, expected);
        QCOMPARE(ParseUtils::parseDouble(json(value)), expected);
    }

    void parseString_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QJsonValue(QStringLiteral("abc")) << QStringLiteral("abc");
        QTest::newRow("integer") << QJsonValue(42) << QStringLiteral("42");
        // The text is made from the parsed number, not from the server's spelling, so the trailing
        // zero is lost.
        QTest::newRow("fraction") << json("2.50") << QStringLiteral("2.5");
        QTest::newRow("shortest form") << json("0.1") << QStringLiteral("0.1");
        // Too large for 32 bits; it must come out with all its digits and not in exponent form.
        QTest::newRow("large integer from the wire") << json("12345678901") << QStringLiteral("12345678901");
        QTest::newRow("bool") << QJsonValue(false) << QStringLiteral("false");
        // The fallback stands in for null and undefined only; false is a value and becomes
        // "false".
        QTest::newRow("null gives fallback") << QJsonValue() << QStringLiteral("FB");
        QTest::newRow("undefined gives fallback") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("FB");
    }
    void parseString() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(ParseUtils::parseString(value, QStringLiteral("FB")), expected);
        // Without a fallback argument, null gives an empty text.
        QCOMPARE(ParseUtils::parseString(QJsonValue()), QString());
    }

    void parseHttpUrl_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "" for none
        // An address without a scheme gets https, and surrounding blanks are trimmed before the
        // check. Any scheme other than http or https is refused, and so is an address without a
        // host.
        QTest::newRow("no scheme, space in path") << "example.com/a b" << "https://example.com/a%20b";
        QTest::newRow("protocol-relative") << "//cdn.example.com/x.png" << "https://cdn.example.com/x.png";
        QTest::newRow("http kept") << "  http://e.com/p  " << "http://e.com/p";
        QTest::newRow("ftp refused") << "ftp://e.com/file" << "";
        // The scheme is recognised whatever its case, but the text comes back as it was written.
        QTest::newRow("scheme case") << "HTTPS://e.com" << "HTTPS://e.com";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("no host") << "https:///path" << "";
    }
    void parseHttpUrl() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A refused address comes back without a value, which value_or() turns into the empty text
        // used in the rows.
        QCOMPARE(ParseUtils::parseHttpUrl(text).value_or(QString()), expected);
    }

    void notEmpty() {
        QVERIFY(!isNotEmpty(std::nullopt));
        QVERIFY(!isNotEmpty(QString()));
        // A single blank counts as content: nothing is trimmed here, unlike in parseHttpUrl.
        QVERIFY(isNotEmpty(QStringLiteral(" ")));
    }

    void durations_data() {
        QTest::addColumn<qint64>("seconds");
        // The minutes in this form do not wrap at 60: 3725 s is 62 * 60 + 5, so "62:05". The other
        // form splits off hours, 3600 + 2 * 60 + 5 giving "01:02:05", but leaves them out below
        // one hour. Two digits are a minimum, as the 100 h row shows, and negative input counts as
        // 0.
        QTest::addColumn<QString>("mmss");
        QTest::addColumn<QString>("hhmmss");
        QTest::newRow("0") << qint64(0) << "00:00" << "00:00";
        QTest::newRow("59 s") << qint64(59) << "00:59" << "00:59";
        QTest::newRow("59:59") << qint64(3599) << "59:59" << "59:59";
        QTest::newRow("one hour") << qint64(3600) << "60:00" << "01:00:00";
        QTest::newRow("3725 s") << qint64(3725) << "62:05" << "01:02:05";
        QTest::newRow("75 min 5 s") << qint64(75 * 60 + 5) << "75:05" << "01:15:05";
        QTest::newRow("100 h") << qint64(360000) << "6000:00" << "100:00:00";
        QTest::newRow("negative") << qint64(-5) << "00:00" << "00:00";
    }
    void durations() {
        QFETCH(qint64, seconds);
        QFETCH(QString, mmss);
        QFETCH(QString, hhmmss);
        QCOMPARE(TimeUtils::toMMSS(seconds), mmss);
        QCOMPARE(TimeUtils::toHHMMSS(seconds), hhmmss);
    }

    // Calendar days between local dates: 23:59 yesterday is "yesterday" one minute later.
    void daysAgo_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("within");
        // One minute past midnight, so that a few minutes of elapsed time already cross into the
        // day before.
        const QDateTime now(QDate(2024, 3, 10), QTime(0, 1));
        // A date on a later day gives no text and is not within the range, whereas a later hour of
        // the same day still counts as today.
        QTest::newRow("tomorrow") << now.addDays(1) << now << "" << false;
        QTest::newRow("later today") << now.addSecs(3600) << now << "今日上新" << true;
        QTest::newRow("earlier today") << QDateTime(QDate(2024, 3, 10), QTime(0, 0)) << now << "今日上新" << true;
        QTest::newRow("23:59 yesterday") << QDateTime(QDate(2024, 3, 9), QTime(23, 59)) << now << "昨日上新" << true;
        // From 20:00 on 8 March to 19:00 on 10 March is less than two full days, yet the dates are
        // two apart. Dividing the elapsed hours by 24 would give yesterday.
        QTest::newRow("47 h ago is the day before yesterday")
            << QDateTime(QDate(2024, 3, 10), QTime(20, 0)).addDays(-2) << QDateTime(QDate(2024, 3, 10), QTime(19, 0))
            << "前日上新" << true;
        QTest::newRow("3 days") << QDateTime(QDate(2024, 3, 7), QTime(12, 0)) << now << "本周上新" << true;
        // Seven days is the last distance still inside the range. The next row lies only one
        // minute earlier, but on 2 March, which makes it eight days and outside.
        QTest::newRow("7 days") << QDateTime(QDate(2024, 3, 3), QTime(0, 0)) << now << "本周上新" << true;
        QTest::newRow("8 days") << QDateTime(QDate(2024, 3, 2), QTime(23, 59)) << now << "8 天前上新" << false;
        // 366 and not 365, because 29 February 2024 lies in between.
        QTest::newRow("across a year") << QDateTime(QDate(2023, 3, 10), QTime(1, 0)) << now << "366 天前上新" << false;
    }
    void daysAgo() {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(bool, within);
        QCOMPARE(TimeUtils::formatDaysAgoByDate(date, now), text);
        QCOMPARE(TimeUtils::isWithinDaysByDate(date, now), within);
    }

    void daysAgoGoesThroughTheTranslator() {
        TimeUtils::setTranslator([](const QString& key, const QVariantMap& params) {
            return QStringLiteral("[%1|%2]").arg(key, params.value(QStringLiteral("num")).toString());
        });
        const QDateTime now(QDate(2024, 3, 20), QTime(10, 0));
        QCOMPARE(TimeUtils::formatDaysAgoByDate(now.addDays(-9), now), QStringLiteral("[@num 天前上新|9]"));
        // Texts without a number pass no "num", so nothing follows the bar.
        QCOMPARE(TimeUtils::formatDaysAgoByDate(now, now), QStringLiteral("[今日上新|]"));
        // The translator is shared by the whole process and would otherwise change the texts for
        // whatever runs later.
        TimeUtils::setTranslator(nullptr);
    }

    void dateTimeFormat() {
        // Seconds are cut off, not rounded: 07:03:59 stays 07:03. Month, day and hour are padded
        // to two digits.
        QCOMPARE(TimeUtils::formatDateTime(QDateTime(QDate(2024, 1, 5), QTime(7, 3, 59))),
                 QStringLiteral("2024-01-05 07:03"));
    }

    void copyToPasteboardSetsPlainText() {
        // Mixed Chinese and ASCII text, so a loss in encoding on the way to the clipboard would
        // show.
        copyToPasteboard(QStringLiteral("邀请码 ABC123"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("邀请码 ABC123"));
    }
};

VELMORO_TEST_MAIN(TestUtils)
#include "tst_apis_utils.moc"
