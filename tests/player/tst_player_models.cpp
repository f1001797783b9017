// Decoding of the video, history and preference records.
#include "common/models/history.h"
#include "common/models/user_config.h"
#include "common/models/video.h"
#include "support/test_support.h"

#include <QJsonDocument>

using namespace velmoro;

namespace {
// Text that does not parse yields a null document, whose object() is empty. A typo in a literal
// therefore reads as a record with all keys missing, not as a parse error.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without the suffix. QFETCH finds columns by name, so a variable there must
// match its addColumn name and type.
class TestPlayerModels : public QObject {
    Q_OBJECT
private slots:
    void vodInfoReading_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("defaultPlayUrl"); // "<none>" for no value
        QTest::addColumn<QString>("preview");
        QTest::newRow("url as text") << R"({"default_play_url": "x"})" << "x" << "<none>";
        QTest::newRow("url in an object") << R"({"default_play_url": {"default_play_url": "x"}})" << "x" << "<none>";
        // A number here gives no value instead of a DecodeError, unlike the strict fields in
        // wrongTypesFail.
        QTest::newRow("url as a number") << R"({"default_play_url": 5})" << "<none>" << "<none>";
        // An empty preview counts as absent, so callers can test the optional alone.
        QTest::newRow("empty preview") << R"({"pre_video": ""})" << "<none>" << "<none>";
        QTest::newRow("preview") << R"({"pre_video": "p.mp4"})" << "<none>" << "p.mp4";
    }
    void vodInfoReading() {
        QFETCH(QString, json);
        QFETCH(QString, defaultPlayUrl);
        QFETCH(QString, preview);
        const VodInfo info = VodInfo::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(info.defaultPlayUrl.value_or(QStringLiteral("<none>")), defaultPlayUrl);
        QCOMPARE(info.previewPlayUrl.value_or(QStringLiteral("<none>")), preview);
    }

