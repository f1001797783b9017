// What ads may not do: pick pop-ups from the last session's configuration or count them
// against the last user, hide under the fullscreen video, stay disabled after one failure,
// show one ad's video under another ad's identity, or let the desktop's media keys drive the
// video an ad covers.

#include "common/services/ad_config_service.h"
#include "crash_guard.h"
#include "pages/player_core/ad_player_core.h"
#include "pages/root/root_ads_helper.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/media_session.h"
#include "player/fake_player.h"
#include "services/services_fixture.h"
#include "support/held_answers.h"
#include "support/ad_service_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QTest>
#include <stdexcept>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
ApiResult answer(const QByteArray& data) {
    ApiResult r;
    r.code = 200;
    r.data = QJsonDocument::fromJson("{\"d\":" + data + "}").object().value(QLatin1String("d"));
    return r;
}

QByteArray ad(int id, const char* media, int countDown = 5, int cap = 0) {
    const QByteArray m(media);
    QByteArray json = "{\"id\":" + QByteArray::number(id) + ",\"count_down_time\":" + QByteArray::number(countDown) +
                      ",\"show_num\":" + QByteArray::number(cap);
    if (m == "video") json += ",\"vod_url\":\"https://a/" + QByteArray::number(id) + ".mp4\"";
    if (m == "image") json += ",\"play_ad_url\":\"https://a/" + QByteArray::number(id) + ".jpg\"";
    return json + "}";
}

QStringList media(int id) { return {QStringLiteral("https://a/%1.mp4").arg(id)}; }

// The real engine reports a pause a while after it was asked.
class SlowPausePlayer : public test::FakePlayer {
public:
    bool slowPause = false;
    void pause() override {
        if (!slowPause) FakePlayer::pause();
    }
};
} // namespace

class TestAdsPolicy : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_serial = 0;
    QByteArray m_playAds;
    QByteArray m_activityAds;
    std::unique_ptr<test::Gate> m_playGate;
    QString m_user;
    QString m_token;
    std::unique_ptr<AdConfigService> m_service;
    std::unique_ptr<test::FakePlayer> m_main;
    std::unique_ptr<AdPlayerCoreMixin> m_ads;
    QMap<PlayAdType, test::FakePlayer*> m_adPlayers;
    QStringList m_dialogs;
    QStringList m_shows;
    bool m_fullscreen = false;
    bool m_failWait = false;
    bool m_failDialog = false;
    bool m_slowPause = false;
    std::function<void()> m_onDialog;
    int m_opened = 0;

    void build() {
        m_service = std::make_unique<AdConfigService>(nullptr);
        AdConfigService::Environment env;
        // The answer is what the service holds when asked; it arrives when the gate lets it.
        env.fetchPlayAds = [this]() -> QCoro::Task<ApiResult> {
            const QByteArray data = m_playAds;
            co_await m_playGate->pass();
            co_return answer(data);
        };
        env.fetchActivityAds = [this]() -> QCoro::Task<ApiResult> { co_return answer(m_activityAds); };
        env.fetchBarsAd = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("x")); };
        env.fetchSideAds = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("x")); };
        env.makePlayer = [this] {
            auto p = std::make_unique<SlowPausePlayer>();
            p->nextDuration = 5000;
            p->slowPause = m_slowPause;
            const PlayAdType order[] = {PlayAdType::preRoll, PlayAdType::resume, PlayAdType::times};
            m_adPlayers.insert(order[m_adPlayers.size()], p.get());
            return p;
        };
        env.preloadImage = [](const QString&) {};
        env.currentUserId = [this] { return m_user; };
        env.currentToken = [this] { return m_token; };
        env.trackClick = [](const QString&, const QString&, const QString&) {};
        m_service->setEnvironment(std::move(env));
        test::await(m_service->init());

        m_main = std::make_unique<test::FakePlayer>();
        m_main->nextDuration = 600'000;
        m_ads = std::make_unique<AdPlayerCoreMixin>();
        AdPlayerCoreMixin::Environment a;
        a.service = [this] { return m_service.get(); };
        a.videoFullscreen = [this] { return m_fullscreen; };
        a.exitVideoFullscreen = [this] { m_fullscreen = false; };
        a.pageShown = [] { return true; };
        a.waitUntilNoDialog = [this](QPointer<QObject>) -> QCoro::Task<bool> {
            co_await test::later();
            if (m_failWait) throw std::runtime_error("dialog state unreadable");
            co_return true;
        };
        a.showAdDialog = [this](QString image, int countDown) -> QCoro::Task<AdAlertController::Action> {
            if (m_failDialog) throw std::runtime_error("dialog failed");
            m_dialogs << image + QLatin1Char('/') + QString::number(countDown);
            if (m_onDialog) m_onDialog();
            co_return AdAlertController::Action::dismissed;
        };
        a.openInvite = [] {};
        a.trackShow = [this](const QString& id, const QString&, const QString&) { m_shows << id; };
        a.startCheck = 0ms;
        m_ads->setEnvironment(std::move(a));
        m_ads->attach({.mainPlayer = [this] { return m_main.get(); }, .requestControlsFocus = [] {}, .floating = [] { return false; }});
        test::followPlayingLikeTheCore(*m_main, *m_ads);
    }

    // A medium opened playing, its length known: the point where a pre-roll comes.
    void mediumReady() {
        QVERIFY(test::await(m_main->open(QStringLiteral("https://m/%1").arg(++m_opened), true)));
        QTRY_VERIFY(m_main->duration() > 0);
        m_ads->beforeResume([] {});
        test::FakePlayer::settleAll();
    }

