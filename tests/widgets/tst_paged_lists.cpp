// The paging rules every server-fed list shares: page counting, replacing and appending, the
// end of the list, the load-more trigger near the end and its guard.
#include "common/mixins/scroll_load_more_mixin.h"
#include "support/test_support.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace velmoro;

namespace {

// An owner over a fake server that answers on a later turn of the event loop, as the network
// does, and a fake list view of 100-pixel rows that reports its extent after every change.
class FakeList : public ScrollLoadMoreMixin<int> {
public:
    QList<int> pageCounts; // items page n returns (index n - 1); a missing page fails: empty
    QList<int> requests;   // pages asked for, in order
    bool holdAnswers = false;
    int throwOnPage = 0;
    int totalValue = 0;
    bool skip = false;
    double viewport = 600;
    double offset = 0;
    static constexpr double kRow = 100;

    double maxExtent() const { return std::max(0.0, itemCount() * kRow - viewport); }
    void report() { onScrollChanged(offset, maxExtent()); }
    void scrollTo(double y) {
        offset = y;
        report();
    }
    void start(int pageSize) {
        initRefresh(pageSize);
        setupScrollLoadMore();
        report();
        test::await(onRefresh());
    }
    void releaseHeld() {
        const auto held = std::move(m_held);
        m_held.clear();
        for (const auto& answer : held)
            answer();
    }
    int heldCount() const { return static_cast<int>(m_held.size()); }

protected:
    void fetchData() override {
        const int asked = page();
        requests.append(asked);
        if (asked == throwOnPage) throw std::runtime_error("fetch failed");
        auto answer = [this, asked] {
            QList<int> list;
            for (int i = 0; i < pageCounts.value(asked - 1, 0); ++i)
                list.append(asked * 100 + i);
            endLoadWithScrollCheck(list);
        };
        if (holdAnswers)
            m_held.append(answer);
        else
            QTimer::singleShot(0, &m_context, answer);
    }
    // The view lays out the new rows and reports its new extent.
    void onItemsChanged() override {
        QTimer::singleShot(0, &m_context, [this] { report(); });
    }
    int total() const override { return totalValue; }
    bool shouldSkipScrollLoadMore() const override { return skip; }

private:
    QObject m_context;
    QList<std::function<void()>> m_held;
};

// Lets queued answers, checks and loads run until nothing is left to do.
void settle() {
    for (int i = 0; i < 20; ++i)
        QTest::qWait(1);
}

// A one-page owner that delivers what the test hands it.
class OnePage : public RefreshableMixin<QString> {
public:
    int fetches = 0;

protected:
    void fetchData() override { ++fetches; }
};

} // namespace

class TestPagedLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPages_data() {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QList<int>>("pageCounts");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("reachedEnd");
        QTest::addColumn<FooterState>("footer");
        QTest::addColumn<QList<int>>("afterScrollingToTheEnd");
        QTest::newRow("short first page ends the list")
            << 6 << QList<int>{4, 6} << 0 << 300.0 << QList<int>{1} << 4 << true << FooterState::NoMoreData
            << QList<int>{1};
        QTest::newRow("full pages too short to scroll pull the next at once")
            << 6 << QList<int>{6, 6, 3} << 0 << 2000.0 << QList<int>{1, 2, 3} << 15 << true
            << FooterState::NoMoreData << QList<int>{1, 2, 3};
        QTest::newRow("total reached though the last page was full")
            << 5 << QList<int>{5, 5, 5} << 10 << 2000.0 << QList<int>{1, 2} << 10 << false
            << FooterState::Loaded << QList<int>{1, 2};
        QTest::newRow("a full page that scrolls waits for the user")
            << 6 << QList<int>{6, 6} << 0 << 300.0 << QList<int>{1} << 6 << false << FooterState::Loaded
            << QList<int>{1, 2};
        QTest::newRow("failed first page is an empty one")
            << 6 << QList<int>{} << 0 << 2000.0 << QList<int>{1} << 0 << true << FooterState::NoMoreData
            << QList<int>{1};
    }
    void firstPages() {
        QFETCH(int, pageSize);
        QFETCH(QList<int>, pageCounts);
        QFETCH(int, total);
        QFETCH(double, viewport);
        FakeList list;
        list.pageCounts = pageCounts;
        list.totalValue = total;
        list.viewport = viewport;
        list.start(pageSize);
        settle();
        QTEST(list.requests, "requests");
        QTEST(list.itemCount(), "items");
        QTEST(list.reachedEnd(), "reachedEnd");
        QTEST(list.footer(), "footer");
        QVERIFY(!list.isLoadingMore());
        // Scrolling to the end: an ended list asks for nothing more.
        list.scrollTo(list.maxExtent());
        settle();
        QTEST(list.requests, "afterScrollingToTheEnd");
    }

    void trigger_data() {
        QTest::addColumn<double>("aboveEnd");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QList<int>>("requests");
        QTest::newRow("199 pixels above the end") << 199.0 << false << QList<int>{1, 2};
        QTest::newRow("200 pixels above the end") << 200.0 << false << QList<int>{1, 2};
        QTest::newRow("201 pixels above the end") << 201.0 << false << QList<int>{1};
        QTest::newRow("at the end") << 0.0 << false << QList<int>{1, 2};
        QTest::newRow("overscrolled past the end") << -40.0 << false << QList<int>{1, 2};
        QTest::newRow("owner vetoes") << 0.0 << true << QList<int>{1};
    }
    void trigger() {
        QFETCH(double, aboveEnd);
        QFETCH(bool, skip);
        FakeList list;
        list.pageCounts = {6, 6, 6};
        list.viewport = 300; // six rows: 300 pixels to scroll
        list.start(6);
        settle();
        QCOMPARE(list.maxExtent(), 300.0);
        list.skip = skip;
        list.scrollTo(300 - aboveEnd);
        settle();
        QTEST(list.requests, "requests");
    }

    void twoScrollEventsLoadOnce() {
        FakeList list;
        list.pageCounts = {6, 6, 6};
        list.viewport = 300;
        list.start(6);
        settle();
        list.holdAnswers = true;
        list.scrollTo(290);
        list.scrollTo(300);
        settle();
        list.scrollTo(300); // while the page is on its way
        settle();
        QCOMPARE(list.requests, (QList<int>{1, 2}));
        QVERIFY(list.isLoadingMore());
        QCOMPARE(list.heldCount(), 1);
        list.releaseHeld();
        settle();
        QVERIFY(!list.isLoadingMore());
        QCOMPARE(list.itemCount(), 12);
        QCOMPARE(list.items().mid(5, 2), (QList<int>{105, 200})); // appended after page 1
    }

    void failedPageThenStartOver() {
        FakeList list;
        list.pageCounts = {6}; // page 2 fails
        list.viewport = 300;
        list.start(6);
        settle();
        list.scrollTo(300);
        settle();
        QCOMPARE(list.requests, (QList<int>{1, 2}));
        QCOMPARE(list.footer(), FooterState::NoMoreData);
        QVERIFY(list.reachedEnd());
        QVERIFY(!list.isLoadingMore()); // the waiting load was released
        QVERIFY(!list.isBusy());
        QCOMPARE(list.itemCount(), 6);
        list.scrollTo(300);
        settle();
        QCOMPARE(list.requests, (QList<int>{1, 2}));

        // The owner starts over (new filter, sign-in): the list loads again from page 1.
        list.pageCounts = {6, 6, 2};
        list.offset = 0;
        list.initRefresh(6);
        list.resetScrollLoadMore();
        test::await(list.onRefresh());
        settle();
        QCOMPARE(list.itemCount(), 6);
        list.scrollTo(300);
        settle();
        QCOMPARE(list.requests, (QList<int>{1, 2, 1, 2}));
        QCOMPARE(list.itemCount(), 12);
        QCOMPARE(list.page(), 2);
    }

    // The owner starts over while a scroll load is on its way: neither caller is left waiting.
    void refreshOvertakingALoadReleasesBoth() {
        FakeList list;
        list.pageCounts = {6, 6, 6};
        list.viewport = 300;
        list.start(6);
        settle();
        list.holdAnswers = true;
        list.scrollTo(300);
        settle();
        QVERIFY(list.isLoadingMore());
        bool refreshed = false;
        auto refresh = [&]() -> QCoro::Task<> {
            co_await list.onRefresh();
            refreshed = true;
        };
        QCoro::Task<> running = refresh();
        QCOMPARE(list.heldCount(), 2);
        list.holdAnswers = false;
        list.releaseHeld();
        settle();
        QVERIFY(refreshed);
        QVERIFY(!list.isLoadingMore());
        QVERIFY(!list.isBusy());
        // Still scrolled to the end of the fresh first page: the next one follows.
        QCOMPARE(list.requests, (QList<int>{1, 2, 1, 2}));
        QCOMPARE(list.itemCount(), 12);
        test::await(std::move(running));
    }

    void aThrowingLoadReleasesTheGuard() {
        FakeList list;
        list.pageCounts = {6, 6};
        list.viewport = 300;
        list.start(6);
        settle();
        list.throwOnPage = 2;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(list.guardedLoadMore()));
        QVERIFY(!list.isLoadingMore());
        QVERIFY(!list.isBusy()); // scroll loads are not blocked for good
        list.throwOnPage = 0;
        list.scrollTo(300);
        settle();
        QCOMPARE(list.requests, (QList<int>{1, 2, 3}));
    }

    void refreshCompletesWhenItsPageArrives() {
        FakeList list;
        list.pageCounts = {6, 6};
        list.viewport = 2000;
        list.holdAnswers = true;
        list.initRefresh(6);
        bool done = false;
        auto refresh = [&]() -> QCoro::Task<> {
            co_await list.onRefresh();
            done = true;
        };
        QCoro::Task<> running = refresh();
        settle();
        QVERIFY(!done);
        QVERIFY(list.isBusy());
        list.releaseHeld();
        QTRY_VERIFY(done);
        QVERIFY(!list.isBusy());
        QCOMPARE(list.itemCount(), 6);
        test::await(std::move(running));
    }

    void deliveriesReplaceOnPageOneAndAppendAfter() {
        OnePage owner;
        owner.initRefresh(2);
        owner.endLoad({QStringLiteral("a"), QStringLiteral("b")});
        owner.endLoad({QStringLiteral("c")}); // a one-page owner: the second delivery replaces
        QCOMPARE(owner.items(), QStringList{QStringLiteral("c")});
        QCOMPARE(owner.footer(), FooterState::NoMoreData);

        bool loaded = false;
        auto more = [&]() -> QCoro::Task<> {
            co_await owner.onLoadMore();
            loaded = true;
        };
        QCoro::Task<> loading = more();
        QCOMPARE(owner.page(), 2);
        QCOMPARE(owner.footer(), FooterState::Loading);
        owner.endLoad({QStringLiteral("d"), QStringLiteral("e")});
        QTRY_VERIFY(loaded);
        QCOMPARE(owner.items(), (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
        QCOMPARE(owner.footer(), FooterState::Loaded);
        test::await(std::move(loading));
        QCOMPARE(owner.fetches, 1);
    }

    // A failed page leaves the counter on the last page delivered: the next load asks for the
    // same page again and its items follow without a gap. A failed first page empties the list.
    void failedPageIsAskedForAgain() {
        OnePage owner;
        owner.initRefresh(2);
        owner.endLoad({QStringLiteral("a"), QStringLiteral("b")});
        QCoro::Task<> failing = owner.onLoadMore();
        QCOMPARE(owner.page(), 2);
        owner.failLoad();
        test::await(std::move(failing));
        QCOMPARE(owner.page(), 1);
        QVERIFY(!owner.isBusy());
        QCOMPARE(owner.items(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCoro::Task<> again = owner.onLoadMore();
        QCOMPARE(owner.page(), 2);
        owner.endLoad({QStringLiteral("c"), QStringLiteral("d")});
        test::await(std::move(again));
        QCOMPARE(owner.page(), 2);
        QCOMPARE(owner.items(),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));

        QCoro::Task<> refresh = owner.onRefresh();
        owner.failLoad();
        test::await(std::move(refresh));
        QCOMPARE(owner.page(), 1);
        QVERIFY(owner.items().isEmpty());
    }

    void unmanagedFooterIsLeftAlone() {
        OnePage owner;
        owner.initRefresh(20, false);
        owner.endLoad({});
        QCOMPARE(owner.footer(), FooterState::Idle);
        QVERIFY(!owner.manageFooter());
    }
};

VELMORO_TEST_MAIN(TestPagedLists)
#include "tst_paged_lists.moc"
