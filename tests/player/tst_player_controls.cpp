// The decisions of the video controls: keys, volume limits, double-click, bars and menus.
#include "fake_player.h"
#include "pages/player_core/player_controls.h"
#include "pages/video_player/video_player_controller.h"
#include "support/test_support.h"

using namespace velmoro;

// Keys, pointer moves and click times are handed to PlayerControls as plain calls, so no window or
// input events are needed; the effects are read from the fake player, the controller's view and
// two counters.
class TestPlayerControls : public QObject {
    Q_OBJECT
    std::unique_ptr<VideoPlayerController> m_c;
    // Borrowed: the controller owns the player its factory returns. The pointer is set when the
    // factory runs and is valid until m_c is reset.
    test::FakePlayer* m_player = nullptr;
    int m_toggles = 0;
    int m_exits = 0;

    // The controls keep a bare pointer to the controller, so they must go first. A test holds them
    // in a local variable, which is gone before cleanup() resets m_c.
    std::unique_ptr<PlayerControls> controls() {
        auto c = std::make_unique<PlayerControls>();
        c->setController(m_c.get());
        c->onToggleFullscreen = [this] { ++m_toggles; };
        c->onExitFullscreen = [this] { ++m_exits; };
        return c;
    }

private slots:
    void init() {
        m_c = std::make_unique<VideoPlayerController>([this] {
            auto p = std::make_unique<test::FakePlayer>();
            m_player = p.get();
            return p;
        });
        // The factory runs on this call; before it m_player does not point at this test's player.
        m_c->player();
        test::await(m_player->open("https://m/x", true));
        // Has to come after the open, whose load sets the length to 0. With a length of 600 s and
        // no pause the fake counts as playing, the state each key row starts from.
        m_player->reportDuration(600000);
        m_player->seeks.clear();
        m_toggles = m_exits = 0;
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The marker is -1 ms; the real request for one second before the start is -1000 ms, so
        // the two cannot be confused.
        QTest::addColumn<qint64>("seekTo"); // -1: no seek
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<int>("exits");
        const int none = Qt::NoModifier;
        QTest::newRow("space pauses") << int(Qt::Key_Space) << none << qint64(-1) << false << 0 << 0;
        QTest::newRow("media toggle") << int(Qt::Key_MediaTogglePlayPause) << none << qint64(-1) << false << 0 << 0;
        // Targets count from the 1000 ms that keys() reports: 1000 - 10000 = -9000. The controls
        // pass it on unlimited, and the player brings it into range.
        QTest::newRow("J: -10 s") << int(Qt::Key_J) << none << qint64(-9000) << true << 0 << 0;
        QTest::newRow("I: +10 s") << int(Qt::Key_I) << none << qint64(11000) << true << 0 << 0;
        QTest::newRow("left at 1 s asks for -1 s") << int(Qt::Key_Left) << none << qint64(-1000) << true << 0 << 0;
        QTest::newRow("right: +2 s") << int(Qt::Key_Right) << none << qint64(3000) << true << 0 << 0;
        QTest::newRow("F toggles fullscreen") << int(Qt::Key_F) << none << qint64(-1) << true << 1 << 0;
        QTest::newRow("escape leaves it") << int(Qt::Key_Escape) << none << qint64(-1) << true << 0 << 1;
        QTest::newRow("a modifier: nothing") << int(Qt::Key_Left) << int(Qt::ControlModifier) << qint64(-1) << true << 0 << 0;
        QTest::newRow("shift space: nothing") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << qint64(-1) << true << 0 << 0;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(qint64, seekTo);
        QFETCH(bool, playing);
        QFETCH(int, toggles);
        QFETCH(int, exits);
        auto c = controls();
        m_player->reportPosition(1000);
        c->handleKey(key, modifiers);
        if (seekTo == -1) QVERIFY(m_player->seeks.isEmpty());
        else QCOMPARE(m_player->seeks, QList<qint64>{seekTo});
        // Polled because the fake pauses on a later turn of the event loop. Seeks and the
        // fullscreen callbacks are recorded inside the call and need no wait.
        QTRY_COMPARE(m_player->playing(), playing);
        QCOMPARE(m_toggles, toggles);
        QCOMPARE(m_exits, exits);
    }

