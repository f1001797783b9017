// The Player contract: the same cases against the real engine (libmpv, a generated clip,
// software render path, offscreen) and against the fake the controller tests use. The fake
// must report in the engine's order, or the controller tests pass on an order users never see.
#include "engine/engine.h"
#include "engine/mpv_player.h"
#include "player/fake_player.h"
#include "support/test_support.h"

#include <QStandardPaths>
#include <QTest>

using namespace velmoro;

namespace {

constexpr qint64 kClipMs = 3000;

// Every notification of the player, in order, with the open's answer among them.
class Recorder : public QObject {
public:
    QStringList log;
    explicit Recorder(Player& p) {
        connect(&p, &Player::durationChanged, this, [this](qint64 d) { log << (d > 0 ? "duration>0" : "duration:0"); });
        connect(&p, &Player::playingChanged, this, [this](bool v) { log << (v ? "playing:1" : "playing:0"); });
        connect(&p, &Player::completedChanged, this, [this](bool v) { log << (v ? "completed:1" : "completed:0"); });
    }
    qsizetype at(const QString& entry, qsizetype from = 0) const { return log.indexOf(entry, from); }
};

QCoro::Task<> openAndNote(Player& p, QString url, bool play, QStringList& log, std::optional<bool>& answer) {
    const bool ok = co_await p.open(url, play);
    log << QStringLiteral("opened");
    answer = ok;
}

} // namespace

