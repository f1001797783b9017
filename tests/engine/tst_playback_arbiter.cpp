// One thing plays at a time: the rule on test players (whatever order and turn their
// notifications come in), then on real libmpv players made by the engine.
#include "engine/engine.h"
#include "engine/playback_arbiter.h"
#include "engine/player.h"
#include "player/fake_player.h"
#include "support/test_support.h"

#include <QStandardPaths>
#include <QTimer>
#include <map>

using namespace velmoro;
using velmoro::test::FakePlayer;

namespace {
// Players by letter: "ab" are a and b.
struct Players {
    PlaybackArbiter arbiter;
    std::map<QChar, std::unique_ptr<FakePlayer>> byName;

    // `before` play already when they join.
    explicit Players(const QString& names, const QString& before = {}) {
        for (QChar c : names) {
            byName[c] = std::make_unique<FakePlayer>();
            byName[c]->reportDuration(60'000); // a medium loaded, paused
            if (before.contains(c)) byName[c]->reportPlaying(true);
            arbiter.join(byName[c].get());
        }
    }
    FakePlayer* operator[](QChar c) { return byName.at(c).get(); }
    QString playing() const {
        QString out;
        for (const auto& [name, p] : byName)
            if (p->playing()) out += name;
        return out;
    }
};
} // namespace

class TestPlaybackArbiter : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // m: the page's main video, x: an ad shown for m, o: the other page's video (or the floating
    // one), c: a short clip or a hover preview. `before` play already, then each of `starts`
    // plays in turn.
    void onlyTheLastStartPlays_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("after");
        QTest::newRow("a clip starts beside the floating video") << "o" << "c" << "c";
        QTest::newRow("the other page's video starts") << "m" << "o" << "o";
        QTest::newRow("all others pause") << "mo" << "c" << "c";
        QTest::newRow("back to the first") << "" << "mom" << "m";
        QTest::newRow("the ad pauses the floating video") << "o" << "x" << "x";
        QTest::newRow("the ad's own video starting keeps it") << "x" << "m" << "mx";
        QTest::newRow("another video starting pauses the ad") << "x" << "o" << "o";
        QTest::newRow("a clip starting pauses the ad") << "x" << "c" << "c";
        QTest::newRow("the ad after its video resumed") << "" << "mx" << "x";
    }
    void onlyTheLastStartPlays() {
        QFETCH(QString, before);
        QFETCH(QString, starts);
        QFETCH(QString, after);
        Players p(QStringLiteral("cmox"), before);
        p.arbiter.setPlaysFor(p['x'], p['m']);
        for (QChar c : starts) {
            p[c]->play();
            QTRY_VERIFY(p[c]->playing());
        }
        QTRY_COMPARE(p.playing(), after);
        QTest::qWait(20); // and stays so
        QCOMPARE(p.playing(), after);
    }

    // An ad player serves whichever page shows an ad: it is the newest page's ad, not the first's.
    void anAdServesTheLastPageItWasShownFor() {
        Players p(QStringLiteral("mox"));
        p.arbiter.setPlaysFor(p['x'], p['o']);
        p.arbiter.setPlaysFor(p['x'], p['m']);
        p['x']->play();
        QTRY_VERIFY(p['x']->playing());
        p['o']->play();
        QTRY_COMPARE(p.playing(), QStringLiteral("o"));
    }

    // Two players that play again whenever they are paused do not pause each other for ever.
    void twoPlayersRestartingThemselvesEndTheirFight() {
        Players p(QStringLiteral("ab"));
        int pauses = 0;
        for (QChar c : {QChar(u'a'), QChar(u'b')}) {
            FakePlayer* self = p[c];
            connect(self, &Player::playingChanged, self, [self, &pauses](bool playing) {
                if (playing) return;
                ++pauses;
                QTimer::singleShot(0, self, [self] { self->play(); });
            });
        }
        p['a']->play();
        QTRY_VERIFY(p['a']->playing());
        p['b']->play();
        QTRY_VERIFY(pauses > 0); // the rule acted
        QTRY_COMPARE(p.playing(), QStringLiteral("ab"));
        const int settled = pauses;
        QTest::qWait(100);
        QCOMPARE(pauses, settled);
        QVERIFY2(pauses < 10, qPrintable(QString::number(pauses)));
    }

    void aPlayerGoneLeavesTheRule() {
        Players p(QStringLiteral("a"));
        {
            FakePlayer gone;
            p.arbiter.join(&gone);
            p.arbiter.setPlaysFor(p['a'], &gone);
            QCOMPARE(p.arbiter.size(), 2);
        }
        QCOMPARE(p.arbiter.size(), 1);
        p['a']->play();
        QTRY_VERIFY(p['a']->playing());
    }

    // The engine's own players, each kind, on a local clip: starting one pauses the one playing.
    void realPlayersPlayOneAtATime() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::makeClip(clip, QStringLiteral("testsrc2=duration=20:size=160x120:rate=25"), 20));
        std::unique_ptr<Player> film = Engine::createPlayer(PlayerUse::content);
        std::unique_ptr<Player> preview = Engine::createPlayer(PlayerUse::shortClip);
        std::unique_ptr<Player> ad = Engine::createPlayer(PlayerUse::advert);
        QVERIFY(test::await(film->open(clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(film->playing(), 10000);
        QVERIFY(test::await(preview->open(clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(preview->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!film->playing(), 10000);

        // The film's ad: it pauses the preview, and the film playing again keeps it.
        PlaybackArbiter::instance().setPlaysFor(ad.get(), film.get());
        QVERIFY(test::await(ad->open(clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(ad->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->playing(), 10000);
        film->play();
        QTRY_VERIFY_WITH_TIMEOUT(film->playing(), 10000);
        QTest::qWait(300);
        QVERIFY(ad->playing());
        QVERIFY(!preview->playing());

        // The preview again: it pauses both.
        preview->play();
        QTRY_VERIFY_WITH_TIMEOUT(preview->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!film->playing() && !ad->playing(), 10000);
        QTest::qWait(300);
        QVERIFY(preview->playing());
    }
};

VELMORO_TEST_MAIN(TestPlaybackArbiter)
#include "tst_playback_arbiter.moc"