    void volumeLimits_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("expected");
        // A step is 5, as 50 to 55 shows; 98 + 5 and 3 - 5 would leave the range and end at its
        // limits.
        QTest::newRow("98 up gives 100") << 98.0 << int(Qt::Key_Up) << 100.0;
        QTest::newRow("3 down gives 0") << 3.0 << int(Qt::Key_Down) << 0.0;
        QTest::newRow("50 up gives 55") << 50.0 << int(Qt::Key_Up) << 55.0;
    }
    void volumeLimits() {
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(double, expected);
        m_player->setVolume(start);
        controls()->handleKey(key, Qt::NoModifier);
        // Read at once, since the fake changes its volume inside the call, unlike play and pause.
        QCOMPARE(m_player->volume(), expected);
    }

    void doubleClick_data() {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("399 ms") << qint64(399) << true;
        // The limit itself is already too late: a second release counts only under 400 ms.
        QTest::newRow("400 ms") << qint64(400) << false;
        QTest::newRow("401 ms") << qint64(401) << false;
    }
    void doubleClick() {
        QFETCH(qint64, gap);
        QFETCH(bool, toggles);
        auto c = controls();
        // The time is an argument, so the gaps are exact to the millisecond and nothing has to
        // wait. The first release has no partner and reports false.
        QVERIFY(!c->released(100000));
        QCOMPARE(c->released(100000 + gap), toggles);
        QCOMPARE(m_toggles, toggles ? 1 : 0);
    }

    void barsHideAfterFiveSecondsUnlessAMenuHoldsThem() {
        auto c = controls();
        ControlsMenu speed;
        speed.setController(m_c.get());
        // Longer than the moment between the two exits and the isOpen() check below, so the menu
        // is certain to be seen still open.
        speed.setCloseDelay(1000);
        QVERIFY(c->barsVisible());
        c->pointerMoved();
        speed.press();
        speed.menuEntered();
        QVERIFY(m_c->view()->forceDisplayControl());
        // The hide timer fires while the pointer rests on the menu: the bars stay.
        c->pointerMoved(); // restarted with the forced-display check
        QVERIFY(c->hideTimerActive());
        // The extra second is slack for a slow machine; the expiry itself is what the next check
        // depends on.
        QTRY_VERIFY_WITH_TIMEOUT(!c->hideTimerActive(), PlayerControls::kHideMs + 1000);
        QVERIFY(c->barsVisible());
        // Leaving the menu and the button closes it after 1 s; the next expiry hides the bars.
        speed.menuExited();
        speed.buttonExited();
        QVERIFY(speed.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!speed.isOpen(), 1500);
        QVERIFY(!m_c->view()->forceDisplayControl());
        // The timer has already run out and is not active, so a new move is needed to start the
        // countdown that hides the bars.
        c->pointerMoved();
        QTRY_VERIFY_WITH_TIMEOUT(!c->barsVisible(), PlayerControls::kHideMs + 1000);
        // Hidden bars stay mounted until their fade is reported as finished; with no view to
        // animate them, the test reports it.
        c->fadeFinished();
        QVERIFY(!c->mount());
    }

    // Leaving normally hides the bars at once, without the timer. Each of the two holds is tried
    // alone and then taken away, so the last exit shows that nothing else kept them.
    void leavingKeepsBarsWhileDraggingOrForced() {
        auto c = controls();
        m_c->view()->setForceDisplayControl(true);
        c->pointerExited();
        QVERIFY(c->barsVisible());
        m_c->view()->setForceDisplayControl(false);
        c->seekStarted();
        QVERIFY(m_c->view()->isDragging());
        c->pointerExited();
        QVERIFY(c->barsVisible());
        c->seekEnded();
        QVERIFY(!m_c->view()->isDragging());
        c->pointerExited();
        QVERIFY(!c->barsVisible());
    }

    void fullscreenStartsHiddenAndTheFirstMoveShows() {
        auto c = controls();
        c->setFullscreen(true);
        // Entering fullscreen takes the bars away without a fade, so no fadeFinished() is needed
        // here.
        QVERIFY(!c->mount());
        c->pointerMoved();
        QVERIFY(c->mount() && c->barsVisible());
    }

    void episodePanelStaysWhileThePointerIsOnIt() {
        ControlsMenu episodes;
        episodes.setController(m_c.get());
        episodes.setEpisodes(true);
        episodes.setCloseDelay(50);
        episodes.press();
        QVERIFY(m_c->view()->showEpisodeMask());
        episodes.buttonExited();
        episodes.menuEntered();
        // Twice the close delay: the closing that buttonExited() began would have happened by now
        // had menuEntered() not called it off.
        QTest::qWait(100);
        QVERIFY(m_c->view()->showEpisodeMask());
        episodes.menuExited();
        QTRY_VERIFY(!m_c->view()->showEpisodeMask());
        QVERIFY(!m_c->view()->forceDisplayControl());
    }

    void positionText_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // The total picks the form for both times: one second short of an hour gives minutes, a
        // full hour adds hours even to a position of 65 s.
        QTest::newRow("under an hour") << qint64(65000) << qint64(3599000) << "01:05 / 59:59";
        QTest::newRow("hours") << qint64(65000) << qint64(3600000) << "00:01:05 / 01:00:00";
        QTest::newRow("a day") << qint64(0) << qint64(86400000) << "00:00:00 / 24:00:00";
        // 90061 s is 86400 + 3600 + 60 + 1, one of each unit. Exactly one day still reads as 24
        // hours; the day field appears beyond that.
        QTest::newRow("beyond a day") << qint64(90061000) << qint64(90061000) << "001:01:01:01 / 001:01:01:01";
        QTest::newRow("nothing loaded") << qint64(0) << qint64(0) << "00:00 / 00:00";
    }
    void positionText() {
        QFETCH(qint64, position);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(PlayerControls::positionText(position, total), text);
    }

    // Runs after the test's own controls and menus are gone, which hold pointers to this
    // controller.
    void cleanup() { m_c.reset(); }
};

VELMORO_TEST_MAIN(TestPlayerControls)
#include "tst_player_controls.moc"