class TestPlayerContract : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<Player> m_player;
    test::FakePlayer* m_fake = nullptr;

    Player& make() {
        QFETCH(bool, real);
        m_fake = nullptr;
        if (real) {
            m_player = std::make_unique<MpvPlayer>();
        } else {
            auto fake = std::make_unique<test::FakePlayer>();
            fake->nextDuration = kClipMs;
            m_fake = fake.get();
            m_player = std::move(fake);
        }
        return *m_player;
    }
    // Waits for the open's answer and the medium's length.
    void openAndWait(Player& p, bool play) {
        QVERIFY(test::await(p.open(m_clip, play)));
        QTRY_VERIFY_WITH_TIMEOUT(p.duration() > 0, 5000);
        if (play) QTRY_VERIFY_WITH_TIMEOUT(p.playing(), 5000);
    }
    // The medium plays out: the clip runs to its end, the fake is told.
    void playOut() {
        if (m_fake) m_fake->reachEnd();
    }
    static void engines() {
        QTest::addColumn<bool>("real");
        QTest::newRow("mpv") << true;
        QTest::newRow("fake") << false;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::makeClip(m_clip, QStringLiteral("testsrc2=duration=3:size=160x120:rate=25")));
        Engine::initialize();
    }
    void cleanup() { m_player.reset(); }

    // Nothing changes inside the call; the open answers once the medium is loaded; the length
    // goes from 0 to the medium's once, before playing (which callers must not expect at the
    // open's answer: the length may come after it).
    void openReportsTheLengthBeforePlaying_data() { engines(); }
    void openReportsTheLengthBeforePlaying() {
        Player& p = make();
        Recorder r(p);
        std::optional<bool> answer;
        QCoro::Task<> opening = openAndNote(p, m_clip, true, r.log, answer);
        QVERIFY(r.log.isEmpty());
        QVERIFY(!p.playing());
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        QVERIFY(*answer);
        QTRY_VERIFY_WITH_TIMEOUT(p.playing(), 5000);
        QVERIFY(qAbs(p.duration() - kClipMs) <= 100);
        QCOMPARE(r.log.count(QStringLiteral("duration>0")), 1);
        QVERIFY2(r.at("duration>0") < r.at("playing:1"), qPrintable(r.log.join(' ')));
        QCOMPARE(p.playlist(), QStringList{m_clip});
    }

    void openPausedStaysPaused_data() { engines(); }
    void openPausedStaysPaused() {
        Player& p = make();
        Recorder r(p);
        openAndWait(p, false);
        QTest::qWait(100);
        QVERIFY2(!r.log.contains(QStringLiteral("playing:1")), qPrintable(r.log.join(' ')));
        QCOMPARE(p.position(), qint64(0));
    }

    // A second open replaces the first before it loaded: the first answers false.
    void aReplacedOpenAnswersFalse_data() { engines(); }
    void aReplacedOpenAnswersFalse() {
        Player& p = make();
        Recorder r(p);
        auto first = p.open(m_clip, false);
        auto second = p.open(m_clip, true);
        QVERIFY(!test::await(std::move(first)));
        QVERIFY(test::await(std::move(second)));
        QTRY_VERIFY_WITH_TIMEOUT(r.log.contains(QStringLiteral("playing:1")), 5000);
        QCOMPARE(r.log.count(QStringLiteral("duration>0")), 1);
    }

    // Opening over a playing medium: it stops playing, the length goes to 0 and comes back for
    // the new one, then it plays again.
    void reopenReportsTheLengthAgain_data() { engines(); }
    void reopenReportsTheLengthAgain() {
        Player& p = make();
        openAndWait(p, true);
        Recorder r(p);
        QVERIFY(test::await(p.open(m_clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(p.playing() && p.duration() > 0, 5000);
        const QString seen = r.log.join(' ');
        QVERIFY2(r.at("playing:0") >= 0 && r.at("duration:0") >= 0, qPrintable(seen));
        QVERIFY2(r.at("duration:0") < r.at("duration>0") && r.at("duration>0") < r.at("playing:1", r.at("playing:0")),
                 qPrintable(seen));
    }

    // pause and play take effect later, never inside the call.
    void pauseAndPlayTakeEffectLater_data() { engines(); }
    void pauseAndPlayTakeEffectLater() {
        Player& p = make();
        openAndWait(p, true);
        Recorder r(p);
        p.pause();
        QVERIFY(p.playing());
        QTRY_VERIFY_WITH_TIMEOUT(!p.playing(), 5000);
        p.play();
        QVERIFY(!p.playing());
        QTRY_VERIFY_WITH_TIMEOUT(p.playing(), 5000);
        QCOMPARE(r.log, (QStringList{"playing:0", "playing:1"}));
    }

    // A seek lands later, clamped to the medium.
    void seeksLandLaterWithinTheMedium_data() { engines(); }
    void seeksLandLaterWithinTheMedium() {
        Player& p = make();
        openAndWait(p, false);
        p.seek(1500);
        QCOMPARE(p.position(), qint64(0));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(p.position() - 1500) <= 50, 5000);
        p.seek(-4000);
        QTRY_COMPARE_WITH_TIMEOUT(p.position(), qint64(0), 5000);
        p.seek(60000);
        QTRY_VERIFY_WITH_TIMEOUT(p.position() >= p.duration() - 200, 5000);
        QVERIFY(p.position() <= p.duration());
        QVERIFY(!p.playing());
        // Played from there, it ends at once.
        p.play();
        QTRY_VERIFY_WITH_TIMEOUT(p.completed(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.playing(), 5000);
    }

    // At the end: completed and no longer playing, the medium still loaded; played again, it
    // starts over.
    void theEndIsCompletedThenPaused_data() { engines(); }
    void theEndIsCompletedThenPaused() {
        Player& p = make();
        openAndWait(p, true);
        Recorder r(p);
        playOut();
        QTRY_VERIFY_WITH_TIMEOUT(p.completed() && !p.playing(), 10000);
        // Both once; the engine has told them either way round (paused first, as seen so far).
        QVERIFY2(r.log.count(QStringLiteral("completed:1")) == 1 && r.log.count(QStringLiteral("playing:0")) == 1,
                 qPrintable(r.log.join(' ')));
        QVERIFY(p.position() >= p.duration() - 100);
        QVERIFY(p.duration() > 0); // the medium stays loaded
        p.play();
        QTRY_VERIFY_WITH_TIMEOUT(p.playing(), 5000);
        QVERIFY(!p.completed());
        QVERIFY(p.position() < p.duration() - 500);
    }

    // stop unloads later: playing false, length and position back to 0, an empty playlist.
    void stopUnloadsLater_data() { engines(); }
    void stopUnloadsLater() {
        Player& p = make();
        openAndWait(p, true);
        p.stop();
        QVERIFY(p.playing());
        QVERIFY(p.duration() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!p.playing() && p.duration() == 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(p.position(), qint64(0), 5000);
        QVERIFY(!p.completed());
        QVERIFY(p.playlist().isEmpty());
    }

    // Stopped before it loaded, an open answers false.
    void stopBeforeTheMediumLoadedFailsTheOpen_data() { engines(); }
    void stopBeforeTheMediumLoadedFailsTheOpen() {
        Player& p = make();
        auto opening = p.open(m_clip, true);
        p.stop();
        QVERIFY(!test::await(std::move(opening)));
        QTest::qWait(100);
        QVERIFY(!p.playing());
        QCOMPARE(p.duration(), qint64(0));
    }
};

VELMORO_TEST_MAIN(TestPlayerContract)
#include "tst_player_contract.moc"
