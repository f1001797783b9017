// Every record's three forms from one fixture per record with every member set: a member forgotten
// in fromJson, toJson or toString changes the printed form or the description.
#include "common/models/category.h"
#include "common/models/channel.h"
#include "common/models/crash_event.h"
#include "common/models/custom_video_config.h"
#include "common/models/discover.h"
#include "common/models/history.h"
#include "common/models/location.h"
#include "common/models/sensor_event.h"
#include "common/models/user.h"
#include "common/models/user_config.h"
#include "common/models/video.h"
#include "record_fixtures.h"
#include "support/test_support.h"

#include <QJsonDocument>

using namespace velmoro;

namespace {
// One record's results, which everyMemberInEveryForm() compares with its fixture: the JSON it
// writes, its description, and whether that JSON decodes to an equal record.
struct Forms {
    QJsonObject printed;
    QString shown;
    // Stays false both when the second decode throws and when it yields a record that differs, so
    // a fixture that expects false does not tell the two apart.
    bool readsBack = false; // fromJson(toJson(r)) == r
};

template <class T> T decode(const QJsonObject& json) {
    // Some records' fromJson() gives a result with value(), others give the record itself. The
    // requires test picks the branch at compile time for each T, so the table below can treat both
    // kinds alike.
    if constexpr (requires { T::fromJson(json).value(); }) return T::fromJson(json).value(); // throws on none
    else return T::fromJson(json);
}

// Runs the whole round for one record type: wire JSON to record, record to its two forms, then the
// printed form back to a record. T needs toJson(), toString() and operator==.
template <class T> Forms formsOf(const QJsonObject& wire) {
    // This first decode stands outside the try on purpose of the result: a fixture that cannot be
    // read throws out of here instead of passing for a record that merely does not read back.
    const T record = decode<T>(wire);
    Forms forms;
    forms.printed = record.toJson();
    forms.shown = record.toString();
    try {
        forms.readsBack = decode<T>(forms.printed) == record;
    } catch (const std::exception&) {
    }
    return forms;
}

using FormsOf = Forms (*)(const QJsonObject&);
// Maps the record names used in the fixtures to the matching instantiation of formsOf(), which
// lets one test function serve all types. It is built on the first call. A new record needs an
// entry here before a fixture may name it.
const QHash<QString, FormsOf>& records() {
    static const QHash<QString, FormsOf> all{
        {"VodUploader", &formsOf<VodUploader>},
        {"VodInfo", &formsOf<VodInfo>},
        {"RecommendVod", &formsOf<RecommendVod>},
        {"VideoInfo", &formsOf<VideoInfo>},
        {"VideoPlayUrlResource", &formsOf<VideoPlayUrlResource>},
        {"VideoPlayUrlDetail", &formsOf<VideoPlayUrlDetail>},
        {"VideoPlayUrls", &formsOf<VideoPlayUrls>},
        {"VideoPlayList", &formsOf<VideoPlayList>},
        {"SkipTag", &formsOf<SkipTag>},
        {"VideoCommentUser", &formsOf<VideoCommentUser>},
        {"VideoCommentList", &formsOf<VideoCommentList>},
        {"VideoComment", &formsOf<VideoComment>},
        {"VideoHistory", &formsOf<VideoHistory>},
        {"HistoryVodSummary", &formsOf<HistoryVodSummary>},
        {"History", &formsOf<History>},
        {"UserConfig", &formsOf<UserConfig>},
        {"CustomVideoConfig", &formsOf<CustomVideoConfig>},
        {"CategoryBanner", &formsOf<CategoryBanner>},
        {"CategoryVideo", &formsOf<CategoryVideo>},
        {"CategorySession", &formsOf<CategorySession>},
        {"CategoryTime", &formsOf<CategoryTime>},
        {"Category", &formsOf<Category>},
        {"DiscoverRank", &formsOf<DiscoverRank>},
        {"DiscoverItem", &formsOf<DiscoverItem>},
        {"DiscoverSection", &formsOf<DiscoverSection>},
        {"Discover", &formsOf<Discover>},
        {"Channel", &formsOf<Channel>},
        {"MicroChannel", &formsOf<MicroChannel>},
        {"SearchHot", &formsOf<SearchHot>},
        {"Location", &formsOf<Location>},
        {"LuoUrl", &formsOf<LuoUrl>},
        {"SystemConfig", &formsOf<SystemConfig>},
        {"SensorEvent", &formsOf<SensorEvent>},
        {"CrashEvent", &formsOf<CrashEvent>},
        {"User", &formsOf<User>},
    };
    return all;
}

// Replaces each `${Label}` by that row's text in `earlier`.
QString expand(QString text, const QHash<QString, QString>& earlier) {
    // QHash iterates in no fixed order, which does no harm here: the stored texts were expanded
    // before they were inserted. With A stored as {"x":1}, the text {"a":${A}} becomes
    // {"a":{"x":1}}.
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
        text.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
    return text;
}

QJsonObject parseObject(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // qFatal ends the whole run rather than one row. A label that was not replaced, say ${B} used
    // before B's own row, leaves invalid JSON and stops here too.
    if (!doc.isObject()) qFatal("fixture is no JSON object: %s", qPrintable(error.errorString()));
    return doc.object();
}

// QJsonObject keeps its keys sorted, so two objects with equal content give the same text however
// a fixture orders its members. That makes the string comparison below valid.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void everyMemberInEveryForm_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("readsBack");
        // One map for each form, so a nested ${Label} is replaced by the same form of the inner
        // record. A row can refer only to rows that come before it in recordFixtures().
        QHash<QString, QString> wires, printeds, showns;
        for (const Row& row : recordFixtures()) {
            const QString label = QString::fromLatin1(row.label);
            const QString wire = compact(parseObject(expand(QString::fromUtf8(row.wire), wires)));
            // Without a printed text the record is expected to print its wire form. Labels in it
            // are still filled from printeds, not wires, because an inner record may print
            // differently from how it was read.
            const QString printed =
                compact(parseObject(expand(QString::fromUtf8(row.printed ? row.printed : row.wire), printeds)));
            const QString shown = expand(QString::fromUtf8(row.shown), showns);
            wires.insert(label, wire);
            printeds.insert(label, printed);
            showns.insert(label, shown);
            QTest::newRow(row.label) << QString::fromLatin1(row.record) << wire << printed << shown << row.readsBack;
        }
    }
    void everyMemberInEveryForm() {
        QFETCH(QString, record);
        QFETCH(QString, wire);
        QFETCH(QString, printed);
        QFETCH(QString, shown);
        QFETCH(bool, readsBack);
        // For an unknown name QHash::value() would return a null function pointer, and the call on
        // the next line would crash instead of failing the row.
        QVERIFY2(records().contains(record), qPrintable(record));
        const Forms forms = records().value(record)(parseObject(wire));
        QCOMPARE(compact(forms.printed), printed);
        QCOMPARE(forms.shown, shown);
        QCOMPARE(forms.readsBack, readsBack);
    }

    // A description shows each value as it is, placeholders and all.
    void descriptionsShowValuesAsTheyAre() {
        Location location;
        // If the description were built with chained QString::arg() calls, a later call could take
        // the "%10" inside the city for a place marker of its own and overwrite it.
        location.city = QStringLiteral("%10");
        location.isp = QStringLiteral("isp");
        QVERIFY2(location.toString().contains(QStringLiteral("city: %10,")), qPrintable(location.toString()));
    }

    // Records read whole or not at all: a required member missing or of another type gives none.
    void wholeOrNothing_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("micro channel without name") << "MicroChannel" << R"({"related_types": {"micro_type": 2}})" << false;
        QTest::newRow("micro channel name a number") << "MicroChannel" << R"({"channel_name": 3})" << false;
        // An empty string is a present member of the right type, so it reads: presence and type
        // decide, not content.
        QTest::newRow("micro channel empty name") << "MicroChannel" << R"({"channel_name": ""})" << true;
        QTest::newRow("event without properties") << "SensorEvent" << R"({"event": "e"})" << false;
        QTest::newRow("event name a number") << "SensorEvent" << R"({"event": 1, "properties": {}})" << false;
        QTest::newRow("retry count as text") << "SensorEvent" << R"({"event": "e", "properties": {}, "retryCount": "2"})"
                                             << false;
        // Null in this optional member counts as absent and the event still reads, whereas text in
        // it refuses the whole event. Null in a required member, as in "crash stack null", gives
        // none.
        QTest::newRow("retry count null") << "SensorEvent" << R"({"event": "e", "properties": {}, "retryCount": null})"
                                          << true;
        QTest::newRow("crash without data") << "CrashEvent" << R"({"errorMessage": "m", "errorStack": "s", "timestamp": 1})"
                                            << false;
        QTest::newRow("crash time as text")
            << "CrashEvent" << R"({"errorMessage": "m", "errorStack": "s", "timestamp": "1", "additionalData": {}})" << false;
        QTest::newRow("crash stack null")
            << "CrashEvent" << R"({"errorMessage": "m", "errorStack": null, "timestamp": 1, "additionalData": {}})" << false;
        QTest::newRow("skip marks without skip_tag") << "CustomVideoConfig" << R"({"vod_id": "7"})" << false;
        QTest::newRow("skip marks without vod_id") << "CustomVideoConfig" << R"({"skip_tag": {"opening": 9}})" << false;
        QTest::newRow("skip marks, skip_tag null") << "CustomVideoConfig" << R"({"vod_id": "7", "skip_tag": null})"
                                                  << false;
        QTest::newRow("skip marks, vod_id a number")
            << "CustomVideoConfig" << R"({"vod_id": 7, "skip_tag": {"opening": 9}})" << false;
        // skip_tag itself is required, but the marks inside it are not, so an empty object reads.
        QTest::newRow("skip marks, no marks set") << "CustomVideoConfig" << R"({"vod_id": "7", "skip_tag": {}})"
                                                  << true;
    }
    void wholeOrNothing() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(bool, readable);
        const QJsonObject o = parseObject(json);
        // Each record is called by its own branch, since three of them answer with has_value() and
        // CustomVideoConfig throws. A row for another record needs a branch here, or nothing is
        // compared.
        if (record == "MicroChannel") QCOMPARE(MicroChannel::fromJson(o).has_value(), readable);
        if (record == "SensorEvent") QCOMPARE(SensorEvent::fromJson(o).has_value(), readable);
        if (record == "CrashEvent") QCOMPARE(CrashEvent::fromJson(o).has_value(), readable);
        if (record == "CustomVideoConfig") {
            bool read = true;
            try {
                // Only DecodeError counts as a refusal; an exception of another type leaves the
                // test function.
                CustomVideoConfig::fromJson(o);
            } catch (const DecodeError&) {
                read = false;
            }
            QCOMPARE(read, readable);
        }
    }
};

VELMORO_TEST_MAIN(TestRecords)
#include "tst_records.moc"
