// The long-video controller over the real libmpv engine: two generated episodes play through,
// with the duration and positions reported, progress saved on the way, and the next episode
// started when the first completes.
#include "engine/engine.h"
#include "engine/player.h"
#include "history_fixture.h"
#include "pages/video_player/video_player_controller.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace velmoro;

class TestPlayerPlayback : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_clips;
    QList<QJsonObject> m_saved;

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        for (int n : {1, 2}) {
            const QString clip = m_dir.filePath(QStringLiteral("episode%1.mp4").arg(n));
            QVERIFY(test::makeClip(clip, QStringLiteral("testsrc2=duration=12:size=160x120:rate=15"), 12));
            m_clips << clip;
        }
        Engine::initialize();
        test::putHistory([this](const QJsonObject& e) { m_saved << e; });
    }

    void playsBothEpisodesSavingOnTheWay() {
        Player* player = nullptr;
        VideoPlayerController c([&player] {
            auto p = Engine::createPlayer();
            player = p.get();
            return p;
        });
        PlayerCoreController::Environment env;
        env.toast = [](const QString&) {};
        env.autoPlayNext = [] { return true; };
        env.remoteHistory = []() -> QCoro::Task<QList<History>> { co_return QList<History>(); };
        env.pushEvent = [](const QString&, const QJsonObject&) {};
        env.pipMode = [] { return false; };
        c.setEnvironment(env);
        VideoPlayerController::Requests r;
        r.vodInfo = [](QString id) { return test::answered(200, QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}}}}); };
        r.comments = [](QString) { return test::answered(200, QJsonObject{{"list", QJsonArray{}}}); };
        r.playList = [this](QString) {
            QJsonArray urls;
            for (int n : {1, 2})
                urls << QJsonObject{{"name", QStringLiteral("第%1集").arg(n)}, {"vurl_id", 10 + n}, {"url", m_clips.at(n - 1)}};
            return test::answered(200, QJsonObject{{"urls", urls}});
        };
        r.detail = [](QString, qint64) { return test::answered(500); };
        r.resources = [](qint64) { return test::answered(500); }; // each episode plays its own address
        c.setRequests(r);
        c.player();
        QVERIFY(player);

        QSignalSpy positions(player, &Player::positionChanged);
        test::await(c.init(QVariantMap{{"id", "v1"}, {"entrance", "test"}}));
        QTRY_COMPARE_WITH_TIMEOUT(player->playlist(), QStringList{m_clips.at(0)}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->duration() - 12000) <= 200, 10000);
        c.selectRate(QStringLiteral("3.0")); // 12 s of medium in about 4

        // Completion moves on to the second episode and plays it.
        QTRY_COMPARE_WITH_TIMEOUT(c.currentPlayUrlIdValue(), 12, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(player->playlist(), QStringList{m_clips.at(1)}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);

        QVERIFY(positions.count() >= 10);
        // Progress of the first episode went to the service about every 5 s of playback, in order.
        QList<qint64> firstEpisode;
        for (const QJsonObject& e : m_saved)
            if (e.value("vurl_id").toInteger() == 11) firstEpisode << e.value("nowtime").toInteger();
        // The finished episode is saved at 0 last, so that it starts from the beginning next time.
        // (5, 10, 0 normally; a second late under load when a position notification is skipped.)
        QVERIFY2(firstEpisode.size() == 3 && firstEpisode.last() == 0,
                 qPrintable(QStringLiteral("saves %1").arg(QVariant::fromValue(firstEpisode).toStringList().join(','))));
        QVERIFY(firstEpisode.at(0) >= 5 && firstEpisode.at(0) <= 6);
        QVERIFY(firstEpisode.at(1) - firstEpisode.at(0) >= 5 && firstEpisode.at(1) <= 11);
        QCOMPARE(m_saved.first().value("totaltime").toInteger(), 12);
        QCOMPARE(m_saved.first().value("play_url").toString(), m_clips.at(0));
        const auto local = HistoryService::to().getEpisodeHistory(QStringLiteral("v1"), 11);
        QVERIFY(local);
        QCOMPARE(local->playPosition, std::optional<qint64>(0));
    }
};

VELMORO_TEST_MAIN(TestPlayerPlayback)
#include "tst_player_playback.moc"
