// The in-player ads against fake engines: pre-roll, resume and timed ads, their end, an
// episode switch in the middle of one, and the pop-up pictures of the page and of the start.

#include "common/services/ad_config_service.h"
#include "common/services/localization_service.h"
#include "common/widgets/ad_countdown.h"
#include "pages/player_core/ad_player_core.h"
#include "pages/root/root_ads_helper.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/short_player/short_player_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "player/fake_player.h"
#include "services/services_fixture.h"
#include "support/ad_service_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
// Parses a bare JSON fragment by wrapping it as the value of "d" and taking that value out again,
// so an object and an array go through the same path. With "{}" the data is an empty object, which
// the service reads as a config without ads.
ApiResult answer(const QByteArray& data) {
    ApiResult r;
    r.code = 200;
    r.data = QJsonDocument::fromJson("{\"d\":" + data + "}").object().value(QLatin1String("d"));
    return r;
}

// Both parameters are taken by value because the coroutine frame keeps its own copies; a reference
// could outlive the temporary that a request lambda passes in. Without data the answer carries a
// JSON null, which is enough for the failing requests below.
QCoro::Task<ApiResult> served(int code, QJsonValue data = {}) {
    ApiResult r;
    r.code = code;
    r.data = data;
    co_return r;
}

QByteArray ad(int id, const char* media, int countDown = 5, int jump = 0, int cap = 0) {
    const QByteArray m(media);
    QByteArray json = "{\"id\":" + QByteArray::number(id) + ",\"count_down_time\":" + QByteArray::number(countDown) +
                      ",\"play_ad_show\":" + QByteArray::number(jump) + ",\"show_num\":" + QByteArray::number(cap);
    if (m == "video") json += ",\"vod_url\":\"https://a/" + QByteArray::number(id) + ".mp4\"";
    if (m == "image") json += ",\"play_ad_url\":\"https://a/" + QByteArray::number(id) + ".jpg\"";
    return json + "}";
}
} // namespace

// Fixture for the ad tests. Qt Test runs init() and cleanup() around each test function and each
// data row. A test first fills the JSON members, then calls build(), which loads the service from
// them and ties a fake main engine to the ad hooks; after that it drives the engine and reads back
// what the callbacks recorded. Tests of the countdown, the dialog and its sizing work without
// build().
class TestAdsPlayer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts up across all tests and rows and is left alone by init(), so each run gets its own
    // storage file in m_dir and finds no show counts left by an earlier one.
    int m_serial = 0;
    // The config is read when the service fetches it inside build(), so a test has to set it
    // before that call. The tests fill the keys play (pre-roll), stop (resume), card (timed) and
    // vodDetailPopData (page pop-ups); play takes a single entry or a list.
    QByteArray m_playAds;
    QByteArray m_activityAds;
    std::unique_ptr<AdConfigService> m_service;
    std::unique_ptr<test::FakePlayer> m_main;
    std::unique_ptr<AdPlayerCoreMixin> m_ads;
    // Borrowed pointers: makePlayer hands the ownership to its caller. They go stale with the
    // service, so init() empties the map before the next build().
    QMap<PlayAdType, test::FakePlayer*> m_adPlayers;
    // The order in which the service is expected to ask for its ad engines. makePlayer gets no
    // type as an argument, so the position in this list is what names each engine; a change of the
    // creation order in the service has to be repeated in init().
    QList<PlayAdType> m_playerOrder;
    // How often the hooks let the main video go on to its saved position. It stays at 0 while a
    // pre-roll is showing and becomes 1 when that ad ends or when there is none.
    int m_resumes = 0;
    QStringList m_shows;
    QStringList m_dialogs;
    // Scripted viewer replies, taken from the front, one for each dialog. Once the list is empty,
    // every further dialog counts as dismissed.
    QList<AdAlertController::Action> m_answers;
    bool m_pageShown = true;
    bool m_dialogFree = true;
    int m_invites = 0;
    std::function<void()> m_onDialog;
    bool m_hidden = false;   // the main window minimised or hidden
    bool m_floating = false; // the video in the picture-in-picture window

    // Wires everything in dependency order: the service is loaded to the end before the hooks
    // exist, so the first medium already finds its ads. The bar and side ads answer with a
    // failure, as these tests have no use for them.
    void build() {
        m_service = std::make_unique<AdConfigService>(nullptr);
        AdConfigService::Environment env;
        env.fetchPlayAds = [this]() -> QCoro::Task<ApiResult> { co_return answer(m_playAds); };
        env.fetchActivityAds = [this]() -> QCoro::Task<ApiResult> { co_return answer(m_activityAds); };
        env.fetchBarsAd = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("x")); };
        env.fetchSideAds = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("x")); };
        env.makePlayer = [this] {
            auto p = std::make_unique<test::FakePlayer>();
            p->nextDuration = 5000;
            // The map's size before the insert is the index of this call: the first engine is
            // entry 0 (preRoll), the second entry 1 (resume), the third entry 2 (times). A fourth
            // call would run past the end of the list.
            m_adPlayers.insert(m_playerOrder.at(m_adPlayers.size()), p.get());
            return p;
        };
        env.preloadImage = [](const QString&) {};
        env.currentUserId = [] { return QStringLiteral("u1"); };
        env.trackClick = [](const QString&, const QString&, const QString&) {};
        m_service->setEnvironment(std::move(env));
        test::await(m_service->init());

        m_main = std::make_unique<test::FakePlayer>();
        m_main->nextDuration = 600000;
        m_ads = std::make_unique<AdPlayerCoreMixin>();
        m_ads->setEnvironment(adsEnvironment());
        m_ads->attach({.mainPlayer = [this] { return m_main.get(); },
                       .requestControlsFocus = [] {},
                       .floating = [this] { return m_floating; }});
        // What the player core does with the engine's length and playing changes.
        connect(m_main.get(), &Player::durationChanged, m_ads.get(), [this](qint64 d) {
            // Opening a medium can also report a length of 0, which is not yet a start, hence the
            // check. The callback stands for the seek to the saved position: the hooks run it
            // right away when no pre-roll is due, or hold it until the ad ends.
            if (d > 0) m_ads->beforeResume([this] { ++m_resumes; });
        });
        test::followPlayingLikeTheCore(*m_main, *m_ads);
    }

    // Used by the fixture's own hooks and by those of the controller in
    // anotherVideoOnThePageEndsTheAd. The callbacks read the members at the time of the call, so a
    // test can change m_hidden, m_pageShown or m_dialogFree after build() and the next question
    // gets the new answer.
    AdPlayerCoreMixin::Environment adsEnvironment() {
        AdPlayerCoreMixin::Environment a;
        a.service = [this] { return m_service.get(); };
        a.videoFullscreen = [] { return false; };
        a.exitVideoFullscreen = [] {};
        a.pageShown = [this] { return m_pageShown; };
        a.waitUntilNoDialog = [this](QPointer<QObject>) -> QCoro::Task<bool> { co_return m_dialogFree; };
        // Records "image/countdown" and replies at once, without a real dialog. m_onDialog runs
        // before the reply is given, so a state it changes, such as the page being left, is
        // already in force when the hooks continue after the dialog.
        a.showAdDialog = [this](QString image, int countDown) -> QCoro::Task<AdAlertController::Action> {
            m_dialogs << image + QLatin1Char('/') + QString::number(countDown);
            if (m_onDialog) m_onDialog();
            co_return m_answers.isEmpty() ? AdAlertController::Action::dismissed : m_answers.takeFirst();
        };
        a.openInvite = [this] { ++m_invites; };
        // A show is kept as "id|label", which tells both which ad appeared and in which place it
        // did. Comparing the whole list therefore also proves that no other ad was counted.
        a.trackShow = [this](const QString& id, const QString&, const QString& label) { m_shows << id + QLatin1Char('|') + label; };
        a.windowHidden = [this] { return m_hidden; };
        // With no delay the check for a stalled ad video comes on the next turns of the loop, so
        // stalledAdVideoIsReopenedOnce needs no real waiting time.
        a.startCheck = 0ms;
        return a;
    }

    // The engine's queued changes run (a few turns of the loop).
    static void settle() { QTest::qWait(10); }

    // An episode opened to play: its length comes (the point of the pre-roll), then playing.
    void mediumReady(const QString& url = QStringLiteral("https://m/1")) {
        QVERIFY(test::await(m_main->open(url, true)));
        QTRY_VERIFY(m_main->duration() > 0);
        // The length alone is not the end of it: the playing change, and the pause that an ad
        // imposes on the main video, are still queued at this point. Callers compare playing()
        // directly after this helper and rely on these having run.
        settle();
    }

    // The viewer pauses, then plays again.
    void pauseAndPlay() {
        // The pause has to be reported before play() is called, since a resume ad depends on the
        // hooks having seen the video paused. Asking for both in one go would leave that to the
        // order of the queued changes.
        m_main->pause();
        QTRY_VERIFY(!m_main->playing());
        m_main->play();
        settle();
    }

    // Counts the tracked shows of ad 21 with the resume label, so it fits only tests that
    // configure ad 21 under "stop". It counts shows over the whole test, including ads that have
    // ended since.
    int resumeAdsShown() const {
        return int(m_shows.count(QStringLiteral("21|播放详情页/恢复播放广告")));
    }

