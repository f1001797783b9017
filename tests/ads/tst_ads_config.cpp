// The ad records, the rotation and the ad configuration service: what the service sends in
// its loose forms, which ad comes next, per-user caps on disk, preloading and clicks.

#include "common/models/ad.h"
#include "common/models/vod_json.h"
#include "common/services/ad_config_service.h"
#include "common/services/storage_service.h"
#include "common/utils/play_ad_rotation_logic.h"
#include "player/fake_player.h"
#include "services/services_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmoro;

namespace {
// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error, so a typo in a test's JSON shows up as missing fields.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// An empty url leaves vodUrl unset while the media type stays video. rotationPreloadTargets() uses
// video(1, {}) to get a video ad that has nothing to open. A cap of nullopt means the ad may be
// shown without limit.
PlayAd video(int id, const QString& url, std::optional<int> cap = std::nullopt) {
    PlayAd a;
    a.id = id;
    a.adMediaType = AdMediaType::video;
    if (!url.isEmpty()) a.vodUrl = url;
    a.countDownTime = 5;
    a.showNum = cap;
    return a;
}

// Unlike video(), this sets adUrl even when url is empty, so the optional holds a value in each ad
// built here.
PlayAd image(int id, const QString& url, std::optional<int> cap = std::nullopt) {
    PlayAd a;
    a.id = id;
    a.adMediaType = AdMediaType::image;
    a.adUrl = url;
    a.countDownTime = 5;
    a.showNum = cap;
    return a;
}

// The media type is left at PlayAd's default, which the rotation tests count on to be none: such
// an ad is neither picked nor preloaded.
PlayAd noMedia(int id) {
    PlayAd a;
    a.id = id;
    a.countDownTime = 5;
    return a;
}

// The text is wrapped as {"d":...} and the value taken out again, so data can be any JSON value
// and not just the object or array QJsonDocument is sure to accept at the top level. Broken text
// gives an undefined value, still with code 200.
ApiResult answer(const char* data) {
    ApiResult r;
    r.code = 200;
    r.data = QJsonDocument::fromJson(QByteArray("{\"d\":") + data + "}").object().value(QLatin1String("d"));
    return r;
}
} // namespace

