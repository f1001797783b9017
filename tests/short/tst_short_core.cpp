// The five-player swipe: the settled page, the drag's pre-assignment and settle, the one new
// clip per step, the ends of the list, the prefetch, completion and the animated jumps.
#include "pages/short_player_core/short_player_core.h"
#include "player/fake_player.h"
#include "support/held_answers.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using velmoro::test::FakePlayer;

namespace {

QString clip(int i) { return QStringLiteral("https://media.test/short_%1.mp4").arg(i); }

// The list the core swipes through, with a next page the test hands out by hand.
class FakeHost : public ShortPlayerHost {
public:
    explicit FakeHost(int count) {
        for (int i = 0; i < count; ++i) add(i);
    }
    void add(int i) {
        MicroVideo v;
        v.vodId = QString::number(1000 + i);
        v.name = QStringLiteral("短剧%1").arg(i);
        v.previewPlayUrl = clip(i);
        videos.append(v);
    }
    const QList<MicroVideo>& shortVideos() const override { return videos; }
    bool noMoreData() const override { return noMore; }
    bool isLoadingMore() const override { return loadingMore; }
    void loadMoreShortVideos() override {
        loadingMore = true;
        ++loadMoreCalls;
    }

    QList<MicroVideo> videos;
    bool noMore = true;
    bool loadingMore = false;
    int loadMoreCalls = 0;
};

constexpr double kH = 100; // page height
constexpr qint64 kClipMs = 15'000;

// A fake engine whose opens wait at a gate: the test looks at the players while a neighbour
// is still loading.
class GatedPlayer : public FakePlayer {
public:
    GatedPlayer(test::Gate& gate, const bool& holding) : m_gate(gate), m_holding(holding) { nextDuration = kClipMs; }
    QCoro::Task<bool> open(const QString& url, bool play = true) override {
        const QString clip = url;
        if (m_holding) co_await m_gate.pass();
        co_return co_await FakePlayer::open(clip, play);
    }

private:
    test::Gate& m_gate;
    const bool& m_holding;
};

struct Rig {
    explicit Rig(int count, ShortPlayerCore::PlayerFactory factory = {})
        : host(count)
        , core(host, [this, factory = std::move(factory)]() -> std::unique_ptr<Player> {
            ++made;
            if (factory) return factory();
            auto player = std::make_unique<FakePlayer>();
            player->nextDuration = kClipMs;
            return player;
        }) {
        // The players swap right away instead of after the view's next frame.
        core.setFrameScheduler([](QObject*, std::function<void()> step) { step(); });
        core.initShortVideoPlayer();
        core.onShortVideoPageEnter();
        core.itemsChanged();
        core.scroll()->setViewportHeight(kH);
    }
    FakePlayer* fake(int i) const { return static_cast<FakePlayer*>(core.player(i)); }
    FakePlayer* role(ShortPlayerCore::Role r) const { return static_cast<FakePlayer*>(core.playerFor(r)); }
    // Starts at clip `index` as a channel does: a first assignment with the view on its page.
    void startAt(int index) {
        core.setCurrentIndex(index);
        test::await(core.assignFiveVideos());
        core.scroll()->jumpTo(index * kH);
        FakePlayer::settleAll();
    }
    int totalOpens() const {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += static_cast<int>(fake(i)->opens.size());
        return n;
    }
    QStringList opensSince(const QList<int>& before) const {
        QStringList urls;
        for (int i = 0; i < 5; ++i)
            for (qsizetype k = before[i]; k < fake(i)->opens.size(); ++k) urls << fake(i)->opens[k].url;
        return urls;
    }
    QList<int> openCounts() const {
        QList<int> counts;
        for (int i = 0; i < 5; ++i) counts << static_cast<int>(fake(i)->opens.size());
        return counts;
    }
    // A drag by whole pages, as a finger does: several moves, then the release.
    void dragTo(double offset, bool release = true) {
        const double step = (offset - core.scroll()->offset()) / 4;
        for (int k = 0; k < 4; ++k) core.dragBy(-step);
        if (release) core.dragEnd();
        FakePlayer::settleAll();
    }
    QString currentUrl() const {
        const FakePlayer* p = role(ShortPlayerCore::Current);
        return p->playlist().value(0);
    }

