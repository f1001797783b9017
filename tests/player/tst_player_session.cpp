// The playback session alone (fake engine, history as plain functions): resume, progress, the
// end, and the ad layer's hold on the resume.
#include "fake_player.h"
#include "pages/player_core/playback_session.h"
#include "pages/video_player/video_player_controller.h"
#include "support/test_support.h"

#include <QSignalSpy>

using namespace velmoro;

namespace {

struct Saved {
    QString vodId;
    qint64 vurlId;
    qint64 position;
};

VideoPlayUrls episodeNo(qint64 vurlId) {
    VideoPlayUrls e;
    e.vurlId = vurlId;
    e.name = QStringLiteral("第%1集").arg(vurlId);
    return e;
}

VodInfo vodNamed(const QString& id) {
    VodInfo v;
    v.vodId = id;
    return v;
}

// Holds the resume back until the test plays the pre-roll to its end.
class PreRoll : public PlayerAdHooks {
public:
    std::function<void()> pending;
    void beforeResume(const std::function<void()>& resume) override { pending = resume; }
};

} // namespace

class TestPlayerSession : public QObject {
    Q_OBJECT
    std::unique_ptr<PlaybackSession> m_session;
    test::FakePlayer* m_player = nullptr;
    QList<Saved> m_saved;
    QHash<qint64, qint64> m_history; // vurlId -> saved position, for any video

    PlaybackSession::Environment environment() {
        PlaybackSession::Environment env;
        env.episodeHistory = [this](const QString&, qint64 vurlId) -> std::optional<VideoHistory> {
            if (!m_history.contains(vurlId)) return std::nullopt;
            VideoHistory h;
            h.playPosition = m_history.value(vurlId);
            return h;
        };
        env.saveHistory = [this](qint64, qint64 position, VodInfo vod, QString, qint64 vurlId, QString) -> QCoro::Task<> {
            m_saved.append({vod.vodId.value_or(QString()), vurlId, position});
            co_return;
        };
        return env;
    }

    static std::unique_ptr<Player> fakePlayer(test::FakePlayer** out) {
        auto p = std::make_unique<test::FakePlayer>();
        p->nextDuration = 600 * 1000;
        *out = p.get();
        return p;
    }

private slots:
    void init() {
        m_saved.clear();
        m_history.clear();
        m_session = std::make_unique<PlaybackSession>([this] { return fakePlayer(&m_player); });
        m_session->setEnvironment(environment());
        connect(m_session.get(), &PlaybackSession::mediumReady, m_session.get(), &PlaybackSession::resume);
    }

    void resumesAndSavesForTheOpenedEpisode() {
        m_history.insert(12, 125);
        QVERIFY(test::await(m_session->open("u12", episodeNo(12), std::nullopt, "v1", 1)));
        QTRY_COMPARE(m_player->seeks, QList<qint64>{120000}); // at the length, after the open
        // The video's information arrives after the episode opened: saves name it from then on.
        m_player->reportPosition(126000);
        QVERIFY(m_saved.isEmpty());
        m_session->attachVod(vodNamed("v1"), 1);
        m_player->reportPosition(131000);
        QCOMPARE(m_saved.size(), 1);
        QCOMPARE(m_saved[0].vodId, QStringLiteral("v1"));
        QCOMPARE(m_saved[0].vurlId, qint64(12));
        QCOMPARE(m_saved[0].position, qint64(131));
        // Information of another load (a video opened since) is not this episode's.
        m_session->attachVod(vodNamed("v2"), 2);
        m_player->reportPosition(140000);
        QCOMPARE(m_saved.last().vodId, QStringLiteral("v1"));
    }

    // Both of the engine's end notices make one end; a drag's positions are neither.
    void endsOnceAndNotWhileDragging() {
        QSignalSpy ended(m_session.get(), &PlaybackSession::ended);
        QVERIFY(test::await(m_session->open("u11", episodeNo(11), vodNamed("v1"), "v1", 1)));
        m_session->setDragging(true);
        m_player->reportPosition(600000);
        QTest::qWait(PlaybackSession::kCompletionDebounceMs + 50);
        QCOMPARE(ended.count(), 0);
        QVERIFY(m_saved.isEmpty());
        m_session->setDragging(false);
        m_player->reportPosition(599999);
        m_player->reportCompleted(true);
        QTRY_COMPARE(ended.count(), 1);
        QTest::qWait(PlaybackSession::kCompletionDebounceMs + 50);
        QCOMPARE(ended.count(), 1);
    }

    void finishReopensPausedAtTheStartOnlyWhenAsked_data() {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("stays") << true;
        QTest::newRow("the next follows") << false;
    }
    void finishReopensPausedAtTheStartOnlyWhenAsked() {
        QFETCH(bool, reopen);
        m_history.insert(11, 300);
        QVERIFY(test::await(m_session->open("u11", episodeNo(11), vodNamed("v1"), "v1", 1)));
        QTRY_COMPARE(m_player->seeks.size(), 1);
        test::await(m_session->finish(reopen));
        if (reopen) QTRY_VERIFY(m_player->duration() > 0);
        QCOMPARE(m_saved.last().position, qint64(0));
        QCOMPARE(m_player->stops, 1);
        QCOMPARE(m_player->opens.size(), reopen ? 2 : 1);
        if (reopen) QVERIFY(!m_player->opens.last().play);
        QCOMPARE(m_player->seeks.size(), 1); // the reopened episode starts at 0, whatever the history says
    }

    // An ad layer can hold the resume back (a pre-roll): nothing seeks until it lets go.
    void adLayerHoldsTheResume() {
        VideoPlayerController c([this] { return fakePlayer(&m_player); });
        PlayerCoreController::Environment env;
        env.episodeHistory = environment().episodeHistory;
        env.saveHistory = environment().saveHistory;
        c.setEnvironment(env);
        auto preRoll = std::make_unique<PreRoll>();
        PreRoll* ads = preRoll.get();
        c.setAdHooks(std::move(preRoll));
        m_history.insert(11, 65);
        VideoPlayUrls e = episodeNo(11);
        e.url = QStringLiteral("u11");
        QVERIFY(test::await(c.session().open("u11", e, vodNamed("v1"), "v1", 1)));
        QTRY_VERIFY(ads->pending);
        QVERIFY(m_player->seeks.isEmpty());
        ads->pending();
        QCOMPARE(m_player->seeks, QList<qint64>{60000});
    }
};

VELMORO_TEST_MAIN(TestPlayerSession)
#include "tst_player_session.moc"