    void wrongTypesFail_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::newRow("number as text") << "VodInfo" << R"({"vod_id": 12})";
        QTest::newRow("text as int") << "VodInfo" << R"({"vod_duration": "90"})";
        QTest::newRow("fraction as int") << "VideoPlayUrls" << R"({"vurl_id": 1.5})";
        QTest::newRow("urls not a list") << "VideoPlayList" << R"({"urls": {}})";
        // start_at is valid here; the row fails because the button flag is required, while
        // defaultsWhenMissing shows that start_at itself may be left out.
        QTest::newRow("detail without button flag") << "VideoPlayUrlDetail" << R"({"start_at": 10})";
        QTest::newRow("detail flag not bool") << "VideoPlayUrlDetail" << R"({"show_start_end_button": 1})";
        QTest::newRow("comment list element") << "VideoComment" << R"({"list": [3]})";
        QTest::newRow("history nowtime number") << "History" << R"({"nowtime": 59})";
        // 1e300 has no fractional part, so a check for fractions alone would let it through. The
        // decoder also needs a range check before it converts to an integer; -9.3e18 in the next
        // row lies just below the 64-bit minimum of about -9.22e18.
        QTest::newRow("integer past 64 bits") << "VodInfo" << R"({"vod_duration": 1e300})";
        QTest::newRow("negative past 64 bits") << "VideoPlayUrls" << R"({"vurl_id": -9.3e18})";
    }
    void wrongTypesFail() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // The record column picks the decoder. A name that matches no branch decodes nothing and
        // throws nothing, so a misspelt row fails at the check below instead of passing unnoticed.
        const auto decode = [&] {
            if (record == "VodInfo") VodInfo::fromJson(o);
            if (record == "VideoPlayUrls") VideoPlayUrls::fromJson(o);
            if (record == "VideoPlayList") VideoPlayList::fromJson(o);
            if (record == "VideoPlayUrlDetail") VideoPlayUrlDetail::fromJson(o);
            if (record == "VideoComment") VideoComment::fromJson(o);
            if (record == "History") History::fromJson(o);
        };
        QVERIFY_THROWS_EXCEPTION(DecodeError, decode());
    }

    void defaultsWhenMissing() {
        const VideoPlayList list = VideoPlayList::fromJson({});
        QCOMPARE(list.totalVodVurl, QStringLiteral("0"));
        QVERIFY(list.urls.isEmpty());
        // Comparing with a default-constructed list ties the fallbacks in fromJson to the member
        // defaults; changing one without the other breaks this.
        QCOMPARE(list, VideoPlayList{});
        // The flag is supplied because decoding throws without it. Leaving out start_at shows that
        // it falls back to 0 while end_at is still read.
        const VideoPlayUrlDetail detail = VideoPlayUrlDetail::fromJson(obj(R"({"show_start_end_button": true, "end_at": 1300})"));
        QCOMPARE(detail.startAt, 0);
        QCOMPARE(detail.endAt, 1300);
        QCOMPARE(VideoComment::fromJson({}), VideoComment{});
    }

    void recommendTypeId_data() {
        QTest::addColumn<QString>("json");
        // Since -1 stands for an empty optional, a row expecting a real id of -1 could not be told
        // apart from one with no value.
        QTest::addColumn<int>("tId"); // -1 for no value
        QTest::newRow("integer") << R"({"t_id": 2})" << 2;
        QTest::newRow("decimal text") << R"({"t_id": "3"})" << 3;
        // Text that is not a number leaves the id empty and does not throw, the same result as a
        // missing key.
        QTest::newRow("not a number") << R"({"t_id": "x"})" << -1;
        QTest::newRow("missing") << R"({})" << -1;
    }
    void recommendTypeId() {
        QFETCH(QString, json);
        QFETCH(int, tId);
        const RecommendVod r = RecommendVod::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(r.tId.value_or(-1), tId);
    }

    void storedVodInfoRoundTrips() {
        const VodInfo info = VodInfo::fromJson(obj(R"({"vod_id": "7", "vod_name": "名", "vod_duration": 45,
            "videoTag": ["a", "b"], "default_play_url": {"default_play_url": "u"}, "pre_video": "p",
            "uploader": {"username": "up", "vip": 3}, "t_id": "1"})"));
        QVERIFY(info.isMovie());
        // Decoded values are compared, not JSON text, so toJson may write a field in another shape
        // than the input, such as the nested play URL, as long as fromJson reads it back equal.
        QCOMPARE(VodInfo::fromJson(info.toJson()), info);
        // Equal records must hash equally, or lookups in hashed containers would miss them.
        QCOMPARE(qHash(VodInfo::fromJson(info.toJson())), qHash(info));
        // No title was given, so it prints as null. Only the start of the text is checked, which
        // leaves later fields free to change.
        QVERIFY(info.toString().startsWith(QStringLiteral("VodInfo(vodTitle: null, vodId: 7,")));
        const VideoPlayUrls episode = VideoPlayUrls::fromJson(obj(R"({"name": "第1集", "vurl_id": 11,
            "resources": [{"id": 1, "name": "720P", "url": "a"}]})"));
        QCOMPARE(VideoPlayUrls::fromJson(episode.toJson()), episode);
    }

    void skipTagDropsFractions() {
        // The fraction is cut, not rounded: 95.7 gives 95, where rounding would give 96.
        // toInteger() returns 0 for a number with a fraction, so the check also fails if 95.7 is
        // stored unchanged.
        QCOMPARE(SkipTag::fromSeconds(95.7, 0).toJson().value("opening").toInteger(), 95);
    }

    // The rows fix the masking by length: one character gains a star, two and five stay as they
    // are, four loses its last two, and seven has its fourth and fifth replaced. Length is counted
    // in UTF-16 units, so a single emoji follows the row for two and is not given a star.
    void formatUserName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one") << "a" << "a*";
        QTest::newRow("two") << "ab" << "ab";
        QTest::newRow("four") << "abcd" << "ab**";
        QTest::newRow("five") << "abcde" << "abcde";
        QTest::newRow("seven") << "abcdefg" << "abc**fg";
        // An emoji is two UTF-16 units.
        QTest::newRow("surrogates") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    void formatUserName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        VideoCommentUser user;
        user.username = name;
        QCOMPARE(user.formatUserName(), shown);
    }

    // Preferences are read leniently: values that would make other records throw resolve to true
    // or false here. A missing key gives true for both settings.
    void userConfigReading_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("autoSkip");
        QTest::addColumn<bool>("autoPlayNext");
        QTest::newRow("texts") << R"({"auto_skip_intro_outro": "0", "auto_play_next": "1"})" << false << true;
        // An integer other than 1 can read as false, whereas the 1.5 below is not an integer and
        // falls back to the default of true.
        QTest::newRow("integer 2") << R"({"auto_skip_intro_outro": 2})" << false << true;
        QTest::newRow("yes") << R"({"auto_skip_intro_outro": "yes"})" << false << true;
        QTest::newRow("fraction") << R"({"auto_skip_intro_outro": 1.5})" << true << true;
        QTest::newRow("booleans") << R"({"auto_skip_intro_outro": false, "auto_play_next": false})" << false << false;
        QTest::newRow("text true") << R"({"auto_skip_intro_outro": "true", "auto_play_next": null})" << true << true;
        QTest::newRow("list") << R"({"auto_play_next": []})" << true << true;
        // Both numbers are whole but do not fit in 64 bits, so they take the default of true and
        // are not read as integers the way 2 is.
        QTest::newRow("past 64 bits") << R"({"auto_skip_intro_outro": 1e300, "auto_play_next": -1e19})" << true << true;
    }
    void userConfigReading() {
        QFETCH(QString, json);
        QFETCH(bool, autoSkip);
        QFETCH(bool, autoPlayNext);
        const UserConfig c = UserConfig::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(c.autoSkip, autoSkip);
        QCOMPARE(c.autoPlayNext, autoPlayNext);
        // Run for each row, this requires toJson to write a form that fromJson reads back to the
        // same settings, whatever form the input had.
        QCOMPARE(UserConfig::fromJson(c.toJson()), c);
    }

    // The position is text holding seconds. Hours appear only from 3600 on: 3599 is 59 * 60 + 59
    // and shows as 59:59, and one second more switches to the three-part form.
    void nowTimeStr_data() {
        QTest::addColumn<QString>("nowtime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("59") << "59" << "00:59";
        QTest::newRow("3599") << "3599" << "59:59";
        QTest::newRow("3600") << "3600" << "01:00:00";
        QTest::newRow("empty") << "" << "<none>";
        QTest::newRow("text") << "abc" << "<none>";
        // This is valid floating-point text, but far too large for a time, so the result must be
        // empty and not an overflowed number.
        QTest::newRow("past any duration") << "1e300" << "<none>";
    }
    void nowTimeStr() {
        QFETCH(QString, nowtime);
        QFETCH(QString, shown);
        // The field is set directly, bypassing fromJson, so the formatter has to cope with any
        // text by itself.
        History h;
        h.nowtime = nowtime;
        QCOMPARE(h.nowTimeStr().value_or(QStringLiteral("<none>")), shown);
    }
};

// The class is declared in a .cpp file, so its moc output is included below, after the full
// declaration; the Q_OBJECT members are defined there.
VELMORO_TEST_MAIN(TestPlayerModels)
#include "tst_player_models.moc"