private Q_SLOTS:
    // Nothing is built here because the service reads its config while loading, and each test
    // still has to write its own. The defaults describe a page in front, no other dialog open, and
    // no ads at all.
    void init() {
        Registry::clear();
        test::putStorage(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_serial)));
        m_playAds = "{}";
        m_activityAds = "{}";
        m_adPlayers.clear();
        m_playerOrder = {PlayAdType::preRoll, PlayAdType::resume, PlayAdType::times};
        m_resumes = 0;
        m_shows.clear();
        m_dialogs.clear();
        m_answers.clear();
        m_pageShown = true;
        m_dialogFree = true;
        m_invites = 0;
        m_onDialog = {};
        m_hidden = false;
        m_floating = false;
    }
    // The hooks go first: their callbacks hand out raw pointers to the main engine and the
    // service, so both must outlive them. The length connection in build() uses the hooks as its
    // context object and ends with them too. After a test that moved the service into the
    // Registry, m_service is empty and the last line destroys it.
    void cleanup() {
        m_ads.reset();
        m_main.reset();
        m_service.reset();
        Registry::clear();
    }

    // With only a "stop" entry the episode starts without an ad, and the first pause and play of
    // the viewer brings up ad 21. The ad pauses the main video, and ending it starts the video
    // again without a call from the test.
    void noPreRollThenResumeAd() {
        m_playAds = "{\"stop\":" + ad(21, "image") + "}";
        build();
        mediumReady();
        QCOMPARE(m_resumes, 1); // straight to the saved position
        QVERIFY(m_ads->preRollHandled());
        QVERIFY(!m_ads->isAdPlaying());
        QVERIFY(m_main->playing());
        pauseAndPlay();
        QVERIFY(m_ads->isAdPlaying());
        QCOMPARE(m_ads->currentAdType(), PlayAdType::resume);
        QVERIFY(!m_main->playing());
        QCOMPARE(m_shows, QStringList{QStringLiteral("21|播放详情页/恢复播放广告")});
        // Right after it ends, playing on is no resume of the viewer's: no second one.
        m_ads->dismissAd();
        QTRY_VERIFY(m_main->playing());
        QVERIFY(!m_ads->isAdPlaying());
        m_main->play();
        settle();
        QVERIFY(!m_ads->isAdPlaying());
        QCOMPARE(m_shows.size(), 1);
    }

    // Only the viewer's play after a pause is a resume. Steps: s an episode starts, p the viewer
    // pauses and plays, d the ad on screen ends, r the episode is reopened (another resolution).
    void onlyTheViewersPlayAfterAPauseIsAResume_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("resumeAds");
        QTest::newRow("an episode's start") << "s" << 0;
        QTest::newRow("the viewer's pause and play") << "sp" << 1;
        QTest::newRow("playing on after the resume ad") << "spd" << 1;
        QTest::newRow("a reopen for another resolution") << "spdr" << 1;
        QTest::newRow("the next episode's start") << "spds" << 1;
        // Traced: s starts the episode, p shows the first resume ad, d ends it and the video plays
        // on, and the second p is a new pause by the viewer, so the count reaches 2. The rows
        // before it differ only in the last step, which adds nothing.
        QTest::newRow("paused again later") << "spdp" << 2;
    }
    void onlyTheViewersPlayAfterAPauseIsAResume() {
        QFETCH(QString, steps);
        m_playAds = "{\"stop\":" + ad(21, "image") + "}";
        build();
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 's': mediumReady(); break;
            case 'p': pauseAndPlay(); break;
            case 'd':
                m_ads->dismissAd();
                settle();
                break;
            case 'r': mediumReady(QStringLiteral("https://m/1/1080")); break;
            }
        }
        QTEST(resumeAdsShown(), "resumeAds");
        // Holds for every row, whatever the steps: the main video plays exactly when no ad is on
        // screen. After "sp" the ad is up and the video paused; after "spd" it is the other way
        // round.
        QCOMPARE(m_main->playing(), !m_ads->isAdPlaying());
    }

    // Both a pre-roll and a resume ad are configured, so the play, pause and play below would
    // qualify as a resume if the pre-roll were not in charge. The final list of shows has one
    // entry, which proves that the resume ad was not merely put off until the pre-roll ended.
    void pauseDuringPendingPreRollShowsNoResumeAd() {
        m_playAds = "{\"play\":" + ad(11, "image") + ",\"stop\":" + ad(21, "image") + "}";
        build();
        mediumReady();
        QCOMPARE(m_ads->currentAdType(), PlayAdType::preRoll);
        QCOMPARE(m_resumes, 0); // the saved position waits for the ad
        QVERIFY(!m_main->playing());
        m_main->play(); // the engine plays on its own while the pre-roll shows
        m_main->pause();
        m_main->play();
        settle();
        QCOMPARE(m_ads->currentAdType(), PlayAdType::preRoll);
        QVERIFY(!m_main->playing()); // held for the ad
        m_ads->dismissAd();
        // Checked without waiting: dismissAd() runs the held callback before it returns, so the
        // saved position is asked for before the main video is seen playing.
        QCOMPARE(m_resumes, 1);
        QVERIFY(m_ads->preRollHandled());
        QTRY_VERIFY(m_main->playing());
        QVERIFY(!m_ads->isAdPlaying());
        QCOMPARE(m_shows, QStringList{QStringLiteral("11|播放详情页/片头广告")});
    }

    // Follows a video ad through its own engine, from the paused preload in build() to the opening
    // of the next one. The "play" list has two entries because the rotation moves on after each
    // pre-roll: 11 is shown here and 12 is then made ready.
    void videoPreRollPlaysInItsOwnPlayerUntilItEnds() {
        m_playAds = "{\"play\":[" + ad(11, "video") + "," + ad(12, "video") + "]}";
        build();
        test::FakePlayer* adPlayer = m_adPlayers.value(PlayAdType::preRoll);
        QVERIFY(adPlayer);
        QTRY_COMPARE(adPlayer->opens.size(), 1); // preloaded, paused
        QVERIFY(!adPlayer->opens[0].play);
        mediumReady();
        QVERIFY(m_ads->adIsVideo());
        QCOMPARE(adPlayer->opens.size(), 1); // the preloaded medium is used
        QTRY_VERIFY(adPlayer->playing());
        QVERIFY(!m_main->playing());
        // Play/pause of the controls acts on the ad.
        QVERIFY(m_ads->playOrPause());
        QTRY_VERIFY(!adPlayer->playing());
        QVERIFY(m_ads->playOrPause());
        QTRY_VERIFY(adPlayer->playing());
        adPlayer->reachEnd();
        QVERIFY(!m_ads->isAdPlaying());
        QVERIFY(!adPlayer->playing());
        QTRY_VERIFY(m_main->playing());
        QCOMPARE(m_resumes, 1);
        QVERIFY(!m_ads->playOrPause()); // the main video's again
        // The next pre-roll is opened ahead, once.
        QTRY_COMPARE(adPlayer->opens.size(), 2);
        QCOMPARE(adPlayer->opens[1].url, QStringLiteral("https://a/12.mp4"));
    }

    // The player's start check: a video that does not move is opened once more from the start.
    void stalledAdVideoIsReopenedOnce() {
        m_playAds = "{\"play\":" + ad(11, "video") + "}";
        build();
        test::FakePlayer* adPlayer = m_adPlayers.value(PlayAdType::preRoll);
        QTRY_COMPARE(adPlayer->opens.size(), 1);
        QTRY_VERIFY(adPlayer->duration() > 0);
        // A length of 0 makes the preloaded video look dead although it was opened. When the
        // pre-roll then starts, the hooks stop it once and open it again, which gives the two
        // opens and one stop expected below.
        adPlayer->reportDuration(0); // the preloaded medium went stale
        mediumReady();
        QTRY_COMPARE(adPlayer->opens.size(), 2);
        QCOMPARE(adPlayer->stops, 1);
        QTRY_VERIFY(adPlayer->playing());
        // Time enough for another start check, which runs without delay here. The count staying at
        // 2 shows that the retry is not repeated.
        QTest::qWait(20);
        QCOMPARE(adPlayer->opens.size(), 2);
    }

    // reset() is the way an episode is left. It ends the ad but drops the held callback, since the
    // saved position belonged to the old episode; running it later would seek in the wrong medium.
    // preRollHandled() turns false again so that the next episode can have its own ad.
    void episodeSwitchInTheMiddleOfAnAd() {
        m_playAds = "{\"play\":[" + ad(11, "video") + "," + ad(12, "image") + "]}";
        build();
        test::FakePlayer* adPlayer = m_adPlayers.value(PlayAdType::preRoll);
        mediumReady();
        QTRY_VERIFY(adPlayer->playing());
        test::await(m_ads->reset());
        QVERIFY(!m_ads->isAdPlaying());
        QTRY_VERIFY(!adPlayer->playing());
        QVERIFY(!m_ads->preRollHandled());
        QCOMPARE(m_resumes, 0); // ended silently
        // The next episode gets its own pre-roll: the next in rotation.
        mediumReady();
        QCOMPARE(m_ads->currentAdType(), PlayAdType::preRoll);
        QCOMPARE(m_ads->currentAd()->id, 12);
    }

    void timedAdAfterItsIntervalOfPlayback_data() {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<int>("interval");
        // Two entries with different intervals show that the first one decides: 120 applies and
        // the 30 of the second is ignored.
        QTest::newRow("first entry every 120 s") << QByteArray("[{\"id\":31,\"play_ad_url\":\"https://a/31.jpg\",\"count_down_time\":5,"
                                                             "\"show_one_begin\":120},{\"id\":32,\"play_ad_url\":\"https://a/32.jpg\","
                                                             "\"count_down_time\":5,\"show_one_begin\":30}]")
                                                 << 120;
        QTest::newRow("no card: 600 s") << QByteArray("[]") << 600;
    }
    void timedAdAfterItsIntervalOfPlayback() {
        QFETCH(QByteArray, card);
        QFETCH(int, interval);
        m_playAds = "{\"card\":" + card + "}";
        build();
        QCOMPARE(m_ads->timesAdIntervalSecondsFromConfig(), interval);
        mediumReady();
        QVERIFY(m_ads->timesAdTimerRunning());
        m_main->pause();
        QTRY_VERIFY(!m_ads->timesAdTimerRunning()); // counted only while the video plays
        m_main->play();
        QTRY_VERIFY(m_ads->timesAdTimerRunning());
        // Each call stands for one second of playback, so the interval passes without real
        // waiting. For 120 the loop makes 119 calls and must not show anything; the call after it
        // is the 120th and brings the ad.
        for (int s = 1; s < interval; ++s) m_ads->checkAndShowTimesAd();
        QVERIFY(!m_ads->isAdPlaying());
        m_ads->checkAndShowTimesAd();
        if (interval == 600) { // nothing to show: counting starts again
            QVERIFY(!m_ads->isAdPlaying());
            QCOMPARE(m_ads->timesAdCountdown(), 600);
            return;
        }
        QCOMPARE(m_ads->currentAdType(), PlayAdType::times);
        QTRY_VERIFY(!m_main->playing());
        QVERIFY(!m_ads->timesAdTimerRunning());
        // The countdown is back at its full interval as soon as the ad appears, but its timer
        // rests until the ad is over. Ad time is therefore not counted towards the next timed ad.
        QCOMPARE(m_ads->timesAdCountdown(), 120);
        m_ads->dismissAd();
        QTRY_VERIFY(m_ads->timesAdTimerRunning());
    }

    // Watched seconds carry over to the next episode.
    void timedCountdownSurvivesEpisodeSwitch() {
        m_playAds = "{\"card\":[{\"id\":31,\"play_ad_url\":\"https://a/31.jpg\",\"count_down_time\":5,\"show_one_begin\":120}]}";
        build();
        mediumReady();
        // 100 of the 120 seconds are used up, so 20 must be left after reset(). Starting afresh
        // with each episode would keep the timed ad from viewers of short episodes.
        for (int s = 0; s < 100; ++s) m_ads->checkAndShowTimesAd();
        test::await(m_ads->reset());
        QCOMPARE(m_ads->timesAdCountdown(), 20);
    }

    // The main video is held from the moment its pre-roll is chosen (at its length, before the
    // engine reports it playing) until the ad ends; then it plays and the timed countdown runs.
    void preRollHoldsTheMainVideoUntilItEnds_data() {
        QTest::addColumn<QByteArray>("media");
        QTest::newRow("image") << QByteArray("image");
        QTest::newRow("video") << QByteArray("video");
    }
    void preRollHoldsTheMainVideoUntilItEnds() {
        QFETCH(QByteArray, media);
        m_playAds = "{\"play\":" + ad(11, media.constData()) + "}";
        build();
        // The ad engine has to have its length before the main medium arrives; otherwise the row
        // would test a late preload instead of the hold on the main video.
        if (media == "video") QTRY_VERIFY(m_adPlayers.value(PlayAdType::preRoll)->duration() > 0); // preloaded
        QSignalSpy mainPlaying(m_main.get(), &Player::playingChanged);
        mediumReady();
        QCOMPARE(m_ads->currentAdType(), PlayAdType::preRoll);
        QVERIFY(!m_main->playing());
        QVERIFY(!m_ads->timesAdTimerRunning());
        QCOMPARE(m_resumes, 0);
        m_ads->dismissAd();
        QCOMPARE(m_resumes, 1);
        QTRY_VERIFY(m_main->playing());
        QVERIFY(m_ads->timesAdTimerRunning());
        QVERIFY(!m_ads->isAdPlaying());
    }

    // Another video opened on the same page (a recommendation: init without a reset) ends the
    // ad of the one before; the new one gets its own pre-roll.
    void anotherVideoOnThePageEndsTheAd() {
        // Uses a real VideoPlayerController with canned requests, because the end of the old ad
        // has to come from its init(). The controller gets hooks of its own, but they share the
        // fixture's service and so its rotation: video v1 gets ad 11 and v2 gets ad 12.
        m_playAds = "{\"play\":[" + ad(11, "image") + "," + ad(12, "image") + "]}";
        build();
        test::FakePlayer* main = nullptr;
        // The controller owns the engine; the factory leaves a plain pointer in main, which is
        // valid as long as c lives. It is set when the controller calls the factory, so it must
        // not be used before that.
        VideoPlayerController c([&main] {
            auto p = std::make_unique<test::FakePlayer>();
            p->nextDuration = 600000;
            main = p.get();
            return p;
        });
        PlayerCoreController::Environment env;
        env.toast = [](const QString&) {};
        env.remoteHistory = []() -> QCoro::Task<QList<History>> { co_return QList<History>(); };
        env.episodeHistory = [](const QString&, qint64) { return std::optional<VideoHistory>(); };
        env.saveHistory = [](qint64, qint64, VodInfo, QString, qint64, QString) -> QCoro::Task<> { co_return; };
        env.pushEvent = [](const QString&, const QJsonObject&) {};
        env.pipMode = [] { return false; };
        c.setEnvironment(env);
        VideoPlayerController::Requests r;
        r.vodInfo = [](QString id) { return served(200, QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}}}}); };
        r.comments = [](QString) { return served(200, QJsonObject{{"list", QJsonArray{}}, {"total", 0}}); };
        r.playList = [](QString id) {
            const QJsonObject episode{{"name", "1"}, {"vurl_id", 1}, {"url", QStringLiteral("https://m/%1").arg(id)}};
            return served(200, QJsonObject{{"urls", QJsonArray{episode}}});
        };
        r.detail = [](QString, qint64) { return served(500); };
        r.resources = [](qint64) { return served(500); };
        c.setRequests(r);
        auto hooks = std::make_unique<AdPlayerCoreMixin>();
        hooks->setEnvironment(adsEnvironment());
        // Taken before the move, as hooks is empty once setAdHooks() has it.
        AdPlayerCoreMixin* ads = hooks.get();
        c.setAdHooks(std::move(hooks));

        test::await(c.init(QVariantMap{{"id", "v1"}}));
        QTRY_VERIFY(ads->isAdPlaying());
        QCOMPARE(ads->currentAd()->id, 11);
        test::await(c.init(QVariantMap{{"id", "v2"}}));
        // The new playlist and its length are awaited before the ad is looked at. Without this the
        // check for a playing ad could still meet ad 11 of the first video.
        QTRY_COMPARE(main->playlist(), QStringList{QStringLiteral("https://m/v2")});
        QTRY_VERIFY(main->duration() > 0);
        settle();
        QVERIFY(ads->isAdPlaying());
        QCOMPARE(ads->currentAd()->id, 12);
        QVERIFY(!main->playing());
        ads->dismissAd();
        QTRY_VERIFY(main->playing());
    }

    // An ad that ends while the window is minimised or hidden leaves the main video paused.
    void adEndingInTheBackgroundKeepsTheVideoPaused_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("pre-roll, window hidden") << QByteArray("{\"play\":" + ad(11, "image") + "}") << true;
        QTest::newRow("resume ad, window hidden") << QByteArray("{\"stop\":" + ad(21, "image") + "}") << true;
        QTest::newRow("pre-roll, window shown") << QByteArray("{\"play\":" + ad(11, "image") + "}") << false;
    }
    void adEndingInTheBackgroundKeepsTheVideoPaused() {
        QFETCH(QByteArray, config);
        QFETCH(bool, hidden);
        m_playAds = config;
        build();
        mediumReady();
        // The "stop" row has no ad at the start, so it needs a pause and a play to get one. The
        // pre-roll rows already show theirs and skip this.
        if (!m_ads->isAdPlaying()) pauseAndPlay(); // the resume ad
        QVERIFY(m_ads->isAdPlaying());
        // Hidden only now, with the ad already on screen, so that the end of the ad is tested and
        // not its start. dismissAd() asks windowHidden and leaves the video paused if it says yes.
        m_hidden = hidden;
        m_ads->dismissAd();
        settle();
        QVERIFY(!m_ads->isAdPlaying());
        QCOMPARE(m_main->playing(), !hidden);
        // Back, the viewer's play is no resume: no ad for it.
        m_hidden = false;
        m_main->play();
        QTRY_VERIFY(m_main->playing());
        QVERIFY(!m_ads->isAdPlaying());
    }

    // The floating window has no ad layer: while the video floats no ad starts, and the timed
    // countdown waits for the page to show again.
    void noAdWhileTheVideoFloats() {
        // All three kinds are configured, so each of them would have its chance if floating did
        // not stop it. The timed interval of 3 keeps the count at the end short.
        m_playAds = "{\"play\":" + ad(11, "image") + ",\"stop\":" + ad(21, "image") +
                    ",\"card\":[{\"id\":31,\"play_ad_url\":\"https://a/31.jpg\",\"count_down_time\":5,\"show_one_begin\":3}]}";
        build();
        m_floating = true;
        mediumReady(); // an episode starting in the floating window: no pre-roll
        QVERIFY(!m_ads->isAdPlaying());
        QCOMPARE(m_resumes, 1);
        QVERIFY(m_main->playing());
        pauseAndPlay();
        QVERIFY(!m_ads->isAdPlaying());
        // Ten calls are more than three times the interval, yet the countdown stays at 3: while
        // floating, a call neither counts nor shows. Back on the page it takes the full three
        // calls, 3 to 2 to 1, and then the ad.
        for (int s = 0; s < 10; ++s) m_ads->checkAndShowTimesAd();
        QVERIFY(!m_ads->isAdPlaying());
        QCOMPARE(m_ads->timesAdCountdown(), 3);
        QVERIFY(m_main->playing());
        // Back on the page the countdown goes on.
        m_floating = false;
        m_ads->checkAndShowTimesAd();
        m_ads->checkAndShowTimesAd();
        QVERIFY(!m_ads->isAdPlaying());
        m_ads->checkAndShowTimesAd();
        QCOMPARE(m_ads->currentAdType(), PlayAdType::times);
        QTRY_VERIFY(!m_main->playing());
    }

    // Three visits to the page with four entries. Ad 1 has no picture and is left out of each.
    // Visit one stops after ad 2 because the page is left, visit two shows 2, 3 and 4, and visit
    // three shows 2 and 4, which makes 1, 4 and 6 dialogs in total.
    void popupAdsOnEnter() {
        m_playAds = "{\"vodDetailPopData\":[" + ad(1, "video") + "," + ad(2, "image", 0, 4) + "," + ad(3, "image", 5, 0, 1) +
                    "," + ad(4, "image") + "]}";
        build();
        // The first reply asks for the ad-free offer and opens the invitation once. The second
        // goes to ad 2 on the next visit; the dialogs after that find the list empty and are
        // dismissed.
        m_answers = {AdAlertController::Action::adFree, AdAlertController::Action::dismissed};
        m_onDialog = [this] { m_pageShown = false; }; // the viewer leaves during the first dialog
        m_ads->scheduleShowPlayAdsOnEnter();
        QTRY_COMPARE(m_dialogs.size(), 1);
        m_onDialog = {};
        QCOMPARE(m_dialogs, QStringList{QStringLiteral("https://a/2.jpg/0")});
        QCOMPARE(m_invites, 1);
        m_pageShown = true;
        // Lets the first round finish after its dialog. A round that is still under way blocks a
        // new one, so calling again at once could be ignored.
        QTest::qWait(10);
        m_ads->scheduleShowPlayAdsOnEnter();
        QTRY_COMPARE(m_dialogs.size(), 4);
        QCOMPARE(m_dialogs.mid(1), (QStringList{QStringLiteral("https://a/2.jpg/0"), QStringLiteral("https://a/3.jpg/5"),
                                                QStringLiteral("https://a/4.jpg/5")}));
        // Ad 3 is capped at one show for this user.
        QTest::qWait(10);
        m_ads->scheduleShowPlayAdsOnEnter();
        QTRY_COMPARE(m_dialogs.size(), 6);
        QVERIFY(!m_dialogs.mid(4).contains(QStringLiteral("https://a/3.jpg/5")));
        QVERIFY(m_shows.contains(QStringLiteral("2|播放详情页/弹窗广告")));
    }

    void popupAdsWaitForOtherDialogs() {
        m_playAds = "{\"vodDetailPopData\":[" + ad(2, "image") + "]}";
        build();
        // waitUntilNoDialog answers false, meaning that the wait ran out. The round must then end
        // without a dialog and also release its guard, or the second call would do nothing.
        m_dialogFree = false; // another dialog stayed open past the wait
        m_ads->scheduleShowPlayAdsOnEnter();
        QTest::qWait(10);
        QVERIFY(m_dialogs.isEmpty());
        m_dialogFree = true;
        m_ads->scheduleShowPlayAdsOnEnter(); // the guard was cleared
        QTRY_COMPARE(m_dialogs.size(), 1);
    }

    void activityAdsAtStartRespectCaps() {
        // Ad 301 may be shown twice and 302 has no show_num, so no cap. Over three starts this
        // gives 301 and 302, again 301 and 302, then 302 alone: the five entries compared below.
        m_activityAds = "{\"list\":[{\"id\":301,\"activity_pic\":\"https://a/301.jpg\",\"ad_duration\":5,\"show_num\":2},"
                        "{\"id\":302,\"activity_pic\":\"https://a/302.jpg\",\"ad_duration\":0}]}";
        build();
        RootAdsHelper helper;
        QStringList shown;
        helper.setEnvironment({
            .service = [this] { return m_service.get(); },
            .waitUntilNoDialog = [](QPointer<QObject>) -> QCoro::Task<bool> { co_return true; },
            .showAdDialog = [&shown](QString image, int countDown) -> QCoro::Task<AdAlertController::Action> {
                shown << image + QLatin1Char('/') + QString::number(countDown);
                co_return AdAlertController::Action::dismissed;
            },
            .openInvite = [] {},
            .trackShow = [this](const QString& id, const QString&, const QString& label) { m_shows << id + QLatin1Char('|') + label; },
        });
        // Each run is awaited to its end before the next begins, so none is turned away because
        // another is still showing, and the saved show counts are up to date for the next one.
        for (int run = 0; run < 3; ++run) test::await(helper.scheduleShowActivityAdsOnEnter());
        QCOMPARE(shown, (QStringList{"https://a/301.jpg/5", "https://a/302.jpg/0", "https://a/301.jpg/5", "https://a/302.jpg/0",
                                     "https://a/302.jpg/0"}));
        QCOMPARE(m_shows.first(), QStringLiteral("301|APP启动/插屏广告"));
        QVERIFY(!helper.showingActivityAds());
    }

    // The short-drama player gets the ads the long video has, wired by the page setup: its
    // pre-roll acts on its own engine, and each page's pop-ups show on entering that page only.
    void shortDramaPlayerHasTheLongVideosAds() {
        m_playAds = "{\"play\":" + ad(11, "image") + ",\"vodDetailPopData\":[" + ad(2, "image") + "]}";
        build();
        // The fixture's hooks have to go before the service is moved, since their callback returns
        // m_service.get(), which is null from the next line on. The film and drama pages get their
        // own hooks from the page setup.
        m_ads.reset();
        Registry::put(std::move(m_service));
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        auto& film = Registry::put(std::make_unique<VideoPlayerController>([] { return std::make_unique<test::FakePlayer>(); }));
        RootPageSetup::connectVideoPlayer(root, film);
        auto& drama = Registry::put(std::make_unique<ShortPlayerController>([] {
            auto p = std::make_unique<test::FakePlayer>();
            p->nextDuration = 60000;
            return p;
        }));
        RootPageSetup::connectShortPlayer(root, drama);
        auto* dramaAds = qobject_cast<AdPlayerCoreMixin*>(drama.ads());
        QVERIFY(dramaAds);
        QVERIFY(dramaAds != film.ads());

        AdAlertController& dialog = AdAlertController::instance();
        root.selectShortPlayer(QVariant());
        QTRY_VERIFY(dialog.visible());
        QCOMPARE(dialog.imageUrl(), QStringLiteral("https://a/2.jpg"));
        dialog.dismiss();
        QTRY_VERIFY(!dialog.visible());
        // The long video's pop-ups wait for their own page.
        film.ads()->scheduleShowPlayAdsOnEnter();
        QTest::qWait(100);
        QVERIFY(!dialog.visible());

        // The drama's medium is ready: its pre-roll pauses the drama, not the long video.
        static_cast<test::FakePlayer*>(film.player())->reportPlaying(true);
        QVERIFY(test::await(drama.player()->open(QStringLiteral("https://m/d1"), true)));
        QTRY_VERIFY(drama.isAdPlaying());
        settle();
        QVERIFY(!film.isAdPlaying());
        QCOMPARE(dramaAds->currentAdType(), PlayAdType::preRoll);
        QVERIFY(!drama.player()->playing());
        QVERIFY(film.player()->playing());
        QVERIFY(!dramaAds->preRollHandled());
        drama.ads()->dismissAd();
        QVERIFY(dramaAds->preRollHandled());
        QTRY_VERIFY(drama.player()->playing());
        // The Registry owns root, film and drama, so these references are dead after this line.
        // cleanup() clears it once more, which does no harm.
        Registry::clear();
    }

    // The strip's countdown: 5s ... 1s, then the ad ends once, a turn of the loop later, and
    // only while its strip shows and no new ad restarted it.
    void countdownEndsTheAdOnceWhileShown_data() {
        QTest::addColumn<int>("countDown");
        QTest::addColumn<QString>("steps"); // t: a second, h: hidden, s: shown, n: a new ad
        // One entry for each letter of steps, because the loop reads both lists with the same
        // index; a shorter list would be read past its end.
        QTest::addColumn<QList<int>>("labels"); // remaining after each step
        QTest::addColumn<int>("ends");
        QTest::newRow("5 s") << 5 << "ttttt" << QList<int>{4, 3, 2, 1, 0} << 1;
        QTest::newRow("no countdown") << 0 << "tt" << QList<int>{0, 0} << 0;
        QTest::newRow("below zero") << -2 << "t" << QList<int>{0} << 0;
        // Traced from 3: the first second leaves 2, hiding stops the clock there for two ticks,
        // showing it again changes nothing by itself, and the last second gives 1. No end, as 0 is
        // not reached.
        QTest::newRow("hidden, ticks ignored, shown again") << 3 << "thttst" << QList<int>{2, 2, 2, 2, 2, 1} << 0;
        // A changed serial starts the countdown again at its full length, even with the same
        // countDown: from 1 it goes back to 2. The ad of the old serial is not ended.
        QTest::newRow("a new ad at the last second") << 2 << "tn" << QList<int>{1, 2} << 0;
        QTest::newRow("seconds after the end do nothing") << 1 << "ttt" << QList<int>{0, 0, 0} << 1;
    }
    void countdownEndsTheAdOnceWhileShown() {
        QFETCH(int, countDown);
        QFETCH(QString, steps);
        QFETCH(QList<int>, labels);
        QFETCH(int, ends);
        AdCountdown c;
        c.setActive(true);
        c.setCountDown(countDown);
        QSignalSpy finished(&c, &AdCountdown::finished);
        QCOMPARE(c.running(), countDown > 0);
        for (int i = 0; i < steps.size(); ++i) {
            switch (steps.at(i).toLatin1()) {
            case 't': c.tick(); break;
            case 'h': c.setActive(false); break;
            case 's': c.setActive(true); break;
            case 'n': c.setSerial(c.serial() + 1); break;
            }
            QCOMPARE(c.remaining(), labels.at(i));
            // The rule kept after every step: the clock runs only when the strip is shown and
            // there is time left. Reaching 0 or hiding the strip is enough to stop it.
            QCOMPARE(c.running(), c.active() && c.remaining() > 0);
        }
        // The loop has not turned since the first tick, so a queued end cannot have been
        // delivered, and no real timer can have added a tick to those made by hand.
        QCOMPARE(finished.size(), 0); // the end comes a turn later
        QTest::qWait(10);
        QCOMPARE(finished.size(), ends);
    }

    // Hidden between the last second and the end it would have run: the ad stays.
    void countdownHiddenAtItsEndEndsNothing() {
        AdCountdown c;
        c.setActive(true);
        c.setCountDown(1);
        QSignalSpy finished(&c, &AdCountdown::finished);
        c.tick();
        // Hiding comes after the tick that reached 0 but before the loop turns. The end is
        // therefore decided again when it is due, not when it was queued.
        c.setActive(false);
        QTest::qWait(10);
        QCOMPARE(finished.size(), 0);
    }

    // The strip as the views use it: its own timer, the label each second, the end by itself,
    // and no timer left running afterwards.
    void adToolbarCountsDownAndDismisses() {
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\n"
                          "Item { width: 400; height: 100; property int dismissed: 0\n"
                          "  AdToolbar { objectName: \"bar\"; countDown: 2; onDismiss: parent.dismissed++ } }",
                          QUrl(QStringLiteral("qrc:/ad_toolbar_test.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto* item = qobject_cast<QQuickItem*>(root.get());
        // Gives the item a place in the window's scene, without which it would not be shown.
        // Ownership stays with root, which deletes the item at the end of the test.
        item->setParentItem(window.contentItem());
        window.resize(400, 100);
        window.show();
        QObject* bar = item->findChild<QObject*>(QStringLiteral("bar"));
        QVERIFY(bar);
        auto* countdown = bar->findChild<AdCountdown*>();
        QVERIFY(countdown);
        QCOMPARE(bar->property("remaining").toInt(), 2);
        // The real one-second timer runs here. 1500 ms leaves half a second of slack for each
        // step, while a countdown that misses a whole tick still fails.
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("remaining").toInt(), 1, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(item->property("dismissed").toInt(), 1, 1500);
        QVERIFY(!countdown->running());
        // A new ad while hidden waits for the strip to show.
        bar->setProperty("visible", false);
        // A new serial sets the label back to 2 at once even though the strip is hidden; only the
        // clock waits. This way the strip does not show the old 0 when it appears.
        bar->setProperty("serial", 1);
        QCOMPARE(bar->property("remaining").toInt(), 2);
        QVERIFY(!countdown->running());
        bar->setProperty("visible", true);
        QVERIFY(countdown->running());
    }

    // The player's shortcuts do nothing while the ad layer holds the keyboard; other keys pass.
    void keysSwallowedByTheAdLayer() {
        m_playAds = "{\"play\":" + ad(11, "image") + "}";
        build();
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        mediumReady();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\n"
                          "FocusScope { id: outer; width: 640; height: 360; property int passed: 0; required property var hooks\n"
                          "  Keys.onPressed: event => { outer.passed++ }\n"
                          "  CustomAdControls { objectName: \"layer\"; anchors.fill: parent; ads: outer.hooks; focus: true } }",
                          QUrl(QStringLiteral("qrc:/ad_keys_test.qml")));
        // hooks is a required property, so it has to be there during creation; set afterwards, the
        // component would fail to load.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("hooks"), QVariant::fromValue<QObject*>(m_ads.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto* item = qobject_cast<QQuickItem*>(root.get());
        item->setParentItem(window.contentItem());
        window.resize(640, 360);
        window.show();
        // Focus goes to the outer scope, which passes it on to the layer because that has focus
        // set. A key the layer does not accept travels up to the scope's handler and is counted in
        // passed.
        item->forceActiveFocus();
        QQuickItem* layer = item->findChild<QQuickItem*>(QStringLiteral("layer"));
        QVERIFY(layer);
        QTRY_VERIFY(layer->hasActiveFocus());
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_F,
                            Qt::Key_J, Qt::Key_I})
            QTest::keyClick(&window, key);
        QCOMPARE(item->property("passed").toInt(), 0);
        // Space and Escape were among the keys sent, so this also shows that the keyboard can
        // neither skip nor close the ad.
        QVERIFY(m_ads->isAdPlaying());
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(item->property("passed").toInt(), 1);
    }

    // The dialog's picture is drawn with rounded corners: what lies at a corner of its box is
    // the dimmed window, the middle of an edge is the picture.
    void adDialogPictureHasRoundedCorners() {
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        QImage red(400, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString file = m_dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(file));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\nItem { width: 1000; height: 700; AdAlert {} }",
                          QUrl(QStringLiteral("qrc:/ad_alert_test.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto* item = qobject_cast<QQuickItem*>(root.get());
        item->setParentItem(window.contentItem());
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task starts running at the call and then waits for the viewer, so the dialog is up
        // while the test goes on. It is kept in shown because its result is read after the
        // dismissal.
        QCoro::Task<AdAlertController::Action> shown = AdAlertController::show(QUrl::fromLocalFile(file).toString(), 0);
        auto* box = item->findChild<QQuickItem*>(QStringLiteral("adAlertBox"));
        auto* picture = item->findChild<QQuickItem*>(QStringLiteral("adAlertPicture"));
        QVERIFY(box && picture);
        QTRY_VERIFY(picture->isVisible());
        QCOMPARE(QSizeF(box->width(), box->height()), QSizeF(400, 300));
        const QPoint at = box->mapToScene(QPointF(0, 0)).toPoint();
        auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
        QImage shot;
        // Each retry grabs a new image, because the picture is loaded and painted some time after
        // the item turns visible. The inner parentheses keep the comma expression together as one
        // macro argument, and the last grab stays in shot for the checks below.
        QTRY_VERIFY((shot = window.grabWindow(), isRed(shot.pixel(at + QPoint(200, 150)))));
        QVERIFY(isRed(shot.pixel(at + QPoint(200, 1))));
        QVERIFY(isRed(shot.pixel(at + QPoint(1, 150))));
        // One pixel in from each corner of the 400 by 300 box, so 398 and 298 on the far sides.
        // Square corners would be red there, just as the middles of the edges are.
        for (const QPoint corner : {QPoint(1, 1), QPoint(398, 1), QPoint(1, 298), QPoint(398, 298)})
            QVERIFY2(!isRed(shot.pixel(at + corner)), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        AdAlertController::instance().dismiss();
        QCOMPARE(test::await(std::move(shown)), AdAlertController::Action::dismissed);
        // Closed, it holds neither the picture nor what it painted.
        QTRY_VERIFY(!item->findChild<QQuickItem*>(QStringLiteral("adAlertPicture")));
    }

    void adDialogSizing_data() {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("200x150 grows to 400x300") << QSizeF(200, 150) << QSizeF(400, 300);
        QTest::newRow("4000x3000 shrinks to 400x300") << QSizeF(4000, 3000) << QSizeF(400, 300);
        // The wide banner is bound by the window: 85 % of 1440 is 1224, and its 20 to 1 shape then
        // gives a height of 61.2. The two rows above have a 4 to 3 shape and end at the same box
        // from either side.
        QTest::newRow("2000x100 banner at 85 % width") << QSizeF(2000, 100) << QSizeF(1224, 61.2);
    }
    void adDialogSizing() {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, expected);
        const QSizeF box = AdAlertController::fittedSize(image.width(), image.height(), 1.0, 1440, 900);
        // Compared with a tolerance because the sizes come out of floating-point scaling, as 61.2
        // does.
        QVERIFY2(qAbs(box.width() - expected.width()) < 0.01 && qAbs(box.height() - expected.height()) < 0.01,
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        // The size for a picture whose own is not known yet: 65 % of the window both ways, so 1440
        // by 900 gives 936 by 585.
        QCOMPARE(AdAlertController::initialSize(1440, 900), QSizeF(936, 585));
    }
};

// The moc include after it is needed because the class with Q_OBJECT is declared in a .cpp file;
// without it the meta-object code would be missing at link time.
VELMORO_TEST_MAIN(TestAdsPlayer)
#include "tst_ads_player.moc"