// Each test builds its own service with makeService() after setting the answers it needs. The
// fakes inside that service write what they are asked to do into the lists below, and the test
// then compares those lists.
class TestAdsConfig : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts up before each test function and data row, giving s1.ini, s2.ini and so on, so show
    // counts saved by one run are not read by the next.
    int m_serial = 0;
    // Read anew at each call of currentUserId, so a test can change the user while a service is
    // alive. Empty means signed out.
    QString m_user;
    // Repeats are kept, so that count() can tell an image preloaded twice from one preloaded once.
    QStringList m_preloadedImages;
    // Not owned: makePlayer hands the unique_ptr on, so an entry is valid only as long as its new
    // owner keeps the player.
    QList<test::FakePlayer*> m_players;
    QStringList m_opened;  // web links
    QStringList m_clicks;  // "id|openType|label"
    // A bare word for a page, or "vod:id:name:entrance" for a video.
    QStringList m_navigated;
    // Read when a fetch runs, not when the service is made, so a change takes effect at the next
    // load or reload.
    QByteArray m_playAds = "{}";
    QByteArray m_activityAds = "{}";

    // A service over fakes, loaded from the configured answers.
    std::unique_ptr<AdConfigService> makeService(bool load = true) {
        auto s = std::make_unique<AdConfigService>(nullptr);
        AdConfigService::Environment env;
        // QCoro tasks start at once, and this body never suspends, so it has finished reading
        // m_playAds through the captured pointer by the time the call returns.
        env.fetchPlayAds = [this]() -> QCoro::Task<ApiResult> { co_return answer(m_playAds.constData()); };
        env.fetchActivityAds = [this]() -> QCoro::Task<ApiResult> { co_return answer(m_activityAds.constData()); };
        env.fetchBarsAd = []() -> QCoro::Task<ApiResult> { co_return answer("{\"ad_info\":{\"ad_pic\":\"https://x/bar.png\",\"web_url\":\"https://x/bar\"}}"); };
        // Three side ads, one more than the page shows, so that activityClickAndSurfaces() can
        // tell the full list from the shortened model. None of them has a web link.
        env.fetchSideAds = []() -> QCoro::Task<ApiResult> {
            co_return answer("{\"videoSideData\":[{\"id\":1,\"play_ad_url\":\"https://x/1.png\"},{\"id\":2},{\"id\":3}]}");
        };
        env.makePlayer = [this] {
            auto p = std::make_unique<test::FakePlayer>();
            // The raw pointer has to be noted before the return, which gives ownership away.
            m_players << p.get();
            return p;
        };
        env.preloadImage = [this](const QString& url) { m_preloadedImages << url; };
        env.openWeb = [this](const QString& url) {
            // The link is noted before the check, so m_opened also holds links for which this fake
            // returns false.
            m_opened << url;
            return url.startsWith(QLatin1String("http"));
        };
        env.currentUserId = [this] { return m_user; };
        env.trackClick = [this](const QString& id, const QString& type, const QString& label) {
            m_clicks << id + QLatin1Char('|') + type + QLatin1Char('|') + label;
        };
        // The environment has to be set before init(), because the load in init() calls these
        // fetchers.
        s->setEnvironment(std::move(env));
        // Designated initializers must follow the order in which the struct declares its members,
        // so a handler added here has to go in its declared place.
        s->setNavigation({
            .openVideo = [this](const QVariantMap& a) {
                // A key missing from the map becomes empty text and its colon stays: a video 77
                // without a name gives "vod:77::" and then the entrance.
                m_navigated << QStringLiteral("vod:") + a.value(QStringLiteral("id")).toString() + QLatin1Char(':') +
                                   a.value(QStringLiteral("name")).toString() + QLatin1Char(':') +
                                   a.value(QStringLiteral("entrance")).toString();
            },
            .openHistory = [this] { m_navigated << QStringLiteral("history"); },
            .openInvite = [this] { m_navigated << QStringLiteral("invite"); },
            .openAbout = [this] { m_navigated << QStringLiteral("about"); },
        });
        // Waits for the load to end, so the caller can check lists, counts and players straight
        // away.
        if (load) test::await(s->init());
        return s;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. No service is made here,
    // since tests first have to set m_playAds, m_activityAds or the stored counts.
    void init() {
        Registry::clear();
        test::putStorage(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_serial)));
        m_user = QStringLiteral("u1");
        m_preloadedImages.clear();
        m_players.clear();
        m_opened.clear();
        m_clicks.clear();
        m_navigated.clear();
        m_playAds = "{}";
        m_activityAds = "{}";
    }
    // Runs after a failed test too, because a failing QCOMPARE only returns from the test
    // function. Services held in the test's local variables are gone by then.
    void cleanup() { Registry::clear(); }

    // ---- records ----

    void playAdMediaAndUrls_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("vodUrl");
        QTest::addColumn<QString>("adUrl");
        // play_ad_type decides only when both addresses are usable. Here 2 picks the image, and
        // the video address is still kept in the record.
        QTest::newRow("both addresses, type 2: image")
            << QByteArray("{\"vod_url\":\"https://a/v.mp4\",\"play_ad_url\":\"https://a/i.jpg\",\"play_ad_type\":2}")
            << int(AdMediaType::image) << "https://a/v.mp4" << "https://a/i.jpg";
        QTest::newRow("both addresses, type 1 as text: video")
            << QByteArray("{\"vod_url\":\"https://a/v.mp4\",\"play_ad_url\":\"https://a/i.jpg\",\"play_ad_type\":\"1\"}")
            << int(AdMediaType::video) << "https://a/v.mp4" << "https://a/i.jpg";
        // Type 2 asks for an image, but with no image address the video is all there is, so the
        // address overrules the type.
        QTest::newRow("only a video, whatever the type says")
            << QByteArray("{\"vod_url\":\"https://a/v.mp4\",\"play_ad_type\":2}") << int(AdMediaType::video)
            << "https://a/v.mp4" << "";
        QTest::newRow("scheme-relative video gets https")
            << QByteArray("{\"vod_url\":\"//h:1/v.mp4\"}") << int(AdMediaType::video) << "https://h:1/v.mp4" << "";
        // An address with a scheme that is not accepted is dropped altogether, so vodUrl is empty
        // and the remaining image address makes this an image ad.
        QTest::newRow("ftp video is no video") << QByteArray("{\"vod_url\":\"ftp://h/v.mp4\",\"play_ad_url\":\"https://a/i.jpg\"}")
                                               << int(AdMediaType::image) << "" << "https://a/i.jpg";
        QTest::newRow("no addresses") << QByteArray("{\"play_ad_type\":1}") << int(AdMediaType::none) << "" << "";
    }
    void playAdMediaAndUrls() {
        QFETCH(QByteArray, json);
        QFETCH(int, media);
        QFETCH(QString, vodUrl);
        QFETCH(QString, adUrl);
        const PlayAd ad = PlayAd::fromJson(obj(json.constData()));
        QCOMPARE(int(ad.adMediaType), media);
        // An unset address is compared as empty text, which is why the rows write "" where no
        // address is expected.
        QCOMPARE(ad.vodUrl.value_or(QString()), vodUrl);
        QCOMPARE(ad.adUrl.value_or(QString()), adUrl);
    }

    void playAdJumpType_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("jump");
        // The order of choice is a known play_ad_show, then a zt_id above 0, then a non-empty web
        // link. 99 is not a known number and zt_id 0 is no video, so the link decides.
        QTest::newRow("unknown number, web link: web")
            << QByteArray("{\"play_ad_show\":99,\"zt_id\":0,\"play_ad_web\":\"https://w\"}") << int(JumpType::web);
        // With both a video and a link present, the video wins.
        QTest::newRow("no number, video 5: vod") << QByteArray("{\"zt_id\":5,\"play_ad_web\":\"https://w\"}") << int(JumpType::vod);
        // A known number, even as text, beats the video id: 3 gives history although zt_id is 5.
        QTest::newRow("history as text") << QByteArray("{\"play_ad_show\":\"3\",\"zt_id\":5}") << int(JumpType::history);
        QTest::newRow("nothing at all") << QByteArray("{\"play_ad_web\":\"\"}") << int(JumpType::none);
        QTest::newRow("about") << QByteArray("{\"play_ad_show\":5}") << int(JumpType::about);
    }
    void playAdJumpType() {
        QFETCH(QByteArray, json);
        QFETCH(int, jump);
        QCOMPARE(int(PlayAd::fromJson(obj(json.constData())).jumpType), jump);
    }

    void playAdRoundTripAndText() {
        // The id comes as text and the interval as 0, so the record differs from what was sent: id
        // is the number 7 and showOneBegin is unset.
        const PlayAd ad = PlayAd::fromJson(obj("{\"id\":\"7\",\"vod_url\":\"https://a/v.mp4\",\"count_down_time\":6,"
                                               "\"play_ad_show\":1,\"play_ad_web\":\"https://w\",\"show_one_begin\":0,\"show_num\":2}"));
        QCOMPARE(PlayAd::fromJson(ad.toJson()), ad);
        // An unset interval is written as null and not left out; value() on a missing key would
        // give Undefined, which does not equal null.
        QCOMPARE(ad.toJson().value(QLatin1String("show_one_begin")), QJsonValue(QJsonValue::Null));
        // The whole text is compared, so a new or reordered field changes this expectation. Unset
        // optionals print as null, while the missing zt_id prints as 0.
        QCOMPARE(ad.toString(),
                 QStringLiteral("PlayAd(id: 7, adMediaType: AdMediaType.video, vodUrl: https://a/v.mp4, adUrl: null, "
                                "countDownTime: 6, jumpType: JumpType.web, ztId: 0, webUrl: https://w, showOneBegin: null, "
                                "showNum: 2)"));
    }

    // Below zero is as invalid as 0: an in-player ad without a countdown would have no end but
    // the viewer, a timed ad without an interval would come on every tick.
    void belowZeroIsInvalid_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("preRolls");
        QTest::addColumn<int>("resumes");
        QTest::addColumn<int>("timed");
        QTest::addColumn<int>("popupCountDown");
        QTest::addColumn<int>("interval"); // 0: none
        // Ads 1 and 2 are dropped, the second with its countdown as text. Of the two cards only ad
        // 4 is left, with interval 60. Pop-up 5 stays with its countdown raised from -3 to 0. That
        // gives 0, 0, 1, 0, 60.
        QTest::newRow("countdown below zero")
            << QByteArray("{\"play\":{\"id\":1,\"play_ad_url\":\"https://a/1.jpg\",\"count_down_time\":-1},"
                          "\"stop\":[{\"id\":2,\"play_ad_url\":\"https://a/2.jpg\",\"count_down_time\":\"-30\"}],"
                          "\"card\":[{\"id\":3,\"vod_url\":\"https://a/3.mp4\",\"count_down_time\":-5},"
                          "{\"id\":4,\"vod_url\":\"https://a/4.mp4\",\"count_down_time\":5,\"show_one_begin\":60}],"
                          "\"vodDetailPopData\":[{\"id\":5,\"play_ad_url\":\"https://a/5.jpg\",\"count_down_time\":-3}]}")
            << 0 << 0 << 1 << 0 << 60;
        // A bad interval does not drop the ad, unlike a bad countdown: card 4 stays and its
        // interval becomes unset. The pop-up's valid countdown of 4 passes through unchanged.
        QTest::newRow("interval below zero")
            << QByteArray("{\"card\":{\"id\":4,\"vod_url\":\"https://a/4.mp4\",\"count_down_time\":5,\"show_one_begin\":-120},"
                          "\"vodDetailPopData\":[{\"id\":5,\"play_ad_url\":\"https://a/5.jpg\",\"count_down_time\":4}]}")
            << 0 << 0 << 1 << 4 << 0;
        QTest::newRow("interval below zero as text")
            << QByteArray("{\"card\":{\"id\":4,\"vod_url\":\"https://a/4.mp4\",\"count_down_time\":5,\"show_one_begin\":\"-1\"},"
                          "\"vodDetailPopData\":[{\"id\":5,\"play_ad_url\":\"https://a/5.jpg\",\"count_down_time\":0}]}")
            << 0 << 0 << 1 << 0 << 0;
    }
    void belowZeroIsInvalid() {
        QFETCH(QByteArray, json);
        QFETCH(int, preRolls);
        QFETCH(int, resumes);
        QFETCH(int, timed);
        QFETCH(int, popupCountDown);
        QFETCH(int, interval);
        const PlayAdConfig c = PlayAdConfig::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(c.preRollAd.size(), preRolls);
        QCOMPARE(c.resumeAd.size(), resumes);
        QCOMPARE(c.timesAd.size(), timed);
        // value(0) gives a default ad for an empty list where [0] would be out of range. A 0 in
        // the interval column stands for nullopt.
        QCOMPARE(c.timesAd.value(0).showOneBegin, interval ? std::optional<int>(interval) : std::nullopt);
        QCOMPARE(c.popupAd.size(), 1); // pop-ups have a close button: they stay, without countdown
        QCOMPARE(c.popupAd[0].countDownTime, popupCountDown);
        // Reading back what was written must change nothing, so the cleaned-up values have to pass
        // the same checks a second time.
        QCOMPARE(PlayAdConfig::fromJson(c.toJson()), c);
    }

    void playAdConfigLists() {
        const PlayAdConfig c = PlayAdConfig::fromJson(obj(
            "{\"vodDetailPopData\":[{\"id\":1,\"play_ad_url\":\"https://a/1.jpg\",\"count_down_time\":0}],"
            "\"play\":{\"id\":2,\"vod_url\":\"https://a/2.mp4\",\"count_down_time\":5},"
            "\"stop\":\"nonsense\","
            "\"card\":[{\"id\":3,\"vod_url\":\"https://a/3.mp4\",\"count_down_time\":0},7,"
            "{\"id\":4,\"vod_url\":\"https://a/4.mp4\",\"count_down_time\":\"6\",\"show_one_begin\":\"120\"}]}"));
        QCOMPARE(c.popupAd.size(), 1); // a pop-up without countdown stays
        QCOMPARE(c.popupAd[0].countDownTime, 0);
        QCOMPARE(c.preRollAd.size(), 1); // a single object is a one-element list
        QCOMPARE(c.preRollAd[0].id, 2);
        // Text in place of a list counts as an empty list and raises no error.
        QVERIFY(c.resumeAd.isEmpty());
        QCOMPARE(c.timesAd.size(), 1); // no countdown and no object: dropped
        // Ad 4 was third in the input and is now first, because ad 3 and the 7 before it were
        // dropped. Its interval came as the text "120".
        QCOMPARE(c.timesAd[0].showOneBegin, std::optional<int>(120));
        QCOMPARE(PlayAdConfig::fromJson(c.toJson()), c);
        // Pop-ups are stricter than the cards: an entry that is no object throws here, while the 7
        // among the cards was skipped.
        QVERIFY_THROWS_EXCEPTION(DecodeError, PlayAdConfig::fromJson(obj("{\"vodDetailPopData\":[3]}")));
    }

    void activityAdJumpAndText() {
        const ActivityAdConfig c = ActivityAdConfig::fromJson(obj(
            "{\"ad_status\":\"1\",\"list\":[{\"id\":1,\"activity_name\":\"\",\"ad_duration\":\"8\",\"jump_type\":0,\"vod_id\":\"9\"},"
            "{\"id\":2,\"jump_type\":7,\"web_url\":\"https://w\"},{\"id\":3,\"jump_type\":4,\"show_num\":2}]}"));
        QCOMPARE(c.status, 1);
        QCOMPARE(c.list.size(), 3);
        // jump_type 0 names no target, so the vod_id "9" decides.
        QCOMPARE(c.list[0].jumpType, JumpType::vod);
        QCOMPARE(c.list[0].activityName, std::nullopt); // empty text is none
        QCOMPARE(c.list[0].countDownTime, 8);
        // 7 is not a known type either, and with no video id the web link decides.
        QCOMPARE(c.list[1].jumpType, JumpType::web);
        QCOMPARE(c.list[2].jumpType, JumpType::invite);
        // Written as a name, though the service sends a number: 4 goes in and "invite" comes out.
        QCOMPARE(c.list[2].toJson().value(QLatin1String("jump_type")).toString(), QStringLiteral("invite"));
        QVERIFY(c.list[0].toString().contains(QStringLiteral("countDownTime: 8")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, ActivityAdConfig::fromJson(obj("{\"list\":[1]}")));
    }

    void strictBarAndSideAds() {
        // The bar ad takes its id as text only: "401" is read and the number 401 throws, where
        // PlayAd accepts an id as text.
        const ADInfo info = ADInfo::fromJson(obj("{\"ad_pic\":\"https://p\",\"type\":1,\"id\":\"401\"}"));
        QCOMPARE(info.adPicText(), QStringLiteral("https://p"));
        QCOMPARE(ADInfo::fromJson(info.toJson()), info);
        // Three fields were given but 15 keys come out, so unset fields are written as well.
        QCOMPARE(info.toJson().keys().size(), 15);
        QVERIFY_THROWS_EXCEPTION(DecodeError, ADInfo::fromJson(obj("{\"id\":401}")));
        const VideoSideData side = VideoSideData::fromJson(obj("{\"id\":5,\"play_ad_title\":\"t\",\"extra\":null}"));
        QCOMPARE(VideoSideData::fromJson(side.toJson()), side);
        QVERIFY(side.toString().startsWith(QStringLiteral("VideoSideData(id: 5,playAdType: null,")));
        // The reverse of the bar ad: here the id has to be a number, and "5" as text throws.
        QVERIFY_THROWS_EXCEPTION(DecodeError, VideoSideData::fromJson(obj("{\"id\":\"5\"}")));
    }

    // ---- rotation ----

    void rotationPicks_data() {
        // This column holds ids and the next one holds list positions: id 1 sits at index 0, so
        // capping 1 rules out index 0.
        QTest::addColumn<QList<int>>("capped"); // ids not eligible
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all eligible: A, B, C, A") << QList<int>{} << QList<int>{0, 1, 2, 0, 1};
        // Index 0 is passed over at the start, giving 1 and then 2. The search then wraps round,
        // passes over 0 again and gives 1, then 2.
        QTest::newRow("A capped: B, C, B, C") << QList<int>{1} << QList<int>{1, 2, 1, 2};
        // The ad shown last may come again when nothing else qualifies, so a single eligible ad
        // never leaves the slot empty.
        QTest::newRow("only C: C again and again") << QList<int>{1, 2} << QList<int>{2, 2, 2};
    }
    void rotationPicks() {
        QFETCH(QList<int>, capped);
        QFETCH(QList<int>, expected);
        const QList<PlayAd> ads{video(1, QStringLiteral("https://a")), image(2, QStringLiteral("https://b")),
                                video(3, QStringLiteral("https://c"))};
        const auto eligible = [&](const PlayAd& a) { return !capped.contains(a.id); };
        // Unset means nothing has been shown yet, and the search starts at index 0.
        std::optional<int> last;
        QList<int> picks;
        for (int i = 0; i < expected.size(); ++i) {
            const auto r = PlayAdRotationLogic::pickNextAd(eligible, last, ads);
            QVERIFY(r);
            QCOMPARE(r->ad, ads.at(r->index));
            picks << r->index;
            // pickNextAd() is handed the last position each time, so the caller has to carry it
            // forward or the same ad would be picked again.
            last = r->index;
        }
        QCOMPARE(picks, expected);
    }

    void rotationPreloadTargets() {
        const QList<PlayAd> ads{video(1, QStringLiteral("https://a")), image(2, QStringLiteral("https://b")),
                                video(3, QStringLiteral("https://c"))};
        const auto all = [](const PlayAd&) { return true; };
        const auto noA = [](const PlayAd& a) { return a.id != 1; };
        // The first eligible ad is a video, so its address is the only target and image B is left
        // out.
        QCOMPARE(PlayAdRotationLogic::resolveInitialPreloadTargets(ads, all),
                 (InitialPreloadTargets{std::nullopt, QStringLiteral("https://a")}));
        // With A ruled out the first ad is image B. Its picture is a target together with the next
        // video, C, so two addresses come back.
        QCOMPARE(PlayAdRotationLogic::resolveInitialPreloadTargets(ads, noA),
                 (InitialPreloadTargets{QStringLiteral("https://b"), QStringLiteral("https://c")}));
        // Only media none: nothing at all.
        QCOMPARE(PlayAdRotationLogic::pickNextAd(all, std::nullopt, {noMedia(1)}), std::nullopt);
        QCOMPARE(PlayAdRotationLogic::resolveInitialPreloadTargets({noMedia(1)}, all), InitialPreloadTargets{});
        // A first eligible video without address: no targets, though later videos have one.
        QCOMPARE(PlayAdRotationLogic::resolveInitialPreloadTargets({video(1, {}), video(2, QStringLiteral("https://z"))}, all),
                 InitialPreloadTargets{});
        // After index 2 where only index 2 qualifies: that same address, checked last.
        const QList<PlayAd> one{video(1, QStringLiteral("https://a")), image(2, QStringLiteral("https://b")),
                                video(3, QStringLiteral("https://c"))};
        const auto onlyC = [](const PlayAd& a) { return a.id == 3; };
        QCOMPARE(PlayAdRotationLogic::nextVideoPreloadUrlAfterLastIndex(onlyC, 2, one), QStringLiteral("https://c"));
        // From index 0 the search goes on to 1, an image, passes over it and finds the video at 2.
        QCOMPARE(PlayAdRotationLogic::nextVideoPreloadUrlAfterLastIndex(all, 0, one), QStringLiteral("https://c"));
        // -1 stands for nothing shown yet: the search starts at 0, passes over video A and stops
        // at image B.
        QCOMPARE(PlayAdRotationLogic::nextImagePreloadUrlAfterLastIndex(all, -1, one), QStringLiteral("https://b"));
        QCOMPARE(PlayAdRotationLogic::nextVideoPreloadUrlAfterLastIndex(all, -1, {}), std::nullopt);
    }

    // ---- the service ----

    void capsPerUser() {
        auto s = makeService();
        QVERIFY(s->shouldShowAd(9, 2));
        s->recordAdShown(9);
        s->recordAdShown(9);
        // The cap is reached when the count equals it: two showings against a cap of 2 block the
        // third.
        QVERIFY(!s->shouldShowAd(9, 2));
        QVERIFY(s->shouldShowAd(9, std::nullopt)); // no cap
        QVERIFY(s->shouldShowAd(0, 1));            // no id
        // Counts belong to the user signed in at the moment of the call, so u2 starts from nothing
        // without a reload.
        m_user = QStringLiteral("u2");
        QVERIFY(s->shouldShowAd(9, 2));
        // Signed out: never capped, never counted.
        m_user.clear();
        s->recordAdShown(9);
        QVERIFY(s->shouldShowAd(9, 1));
        // Only u1 has an entry: asking on behalf of u2 adds none, and neither does recording while
        // signed out.
        QCOMPARE(s->adShowCounts().size(), 1);
        // The counts outlive the service: a lifetime cap on this machine.
        auto again = makeService();
        // The second service loaded while nobody was signed in, so the stored counts are read
        // whatever the user. getAdShowCount() takes the user as an argument, but shouldShowAd()
        // asks for the current one, hence the sign-in before the checks.
        m_user = QStringLiteral("u1");
        QCOMPARE(again->getAdShowCount(QStringLiteral("u1"), 9), 2);
        QVERIFY(!again->shouldShowAd(9, 2));
    }

    void storedCounts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count9");
        QTest::addColumn<int>("count8");
        QTest::addColumn<bool>("failureLogged");
        // Unreadable text counts as no showings, and the service still loads. This is the only row
        // in which the failure is logged.
        QTest::newRow("not JSON") << "{oops" << 0 << 0 << true;
        QTest::newRow("counts as numbers and text") << "{\"u1\":{\"9\":2,\"8\":\"3\"}}" << 2 << 3 << false;
        // One bad entry does not spoil the rest: the negative count, the text count, the key "x"
        // and the user whose value is no map are each skipped without a log line.
        QTest::newRow("negative and unreadable entries skipped")
            << "{\"u1\":{\"9\":-1,\"8\":\"x\",\"x\":4},\"u2\":5}" << 0 << 0 << false;
    }
    void storedCounts() {
        QFETCH(QString, stored);
        QFETCH(int, count9);
        QFETCH(int, count8);
        QFETCH(bool, failureLogged);
        // Has to be stored before makeService(), since the counts are read during the load.
        test::await(StorageService::to().setString(QString::fromLatin1(StorageKeys::adShowCounts), stored));
        // Started before the service is made, so that messages from its load are caught.
        test::LogCapture log;
        auto s = makeService();
        QCOMPARE(s->getAdShowCount(QStringLiteral("u1"), 9), count9);
        QCOMPARE(s->getAdShowCount(QStringLiteral("u1"), 8), count8);
        QCOMPARE(test::LogCapture::contains(QStringLiteral("廣告展示次數載入失敗: ")), failureLogged);
    }

    void pickAdvancesAndRestartsOnLoad() {
        m_playAds = "{\"play\":[{\"id\":1,\"vod_url\":\"https://a/1.mp4\",\"count_down_time\":5},"
                    "{\"id\":2,\"play_ad_url\":\"https://a/2.jpg\",\"count_down_time\":5}]}";
        auto s = makeService();
        // Neither ad has a show_num, so both are eligible and the picks follow the order of the
        // list.
        QCOMPARE(s->pickNextAd(PlayAdType::preRoll)->id, 1);
        QCOMPARE(s->pickNextAd(PlayAdType::preRoll)->id, 2);
        QCOMPARE(s->pickNextAd(PlayAdType::popup), std::nullopt);
        test::await(s->reloadConfig());
        QCOMPARE(s->pickNextAd(PlayAdType::preRoll)->id, 1);
    }

    // The three ad players exist after the load; each opens its first video once, paused.
    void preloadsEachVideoOnce() {
        // Two addresses are shared on purpose: p.jpg is both a pop-up and an activity picture, and
        // 2.mp4 is both the pre-roll and the resume video. The first pre-roll is an image, so the
        // player has to find its video further down the list.
        m_playAds = "{\"vodDetailPopData\":[{\"id\":5,\"play_ad_url\":\"https://a/p.jpg\"},{\"id\":6,\"vod_url\":\"https://a/pv.mp4\"}],"
                    "\"play\":[{\"id\":1,\"play_ad_url\":\"https://a/1.jpg\",\"count_down_time\":5},"
                    "{\"id\":2,\"vod_url\":\"https://a/2.mp4\",\"count_down_time\":5}],"
                    "\"stop\":{\"id\":3,\"vod_url\":\"https://a/2.mp4\",\"count_down_time\":5}}";
        m_activityAds = "{\"list\":[{\"id\":7,\"activity_pic\":\"https://a/p.jpg\"},{\"id\":8,\"activity_pic\":\"https://a/q.jpg\"}]}";
        auto s = makeService();
        // Lets the event loop run once, so that opens still queued after the load have happened
        // before they are counted.
        QTest::qWait(0);
        QCOMPARE(m_players.size(), 3);
        // The cast holds because makePlayer creates nothing but FakePlayer.
        test::FakePlayer* preRoll = static_cast<test::FakePlayer*>(s->getAdPlayer(PlayAdType::preRoll));
        QCOMPARE(preRoll->opens.size(), 1);
        QCOMPARE(preRoll->opens[0].url, QStringLiteral("https://a/2.mp4"));
        QVERIFY(!preRoll->opens[0].play);
        QVERIFY(s->isPlayAdVodUrlPreloaded(PlayAdType::preRoll, QStringLiteral("https://a/2.mp4")));
        // Pop-ups have no player of their own and share the pre-roll's, which is why four ad types
        // need only three players.
        QCOMPARE(s->getAdPlayer(PlayAdType::popup), preRoll);
        // A page opening a video asks again: nothing is opened twice.
        test::await(s->preloadPlayAdVideos());
        // Gives a second open the chance to arrive; without this wait the count below could be
        // taken too early to notice it.
        QTest::qWait(0);
        QCOMPARE(preRoll->opens.size(), 1);
        // The once-only rule is per player: the resume player opens 2.mp4 itself although the
        // pre-roll player already has it open.
        QCOMPARE(static_cast<test::FakePlayer*>(s->getAdPlayer(PlayAdType::resume))->opens.size(), 1);
        // Pop-up and activity pictures once each, video pop-ups not at all.
        QCOMPARE(m_preloadedImages.count(QStringLiteral("https://a/p.jpg")), 1 + 0);
        QVERIFY(m_preloadedImages.contains(QStringLiteral("https://a/q.jpg")));
        QVERIFY(m_preloadedImages.contains(QStringLiteral("https://a/1.jpg"))); // the pre-roll's first image
    }

    void completionAndErrorsBecomeEvents() {
        auto s = makeService();
        QList<PlayAdType> events;
        // Only the type is kept, as the test is about which reports become events and in what
        // order.
        connect(s.get(), &AdConfigService::adPlaybackEventChanged, this, [&](AdPlaybackEvent e) { events << e.type; });
        auto* times = static_cast<test::FakePlayer*>(s->getAdPlayer(PlayAdType::times));
        times->reportCompleted(true);
        times->reportCompleted(false);
        static_cast<test::FakePlayer*>(s->getAdPlayer(PlayAdType::resume))->reportError(QStringLiteral("x"));
        // Three reports give two events: completed with false is passed over, and an error ends an
        // ad just as completion does.
        QCOMPARE(events, (QList<PlayAdType>{PlayAdType::times, PlayAdType::resume}));
    }

    void clicks_data() {
        QTest::addColumn<QByteArray>("ad");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QStringList>("navigated");
        QTest::addColumn<QStringList>("opened");
        // The middle part of the click text is the jump type as a number: 1 web, 2 vod, 3 history,
        // 4 invite and 0 none.
        QTest::newRow("web") << QByteArray("{\"id\":4,\"play_ad_show\":1,\"play_ad_web\":\"https://w/4\"}")
                             << "4|1|播放详情页/弹窗广告" << QStringList{} << QStringList{"https://w/4"};
        // Without play_ad_show the zt_id 77 makes this a video jump. A pop-up ad passes no name,
        // hence the two colons in a row.
        QTest::newRow("vod") << QByteArray("{\"id\":5,\"zt_id\":77}") << "5|2|播放详情页/弹窗广告"
                             << QStringList{"vod:77::播放页弹窗广告"} << QStringList{};
        QTest::newRow("history") << QByteArray("{\"id\":6,\"play_ad_show\":3}") << "6|3|播放详情页/弹窗广告"
                                 << QStringList{"history"} << QStringList{};
        QTest::newRow("invite") << QByteArray("{\"id\":7,\"play_ad_show\":4}") << "7|4|播放详情页/弹窗广告"
                                << QStringList{"invite"} << QStringList{};
        // A click on an ad that leads nowhere is still tracked, with type 0, but nothing is
        // opened.
        QTest::newRow("none") << QByteArray("{\"id\":8}") << "8|0|播放详情页/弹窗广告" << QStringList{} << QStringList{};
    }
    void clicks() {
        QFETCH(QByteArray, ad);
        QFETCH(QString, click);
        QFETCH(QStringList, navigated);
        QFETCH(QStringList, opened);
        auto s = makeService();
        s->onClickPlayAd(PlayAd::fromJson(obj(ad.constData())), PlayAdType::popup);
        QCOMPARE(m_clicks, QStringList{click});
        QCOMPARE(m_navigated, navigated);
        QCOMPARE(m_opened, opened);
    }

    void activityClickAndSurfaces() {
        auto s = makeService();
        // Without a jump_type the vod_id makes this a video jump. The activity name goes along to
        // the navigation, where a pop-up's place stays empty.
        ActivityAd ad = ActivityAd::fromJson(obj("{\"id\":3,\"activity_name\":\"热播\",\"vod_id\":12}"));
        s->onClickActivityAd(ad);
        QCOMPARE(m_clicks, QStringList{QStringLiteral("3|2|APP启动/插屏广告")});
        QCOMPARE(m_navigated, QStringList{QStringLiteral("vod:12:热播:首页活动广告")});
        // Bar and side ads: no event, the link only; the page shows two side ads at most.
        s->onClickAdBarsPlayAdInfo();
        s->onClickVideoSideAdAt(0);
        // The side ad at 0 has no web link, so the bar's link is the only one opened.
        QCOMPARE(m_opened, QStringList{QStringLiteral("https://x/bar")});
        QCOMPARE(s->videoSideAds().size(), 3);
        // The property holds the shortened model for the page, while videoSideAds() just above
        // still gives all three.
        QCOMPARE(s->property("sideAds").value<GadgetListModelBase*>()->count(), 2);
        // Still the one click from the activity ad: the bar and the side ad added none.
        QCOMPARE(m_clicks.size(), 1);
    }

    // A failed answer keeps what was there.
    void failedFetchKeepsValues() {
        m_playAds = "{\"play\":{\"id\":2,\"vod_url\":\"https://a/2.mp4\",\"count_down_time\":5}}";
        auto s = makeService();
        QCOMPARE(s->playAds().preRollAd.size(), 1);
        // Each answer fails in its own way: the play ads as a failed request, the others with code
        // 200 but data that does not decode, such as a number in place of an object or a numeric
        // id for the bar.
        AdConfigService::Environment env;
        env.fetchPlayAds = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("请求失败")); };
        env.fetchActivityAds = []() -> QCoro::Task<ApiResult> { co_return answer("{\"list\":[5]}"); };
        env.fetchBarsAd = []() -> QCoro::Task<ApiResult> { co_return answer("{\"ad_info\":{\"id\":1}}"); };
        env.fetchSideAds = []() -> QCoro::Task<ApiResult> { co_return answer("{\"videoSideData\":[1]}"); };
        env.makePlayer = [] { return std::make_unique<test::FakePlayer>(); };
        env.preloadImage = [](const QString&) {};
        // No openWeb or trackClick is set, since nothing is clicked after this point.
        env.currentUserId = [] { return QString(); };
        s->setEnvironment(std::move(env));
        // Starts after the first load, so the message checked below has to come from the reload.
        test::LogCapture log;
        test::await(s->reloadConfig());
        QCOMPARE(s->playAds().preRollAd.size(), 1);
        // Together with the side ads below, this shows the first load's values surviving: a new
        // answer replaces the old one only once it has been decoded in full.
        QCOMPARE(s->barsAdInfo().adPicText(), QStringLiteral("https://x/bar.png"));
        QCOMPARE(s->videoSideAds().size(), 3);
        QVERIFY(test::LogCapture::contains(QStringLiteral("首页活动广告解析失败: ")));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the .moc include below has to bring in its
// generated meta-object code; without it the test would not link.
VELMORO_TEST_MAIN(TestAdsConfig)
#include "tst_ads_config.moc"