    int made = 0; // players the core asked for
    FakeHost host;
    ShortPlayerCore core;
};

} // namespace

class TestShortCore : public QObject {
    Q_OBJECT
private slots:
    void settledPage_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("lastAssigned");
        QTest::addColumn<int>("page");
        QTest::newRow("half stays on the assigned clip") << 3.50 << 10 << 3 << 3;
        QTest::newRow("past the band moves on") << 3.56 << 10 << 3 << 4;
        QTest::newRow("before the band stays") << 3.44 << 10 << 3 << 3;
        QTest::newRow("band edge 0.45 holds") << 3.45 << 10 << 4 << 4;
        QTest::newRow("no assignment: half rounds up") << 3.50 << 10 << -1 << 4;
        QTest::newRow("assigned index is not clamped") << 3.50 << 2 << 7 << 7;
        QTest::newRow("below the list clamps to 0") << -0.7 << 10 << -1 << 0;
        QTest::newRow("past the list clamps to the last") << 12.7 << 10 << 3 << 9;
        QTest::newRow("empty list") << 3.7 << 0 << 2 << 0;
    }
    void settledPage() {
        QFETCH(double, ratio);
        QFETCH(int, length);
        QFETCH(int, lastAssigned);
        QFETCH(int, page);
        QCOMPARE(ShortPlayerCore::settledPage(ratio, length, lastAssigned), page);
    }

    void columnShift_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<double>("shift");
        QTest::newRow("on a page") << 300.0 << false << -200.0;
        QTest::newRow("on a page, backward") << 300.0 << true << -200.0;
        QTest::newRow("30 % towards the next") << 330.0 << false << -230.0;
        QTest::newRow("dragging back: 30 % of the previous shows") << 270.0 << true << -170.0;
        QTest::newRow("negative offset") << -20.0 << false << -200.0;
    }
    void columnShift() {
        QFETCH(double, offset);
        QFETCH(bool, backward);
        QFETCH(double, shift);
        QCOMPARE(ShortPlayerCore::columnShift(offset, kH, backward), shift);
    }

    void firstAssignmentLoadsFiveAndPlaysCurrent() {
        Rig rig(10);
        rig.startAt(0);
        QCOMPARE(rig.core.lastAssignedIndex(), 0);
        const FakePlayer* current = rig.role(ShortPlayerCore::Current);
        QCOMPARE(current->opens.size(), 1);
        QCOMPARE(current->opens.first().url, clip(0));
        QVERIFY(current->opens.first().play);
        QCOMPARE(rig.role(ShortPlayerCore::Next)->playlist(), QStringList{clip(1)});
        QCOMPARE(rig.role(ShortPlayerCore::NextNext)->playlist(), QStringList{clip(2)});
        QVERIFY(rig.role(ShortPlayerCore::Prev)->opens.isEmpty());
        QVERIFY(!rig.role(ShortPlayerCore::Next)->playing());
        QCOMPARE(rig.totalOpens(), 3);
    }

    // The clip under the finger is assigned within 2 px of its page, before the release.
    void dragPreAssignsNearThePage() {
        Rig rig(10);
        rig.startAt(5);
        rig.dragTo(598.5, false);
        QCOMPARE(rig.core.currentIndex(), 6);
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        // Put exactly on the page, so that the new current clip fills the view.
        QCOMPARE(rig.core.scroll()->offset(), 600.0);
        QCOMPARE(rig.currentUrl(), clip(6));
        rig.core.dragEnd();
        QCOMPARE(rig.core.currentIndex(), 6);
    }

    void releaseShortOfTheBandSnapsBack() {
        Rig rig(10);
        rig.startAt(5);
        const QList<int> before = rig.openCounts();
        rig.dragTo(540);
        QCOMPARE(rig.core.scroll()->offset(), 500.0);
        QCOMPARE(rig.core.currentIndex(), 5);
        QCOMPARE(rig.opensSince(before), QStringList());
        QCOMPARE(rig.currentUrl(), clip(5));
    }

    void releasePastTheBandMovesOn() {
        Rig rig(10);
        rig.startAt(5);
        rig.dragTo(560);
        QCOMPARE(rig.core.scroll()->offset(), 600.0);
        QCOMPARE(rig.core.currentIndex(), 6);
        QCOMPARE(rig.currentUrl(), clip(6));
    }

    // A forward step recycles the player that held current - 2 for the one new clip.
    void forwardStepOpensOneNewClip() {
        Rig rig(12);
        rig.startAt(5);
        FakePlayer* recycled = rig.role(ShortPlayerCore::PrevPrev);
        FakePlayer* next = rig.role(ShortPlayerCore::Next);
        const QList<int> before = rig.openCounts();
        rig.dragTo(600);
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        QCOMPARE(rig.opensSince(before), QStringList{clip(8)});
        QCOMPARE(rig.role(ShortPlayerCore::NextNext), recycled);
        QCOMPARE(recycled->opens.last().play, false);
        // The preloaded next clip became the current one and plays; nothing else does.
        QCOMPARE(rig.role(ShortPlayerCore::Current), next);
        QVERIFY(next->playing());
        for (auto r : {ShortPlayerCore::PrevPrev, ShortPlayerCore::Prev, ShortPlayerCore::Next, ShortPlayerCore::NextNext})
            QVERIFY2(!rig.role(r)->playing(), qPrintable(QString::number(r)));
        QCOMPARE(rig.core.loadedUrls()[ShortPlayerCore::PrevPrev], std::optional<QString>(clip(4)));
        QCOMPARE(rig.core.loadedUrls()[ShortPlayerCore::NextNext], std::optional<QString>(clip(8)));
    }

    void backwardStepOpensOneNewClip() {
        Rig rig(12);
        rig.startAt(5);
        FakePlayer* recycled = rig.role(ShortPlayerCore::NextNext);
        const QList<int> before = rig.openCounts();
        rig.dragTo(400);
        QCOMPARE(rig.core.lastAssignedIndex(), 4);
        QCOMPARE(rig.opensSince(before), QStringList{clip(2)});
        QCOMPARE(rig.role(ShortPlayerCore::PrevPrev), recycled);
        QCOMPARE(rig.currentUrl(), clip(4));
    }

    // Near the end no current + 2 exists; the players behind are refreshed only when they hold
    // another clip than the list now has there.
    void stepsAtTheEnd_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("changed"); // an item whose address changed before the step, -1 none
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("onto the second-to-last") << 7 << -1 << QStringList();
        QTest::newRow("onto the second-to-last, prevPrev changed") << 7 << 6 << QStringList{clip(6) + "?v2"};
        QTest::newRow("onto the last") << 8 << -1 << QStringList();
        QTest::newRow("onto the last, prev changed") << 8 << 8 << QStringList{clip(8) + "?v2"};
    }
    void stepsAtTheEnd() {
        QFETCH(int, from);
        QFETCH(int, changed);
        QFETCH(QStringList, opened);
        Rig rig(10);
        rig.startAt(from);
        if (changed >= 0) rig.host.videos[changed].previewPlayUrl = clip(changed) + "?v2";
        const QList<int> before = rig.openCounts();
        rig.dragTo((from + 1) * kH);
        QCOMPARE(rig.core.lastAssignedIndex(), from + 1);
        QCOMPARE(rig.opensSince(before), opened);
        QCOMPARE(rig.currentUrl(), clip(from + 1));
    }

    // Within four clips of the end the next page is asked for once, not while it loads, and
    // never when there is none.
    void prefetch_data() {
        QTest::addColumn<bool>("noMoreData");
        QTest::addColumn<int>("calls");
        QTest::newRow("more pages") << false << 2;
        QTest::newRow("no more data") << true << 0;
    }
    void prefetch() {
        QFETCH(bool, noMoreData);
        QFETCH(int, calls);
        Rig rig(8);
        rig.host.noMore = noMoreData;
        rig.startAt(3); // 3 < 8 - 4
        QCOMPARE(rig.host.loadMoreCalls, 0);
        rig.dragTo(4 * kH); // 4 >= 8 - 4
        QCOMPARE(rig.host.loadMoreCalls, std::min(calls, 1));
        rig.dragTo(5 * kH); // still loading
        QCOMPARE(rig.host.loadMoreCalls, std::min(calls, 1));
        // The page arrived.
        rig.host.loadingMore = false;
        for (int i = 8; i < 10; ++i) rig.host.add(i);
        rig.core.itemsChanged();
        rig.dragTo(6 * kH);
        QCOMPARE(rig.host.loadMoreCalls, calls);
        QCOMPARE(rig.role(ShortPlayerCore::NextNext)->playlist().value(0), clip(8));
    }

    // The completed flag and the position reaching the end come for one ending: one move.
    void completionMovesOnce() {
        Rig rig(6);
        rig.startAt(0);
        FakePlayer* current = rig.role(ShortPlayerCore::Current);
        current->reportDuration(12'400);
        current->reportPosition(12'000); // same whole second as the duration
        current->reportCompleted(true);
        QVERIFY(rig.core.jumping());
        QTRY_VERIFY(!rig.core.jumping());
        QCOMPARE(rig.core.currentIndex(), 1);
        QCOMPARE(rig.core.lastAssignedIndex(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.core.currentIndex(), 1);
        QCOMPARE(rig.core.scroll()->offset(), 1 * kH);
    }

    void completionOfAnotherPlayerOrTheLastClipStays() {
        Rig rig(3);
        rig.startAt(2);
        rig.role(ShortPlayerCore::Prev)->reportCompleted(true); // not the current player
        QVERIFY(!rig.core.jumping());
        rig.role(ShortPlayerCore::Current)->reportCompleted(true);
        QVERIFY(!rig.core.jumping());
        QCOMPARE(rig.core.currentIndex(), 2);
    }

    void backwardJumpAssignsBeforeTheAnimation() {
        Rig rig(12);
        rig.startAt(5);
        QCoro::Task<> jump = rig.core.jumpToIndex(4);
        QVERIFY(rig.core.jumping());
        QCOMPARE(rig.core.lastAssignedIndex(), 4);
        QTRY_COMPARE(rig.currentUrl(), clip(4));
        test::await(std::move(jump));
        QVERIFY(!rig.core.jumping());
        QCOMPARE(rig.core.scroll()->offset(), 4 * kH);
        QCOMPARE(rig.core.currentIndex(), 4);
    }

    void forwardJumpAssignsAfterTheAnimation() {
        Rig rig(12);
        rig.startAt(5);
        QCoro::Task<> jump = rig.core.jumpToIndex(6);
        QCOMPARE(rig.core.lastAssignedIndex(), 5);
        QCOMPARE(rig.currentUrl(), clip(5));
        test::await(std::move(jump));
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        QTRY_COMPARE(rig.currentUrl(), clip(6));
        QCOMPARE(rig.core.scroll()->offset(), 6 * kH);
    }

    void secondJumpDuringAJumpIsIgnored() {
        Rig rig(12);
        rig.startAt(5);
        QCoro::Task<> first = rig.core.jumpToIndex(6);
        const QList<int> before = rig.openCounts();
        test::await(rig.core.jumpToIndex(9));
        QCOMPARE(rig.opensSince(before), QStringList());
        test::await(std::move(first));
        QCOMPARE(rig.core.currentIndex(), 6);
        QCOMPARE(rig.core.scroll()->offset(), 6 * kH);
    }

    // A backward drag: the flag turns on after three moves back and the column shows the
    // previous clip sliding in, not the next one.
    void backwardDragDrawsThePreviousClip() {
        Rig rig(12);
        rig.startAt(5);
        rig.core.dragBy(10);
        rig.core.dragBy(10);
        QVERIFY(!rig.core.backward());
        rig.core.dragBy(10);
        QVERIFY(rig.core.backward());
        QCOMPARE(rig.core.columnShift(), -2 * kH + 0.3 * kH);
        rig.core.dragBy(-10);
        rig.core.dragBy(-10);
        QVERIFY(!rig.core.backward());
    }

    void resetStopsEverythingAndStartsOver() {
        Rig rig(12);
        rig.startAt(5);
        rig.dragTo(600);
        rig.core.resetShortVideoPlayer();
        QCOMPARE(rig.core.currentIndex(), -1);
        QCOMPARE(rig.core.lastAssignedIndex(), -1);
        QCOMPARE(rig.core.generation(), 0);
        QVERIFY(rig.core.suspended());
        QCOMPARE(rig.core.slotMap(), (std::array<int, 5>{0, 1, 2, 3, 4}));
        QCOMPARE(rig.core.scroll()->offset(), 0.0);
        FakePlayer::settleAll();
        for (int i = 0; i < 5; ++i) QVERIFY(!rig.fake(i)->playing());
        // Suspended: dragging assigns nothing until the page is entered again.
        rig.dragTo(100, false);
        QCOMPARE(rig.core.lastAssignedIndex(), -1);
    }

    // Five engines cost memory and threads: none exists until a clip is assigned (here the
    // page has its height before its list), and the view asking for an output makes none.
    void playersComeWithTheFirstClip() {
        Rig rig(0);
        QCOMPARE(rig.made, 0);
        QVERIFY(!rig.core.playersMade());
        QCOMPARE(rig.core.outputOfPlayer(0), nullptr);
        QSignalSpy made(&rig.core, &ShortPlayerCore::playersMadeChanged);
        for (int i = 0; i < 6; ++i) rig.host.add(i);
        rig.core.itemsChanged();
        QCOMPARE(rig.made, 0);
        rig.startAt(0);
        QCOMPARE(rig.made, 5);
        QCOMPARE(made.size(), 1);
        // Players made after the core was initialised report their completion too.
        rig.role(ShortPlayerCore::Current)->reportCompleted(true);
        QTRY_COMPARE(rig.core.currentIndex(), 1);
        QTRY_VERIFY(!rig.core.jumping());
        QCOMPARE(rig.made, 5);
    }

    // A resize (maximise, restore) during the jump's animation ends the jump on its clip, at
    // the new height; buttons, wheel and auto-advance work again.
    void resizeDuringAJumpEndsIt_data() {
        QTest::addColumn<double>("height");
        QTest::newRow("maximised") << 260.0;
        QTest::newRow("restored smaller") << 60.0;
    }
    void resizeDuringAJumpEndsIt() {
        QFETCH(double, height);
        Rig rig(12);
        rig.startAt(5);
        QVERIFY(rig.core.tryPlayNext());
        QVERIFY(rig.core.jumping());
        QVERIFY(rig.core.scroll()->animating());
        rig.core.scroll()->setViewportHeight(height);
        QTRY_VERIFY(!rig.core.jumping());
        QCOMPARE(rig.core.currentIndex(), 6);
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        QCOMPARE(rig.core.scroll()->offset(), 6 * height);
        QTRY_COMPARE(rig.currentUrl(), clip(6));
        QVERIFY(rig.core.tryPlayNext());
        QTRY_COMPARE(rig.core.lastAssignedIndex(), 7);
        QTRY_VERIFY(!rig.core.jumping());
        QCOMPARE(rig.core.scroll()->offset(), 7 * height);
    }

    // At rest, a resize keeps the clip: the old offset is never read against the new height.
    void resizeKeepsTheClip_data() {
        QTest::addColumn<double>("height");
        QTest::newRow("smaller") << 50.0;
        QTest::newRow("larger") << 180.0;
    }
    void resizeKeepsTheClip() {
        QFETCH(double, height);
        Rig rig(12);
        rig.startAt(6);
        const QList<int> before = rig.openCounts();
        rig.core.scroll()->setViewportHeight(height);
        QCoreApplication::processEvents();
        QCOMPARE(rig.core.currentIndex(), 6);
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        QCOMPARE(rig.opensSince(before), QStringList());
        QCOMPARE(rig.core.scroll()->offset(), 6 * height);
        QVERIFY(!rig.core.backward());
    }

    // After a step the clip left behind falls silent and the new one plays before the
    // neighbours load. When the list changed under the new clip, it is opened playing and
    // stays playing.
    void stepSwitchesBeforePreloading_data() {
        QTest::addColumn<bool>("currentChanged");
        QTest::newRow("current came preloaded") << false;
        QTest::newRow("current reopened") << true;
    }
    void stepSwitchesBeforePreloading() {
        QFETCH(bool, currentChanged);
        test::Gate gate;
        bool holding = false;
        Rig rig(12, [&gate, &holding] { return std::make_unique<GatedPlayer>(gate, holding); });
        rig.startAt(5);
        QVERIFY(!rig.core.assigning());
        FakePlayer* left = rig.role(ShortPlayerCore::Current);
        QTRY_VERIFY(left->playing());
        const QString now = currentChanged ? clip(6) + "?v2" : clip(6);
        if (currentChanged) rig.host.videos[6].previewPlayUrl = now;
        holding = true;
        rig.dragTo(600);
        QCOMPARE(rig.core.lastAssignedIndex(), 6);
        FakePlayer* current = rig.role(ShortPlayerCore::Current);
        if (currentChanged) {
            QTRY_COMPARE(gate.waiting(), 1); // the new clip itself
            QTRY_VERIFY(!left->playing());
            QVERIFY(gate.releaseOne());
        }
        QTRY_COMPARE(gate.waiting(), 1); // clip 8, the one new to the window
        QTRY_VERIFY(!left->playing());
        QTRY_VERIFY(current->playing());
        QCOMPARE(current->playlist(), QStringList{now});
        holding = false;
        gate.release();
        QTRY_COMPARE(rig.role(ShortPlayerCore::NextNext)->playlist(), QStringList{clip(8)});
        QTRY_COMPARE(rig.core.loadedUrls()[ShortPlayerCore::NextNext], std::optional<QString>(clip(8)));
        QTRY_VERIFY(!rig.core.assigning());
        QCoreApplication::processEvents();
        QVERIFY(current->playing());
        QVERIFY(!left->playing());
        for (auto r : {ShortPlayerCore::PrevPrev, ShortPlayerCore::Next, ShortPlayerCore::NextNext})
            QVERIFY2(!rig.role(r)->playing(), qPrintable(QString::number(r)));
    }

    // A clip without an address clears the player of its role: the recycled player must not
    // bring back the clip it held five positions earlier under the new title.
    void clipWithoutAddressClearsItsPlayer_data() {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void clipWithoutAddressClearsItsPlayer() {
        QFETCH(std::optional<QString>, address);
        Rig rig(12);
        rig.host.videos[7].previewPlayUrl = address;
        rig.startAt(2);
        for (int i = 3; i <= 7; ++i) {
            rig.dragTo(i * kH);
            QTRY_COMPARE(rig.core.lastAssignedIndex(), i);
        }
        FakePlayer* current = rig.role(ShortPlayerCore::Current);
        QTRY_VERIFY(current->playlist().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(!current->playing());
        for (int i = 0; i < 5; ++i) QVERIFY2(!rig.fake(i)->playing(), qPrintable(QString::number(i)));
        rig.dragTo(8 * kH);
        QTRY_COMPARE(rig.currentUrl(), clip(8));
        QTRY_VERIFY(rig.role(ShortPlayerCore::Current)->playing());
        // Going back onto it finds the cleared player again, not an old clip.
        rig.dragTo(7 * kH);
        QTRY_COMPARE(rig.core.lastAssignedIndex(), 7);
        QTRY_VERIFY(rig.role(ShortPlayerCore::Current)->playlist().isEmpty());
        QVERIFY(!rig.role(ShortPlayerCore::Current)->playing());
    }
};

VELMORO_TEST_MAIN(TestShortCore)
#include "tst_short_core.moc"