private Q_SLOTS:
    void init() {
        Registry::clear();
        test::putStorage(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_serial)));
        m_playAds = "{}";
        m_activityAds = "{}";
        m_playGate = std::make_unique<test::Gate>(false);
        m_user = QStringLiteral("u1");
        m_token = QStringLiteral("t1");
        m_adPlayers.clear();
        m_dialogs.clear();
        m_shows.clear();
        m_fullscreen = false;
        m_failWait = false;
        m_failDialog = false;
        m_slowPause = false;
        m_onDialog = {};
    }
    void cleanup() {
        m_ads.reset();
        m_main.reset();
        m_service.reset();
        m_playGate.reset();
        Registry::clear();
    }

    // A new session's pop-ups come from its own configuration and count for its own user:
    // nothing is chosen before both the reloaded configuration and the new profile are in,
    // whichever comes first.
    void popupsWaitForTheNewSession_data() {
        QTest::addColumn<bool>("profileFirst");
        QTest::newRow("configuration first") << false;
        QTest::newRow("profile first") << true;
    }
    void popupsWaitForTheNewSession() {
        QFETCH(bool, profileFirst);
        m_playAds = "{\"vodDetailPopData\":[" + ad(1, "image", 5, 1) + "]}";
        build();
        m_playGate->hold();
        m_playAds = "{\"vodDetailPopData\":[" + ad(2, "image") + "]}";
        // The page hears of the token first; then the session's steps reload the ads.
        m_token = QStringLiteral("t2");
        m_ads->onTokenChanged(m_token);
        const QPointer<AdConfigService> service(m_service.get());
        CrashGuard::spawn([service]() -> QCoro::Task<> {
            if (service) co_await service->reloadConfig();
        });
        m_ads->onProfileLoaded(QStringLiteral("t1")); // a late answer of the last session
        QTest::qWait(20);
        QCOMPARE(m_dialogs, QStringList{});
        if (profileFirst) {
            m_user = QStringLiteral("u2");
            m_ads->onProfileLoaded(m_token);
            QTest::qWait(20);
            QCOMPARE(m_dialogs, QStringList{});
            m_playGate->release();
        } else {
            m_playGate->release();
            QTRY_COMPARE(m_service->playAds().popupAd.value(0).id, 2);
            QTest::qWait(20);
            QCOMPARE(m_dialogs, QStringList{});
            m_user = QStringLiteral("u2");
            m_ads->onProfileLoaded(m_token);
        }
        QTRY_COMPARE(m_dialogs, QStringList{QStringLiteral("https://a/2.jpg/5")});
        QCOMPARE(m_service->getAdShowCount(QStringLiteral("u2"), 2), 1);
        QCOMPARE(m_service->getAdShowCount(QStringLiteral("u1"), 1), 0);
        QCOMPARE(m_service->getAdShowCount(QStringLiteral("u1"), 2), 0);
    }

    // A page entered while the session changes waits for it as well.
    void popupsOnEnterWaitForAChangingSession() {
        m_playAds = "{\"vodDetailPopData\":[" + ad(1, "image") + "]}";
        build();
        m_playGate->hold();
        m_playAds = "{\"vodDetailPopData\":[" + ad(2, "image") + "]}";
        m_token = QStringLiteral("t2");
        m_ads->onTokenChanged(m_token);
        const QPointer<AdConfigService> service(m_service.get());
        CrashGuard::spawn([service]() -> QCoro::Task<> {
            if (service) co_await service->reloadConfig();
        });
        m_ads->scheduleShowPlayAdsOnEnter();
        QTest::qWait(20);
        QCOMPARE(m_dialogs, QStringList{});
        m_user = QStringLiteral("u2");
        m_ads->onProfileLoaded(m_token);
        m_playGate->release();
        QTRY_COMPARE(m_dialogs, QStringList{QStringLiteral("https://a/2.jpg/5")});
        QTest::qWait(20);
        QCOMPARE(m_dialogs.size(), 1);
    }

    // Over the fullscreen video a dialog would sit under it: none is raised, none is counted.
    void popupsNotRaisedOverFullscreenVideo() {
        m_playAds = "{\"vodDetailPopData\":[" + ad(2, "image") + "," + ad(3, "image") + "]}";
        build();
        m_fullscreen = true;
        m_ads->scheduleShowPlayAdsOnEnter();
        QTest::qWait(20);
        QCOMPARE(m_dialogs, QStringList{});
        QCOMPARE(m_shows, QStringList{});
        QCOMPARE(m_service->getAdShowCount(QStringLiteral("u1"), 2), 0);
        // The video goes fullscreen while the first shows: the second is not raised under it.
        m_fullscreen = false;
        m_onDialog = [this] { m_fullscreen = true; };
        m_ads->scheduleShowPlayAdsOnEnter();
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTest::qWait(20);
        QCOMPARE(m_dialogs, QStringList{QStringLiteral("https://a/2.jpg/5")});
        QCOMPARE(m_shows, QStringList{QStringLiteral("2")});
        QCOMPARE(m_service->getAdShowCount(QStringLiteral("u1"), 3), 0);
    }

    // One failure of a sequence of pop-ups (page or start) does not disable the next ones.
    void guardsClearedAfterAFailure_data() {
        QTest::addColumn<bool>("startAds");
        QTest::addColumn<bool>("inDialog");
        QTest::newRow("page, waiting for other dialogs") << false << false;
        QTest::newRow("page, in the dialog") << false << true;
        QTest::newRow("start, waiting for other dialogs") << true << false;
        QTest::newRow("start, in the dialog") << true << true;
    }
    void guardsClearedAfterAFailure() {
        QFETCH(bool, startAds);
        QFETCH(bool, inDialog);
        m_playAds = "{\"vodDetailPopData\":[" + ad(2, "image") + "]}";
        m_activityAds = "{\"list\":[{\"id\":301,\"activity_pic\":\"https://a/301.jpg\",\"ad_duration\":5}]}";
        build();
        (inDialog ? m_failDialog : m_failWait) = true;
        if (startAds) {
            RootAdsHelper helper;
            helper.setEnvironment({
                .service = [this] { return m_service.get(); },
                .waitUntilNoDialog = [this](QPointer<QObject>) -> QCoro::Task<bool> {
                    co_await test::later();
                    if (m_failWait) throw std::runtime_error("dialog state unreadable");
                    co_return true;
                },
                .showAdDialog = [this](QString image, int countDown) -> QCoro::Task<AdAlertController::Action> {
                    if (m_failDialog) throw std::runtime_error("dialog failed");
                    m_dialogs << image + QLatin1Char('/') + QString::number(countDown);
                    co_return AdAlertController::Action::dismissed;
                },
                .openInvite = [] {},
                .trackShow = [](const QString&, const QString&, const QString&) {},
            });
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(helper.scheduleShowActivityAdsOnEnter()));
            QVERIFY(!helper.showingActivityAds());
            m_failWait = m_failDialog = false;
            test::await(helper.scheduleShowActivityAdsOnEnter());
            QCOMPARE(m_dialogs, QStringList{QStringLiteral("https://a/301.jpg/5")});
        } else {
            m_ads->scheduleShowPlayAdsOnEnter();
            QTest::qWait(20);
            QCOMPARE(m_dialogs, QStringList{});
            m_failWait = m_failDialog = false;
            m_ads->scheduleShowPlayAdsOnEnter();
            QTRY_COMPARE(m_dialogs, QStringList{QStringLiteral("https://a/2.jpg/5")});
        }
    }

    // Ad 1 is capped for the first user, so the load preloads ad 2; the next user has not seen
    // ad 1, which is then opened at once. After it, ad 2 must be the medium ad 2 shows.
    void adPlayerHoldsTheAdShown() {
        m_playAds = "{\"play\":[" + ad(1, "video", 5, 1) + "," + ad(2, "video") + "]}";
        build();
        test::FakePlayer* player = m_adPlayers.value(PlayAdType::preRoll);
        QVERIFY(player);
        QTRY_COMPARE(player->playlist(), media(1));
        m_service->recordAdShown(1);
        test::await(m_service->reloadConfig());
        QTRY_COMPARE(player->playlist(), media(2));
        m_user = QStringLiteral("u2");

        mediumReady();
        QTRY_COMPARE(m_ads->currentAd().value_or(PlayAd{}).id, 1);
        QTRY_COMPARE(player->playlist(), media(1));
        QTRY_VERIFY(player->playing());
        m_ads->dismissAd();
        test::await(m_ads->reset()); // the next episode
        mediumReady();
        QTRY_COMPARE(m_ads->currentAd().value_or(PlayAd{}).id, 2);
        QTRY_COMPARE(player->playlist(), media(2));
        QTRY_VERIFY(player->playing());
    }

    // A load while a video ad plays (a new session) does not swap the medium under it; the
    // next ad is preloaded once it ends.
    void loadDuringAVideoAdLeavesItsMedium_data() {
        QTest::addColumn<bool>("slowPause");
        QTest::newRow("pause reported at once") << false;
        QTest::newRow("pause reported later") << true;
    }
    void loadDuringAVideoAdLeavesItsMedium() {
        QFETCH(bool, slowPause);
        m_slowPause = slowPause;
        m_playAds = "{\"play\":" + ad(1, "video") + "}";
        build();
        test::FakePlayer* player = m_adPlayers.value(PlayAdType::preRoll);
        mediumReady();
        QCOMPARE(m_ads->currentAd().value_or(PlayAd{}).id, 1);
        QTRY_VERIFY(player->playing());
        m_playAds = "{\"play\":" + ad(3, "video") + "}";
        test::await(m_service->reloadConfig());
        QTest::qWait(10);
        QCOMPARE(player->playlist(), media(1));
        QVERIFY(player->playing());
        m_ads->dismissAd();
        if (slowPause) {
            QTest::qWait(10);
            QCOMPARE(player->playlist(), media(1));
            player->reportPlaying(false);
        }
        QTRY_COMPARE(player->playlist(), media(3));
        QVERIFY(!player->playing());
    }

    // A countdown or interval below zero is as invalid as 0: no in-player ad without an end,
    // no timed ad on every tick.
    void timedIntervalBelowZeroIsTheDefault() {
        m_playAds = "{\"card\":[{\"id\":4,\"play_ad_url\":\"https://a/4.jpg\",\"count_down_time\":5,\"show_one_begin\":-5}]}";
        build();
        QCOMPARE(m_ads->timesAdIntervalSecondsFromConfig(), AdPlayerCoreMixin::kDefaultTimesIntervalSeconds);
        mediumReady();
        for (int tick = 0; tick < 3; ++tick) m_ads->checkAndShowTimesAd();
        QVERIFY(!m_ads->isAdPlaying());
    }

    // The desktop's media keys reach the page's video through the page setup: while the
    // page's ad shows they leave it alone, afterwards they drive it again.
    void mediaKeysLeaveTheVideoUnderAnAd() {
        m_playAds = "{\"play\":" + ad(11, "image") + "}";
        build();
        m_ads.reset();
        Registry::put(std::move(m_service));
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        auto& film = Registry::put(std::make_unique<VideoPlayerController>([] { return std::make_unique<test::FakePlayer>(); }));
        RootPageSetup::connectVideoPlayer(root, film);
        MediaSession session;
        RootPageSetup::connectMediaSession(root, film, session, RootPageIndex::VideoPlayer, PipSource::VideoPlayer);
        root.selectVideoPlayer(QVariant());
        QTRY_COMPARE(session.player(), film.player());
        auto* engine = static_cast<test::FakePlayer*>(film.player());
        engine->reportDuration(600'000);
        engine->play();
        QTRY_VERIFY(engine->playing());
        film.ads()->beforeResume([] {});
        QTRY_VERIFY(film.isAdPlaying());
        QTRY_VERIFY(!engine->playing());
        session.play();
        session.playPause();
        session.seekBy(5000);
        test::FakePlayer::settleAll();
        QVERIFY(!engine->playing());
        QCOMPARE(engine->seeks, QList<qint64>{});
        QVERIFY(film.isAdPlaying());
        film.ads()->dismissAd();
        QTRY_VERIFY(engine->playing());
        session.playPause();
        QTRY_VERIFY(!engine->playing());
        Registry::clear();
    }
};

VELMORO_TEST_MAIN(TestAdsPolicy)
#include "tst_ads_policy.moc"
