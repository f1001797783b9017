// Rankings: the paged ranking with its scroll loading, the sub-ranking list, and the hover
// preview's engine players.
#include "common/models/rank.h"
#include "common/models/vod_json.h"
#include "crash_guard.h"
#include "pages/rank/rank_controller.h"
#include "player/fake_player.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

using namespace velmoro;

namespace {
ApiResult okWith(const QJsonObject& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// The number runs through id, title and clip address, so a test can tell from any of them which
// entry it has. Without a clip the key is left out entirely instead of being sent empty.
QJsonObject entry(int n, bool withClip = true) {
    QJsonObject e{{"vod_id", n}, {"t_id", 1}, {"title", QStringLiteral("片%1").arg(n)}, {"pic", "https://img/p.jpg"}};
    if (withClip) e.insert("pre_video", QStringLiteral("https://media/clip%1.mp4").arg(n));
    return e;
}

// A service holding rankings of given sizes; every answer comes a little later, like the network's.
struct RankService {
    QMap<int, int> sizes{{103, 13}, {104, 12}, {105, 3}};
    QList<std::pair<int, int>> requests; // (cateId, page)
    // Any value other than 0 makes every request fail with that code.
    int failCode = 0;

    std::function<QCoro::Task<ApiResult>(int, int, int)> request() {
        return [this](int page, int pageSize, int cateId) -> QCoro::Task<ApiResult> {
            // Noted before the wait, so a request counts as soon as it is made, even if its answer
            // is later dropped or fails.
            requests.append({cateId, page});
            QTimer t;
            t.start(5);
            co_await t;
            if (failCode) co_return ApiResult::failure(QStringLiteral("请求失败"), failCode);
            const int size = sizes.value(cateId);
            QJsonArray list;
            // Pages count from 1. Page 3 of size 6 starts at i = 12 and, with 13 entries, stops
            // before min(13, 18) = 13, so it holds only entry 13. A page past the end gives an
            // empty list.
            for (int i = (page - 1) * pageSize; i < std::min(size, page * pageSize); ++i) list.append(entry(i + 1));
            // The total is sent as text, so the model has to accept a number in that form. The
            // is_more flag depends on the ranking alone and not on the page: 104 has a second page
            // and still says false, so paging cannot rely on it.
            co_return okWith({{"cate_id", cateId}, {"name", QStringLiteral("榜%1").arg(cateId)}, {"list", list},
                              {"total", QString::number(size)}, {"page", page}, {"page_size", pageSize},
                              {"is_more", cateId == 103}});
        };
    }
};

// Every player the preview made, alive or not.
struct PlayerLog {
    // A QPointer turns null when its player is destroyed. The list therefore keeps one place for
    // each player ever made, while alive() counts just those that still exist.
    QList<QPointer<test::FakePlayer>> made;
    int alive() const {
        int n = 0;
        for (const auto& p : made) n += !p.isNull();
        return n;
    }
    RankController::PlayerFactory factory() {
        return [this] {
            auto p = std::make_unique<test::FakePlayer>();
            p->nextDuration = 30000;
            // Has to come before the move below, after which p is null.
            made << p.get();
            return std::unique_ptr<Player>(std::move(p));
        };
    }
};
} // namespace

class TestRank : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also when a check failed,
    // so no controller left in the registry reaches the next test.
    void cleanup() { Registry::clear(); }



    void rowShowsOnlyWhatIsThere() {
        RankItem item;
        item.vodPic = QStringLiteral("poster");
        RankRowView row = RankController::rowOf(item);
        QCOMPARE(row.score, QString()); // a score of 0 shows none
        QCOMPARE(row.releaseDate, QString());
        QCOMPARE(row.picture, QStringLiteral("poster"));
        QVERIFY(!row.hasPreview);
        item.score = 8.5;
        item.vodYear = QDate(2021, 3, 4);
        item.previewPic = QStringLiteral("still");
        item.previewUrl = QStringLiteral("clip");
        row = RankController::rowOf(item);
        QCOMPARE(row.score, QStringLiteral("8.5"));
        // The row made above is not rebuilt, so the checks on it still see 8.5. The whole number
        // is converted separately and must keep its decimal: 8 becomes 8.0.
        item.score = 8;
        QCOMPARE(RankController::rowOf(item).score, QStringLiteral("8.0"));
        QCOMPARE(row.releaseDate, QStringLiteral("2021/03/04"));
        // The still takes precedence over the poster once both are set. Before that the poster
        // filled in.
        QCOMPARE(row.picture, QStringLiteral("still"));
        QVERIFY(row.hasPreview);
    }

    // Scrolling loads pages of six until the ranking's total: 13 entries take three pages,
    // 12 take two (the total stops it, not a short page).
    void scrollLoadsUpToTheTotal_data() {
        QTest::addColumn<int>("cateId");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("entries");
        QTest::newRow("13 entries") << 103 << QList<int>{1, 2, 3} << 13;
        QTest::newRow("12 entries") << 104 << QList<int>{1, 2} << 12;
        QTest::newRow("3 entries") << 105 << QList<int>{1} << 3;
    }
    void scrollLoadsUpToTheTotal() {
        QFETCH(int, cateId);
        QFETCH(QList<int>, pages);
        QFETCH(int, entries);
        RankService service;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        controller.onInit();
        test::await(controller.init(cateId));
        // After init only the first page is there: 6 of 13 or 12 entries, or all 3 of the shortest
        // ranking.
        QCOMPARE(controller.itemCount(), std::min(entries, 6));
        QCOMPARE(controller.name(), QStringLiteral("榜%1").arg(cateId));
        // A list too short to scroll pulls the next page at once.
        controller.onScrollChanged(0, 0);
        QTRY_COMPARE(controller.itemCount(), entries);
        // Answers take about 5 ms, so within this wait one request too many would have been made
        // and noted. For 12 entries that would be a page 3.
        QTest::qWait(60);
        QList<int> asked;
        for (const auto& [id, page] : service.requests) {
            QCOMPARE(id, cateId);
            asked << page;
        }
        QCOMPARE(asked, pages);
        QCOMPARE(controller.itemsModel()->count(), entries);
        // Entries are numbered from 1 without gaps, so the last id equals the count only if the
        // pages were appended in order.
        QCOMPARE(controller.items().last().vodId, entries);
    }

    // init is keyed on the ranking's id: the same id again does not load, whereas reset clears the
    // id and so makes the next init count as a change.
    void sameRankingIsNotLoadedAgainUntilLeft() {
        RankService service;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        controller.onInit();
        test::await(controller.init(103));
        QCOMPARE(service.requests.size(), 1);
        QVERIFY(controller.hasMore());
        controller.toggleSubRankOverlay();
        test::await(controller.init(103));
        QCOMPARE(service.requests.size(), 1);
        QVERIFY(!controller.showSubRankOverlay()); // init closes the panel all the same

        controller.reset();
        QCOMPARE(controller.cateId(), 0);
        QCOMPARE(controller.name(), QString());
        QVERIFY(!controller.hasMore());
        QCOMPARE(controller.itemCount(), 6); // the list stays until the next load replaces it
        test::await(controller.init(103));
        QCOMPARE(service.requests.size(), 2);
        // The reload asks for page 1, so reset has also put the paging back to its start.
        QCOMPARE(service.requests.last(), std::make_pair(103, 1));
    }

    // Another ranking starts from its first page and scrolls to its own end, even after the
    // last one reached its end.
    void anotherRankingStartsAfresh() {
        RankService service;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        controller.onInit();
        test::await(controller.init(105));
        controller.onScrollChanged(0, 0);
        QTest::qWait(40);
        // Three entries fill the total with the first page. This flag must not carry over, or the
        // scroll on ranking 103 below would load nothing.
        QVERIFY(controller.reachedEnd());
        test::await(controller.init(103));
        QCOMPARE(controller.items().first().vodId, 1);
        QCOMPARE(controller.itemCount(), 6);
        controller.onScrollChanged(0, 0);
        QTRY_COMPARE(controller.itemCount(), 13);
    }

    // The answer for a ranking left behind neither replaces the list nor renames it.
    void answerOfAnEarlierRankingIsDropped() {
        RankService service;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        controller.onInit();
        // Started without being awaited, so the load of 104 is still waiting for its answer when
        // 105 is asked for.
        CrashGuard::spawn([&controller]() -> QCoro::Task<> { co_await controller.init(104); });
        test::await(controller.init(105));
        // Leaves time for the answer of 104 to arrive as well. Only then do the checks below show
        // that it was discarded and not merely late.
        QTest::qWait(40);
        QCOMPARE(controller.cateId(), 105);
        QCOMPARE(controller.name(), QStringLiteral("榜105"));
        QCOMPARE(controller.itemCount(), 3);
        QVERIFY(!controller.loading());
    }

    void failedPageEndsTheList() {
        RankService service;
        service.failCode = 500;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        controller.onInit();
        test::await(controller.init(103));
        QCOMPARE(controller.itemCount(), 0);
        QVERIFY(!controller.loading());
        // A failure sets the end flag, so the scroll that follows does not ask again. Otherwise a
        // list too short to scroll would repeat a failing request over and over.
        QVERIFY(controller.reachedEnd());
        controller.onScrollChanged(0, 0);
        QTest::qWait(40);
        QCOMPARE(service.requests.size(), 1);
        // No ranking at all: nothing is asked.
        controller.reset();
        test::await(controller.init(std::nullopt));
        QCOMPARE(service.requests.size(), 1);
    }

    void entryAndSubRankingOpenTheirTargets() {
        RankService service;
        RankController controller(nullptr, PlayerLog().factory());
        controller.setRequest(service.request());
        QVariantMap opened;
        int selected = 0;
        controller.setOpenVideo([&opened](QVariantMap args) { opened = args; });
        controller.setSelectRank([&selected](int id) { selected = id; });
        controller.onInit();
        test::await(controller.init(103));
        // The argument is a position counted from 0, so 2 opens the entry with id 3, which is
        // passed on as text.
        controller.onSelectRankItem(2);
        QCOMPARE(opened, (QVariantMap{{"id", "3"}, {"name", "片3"}, {"entrance", "排行榜"}}));
        controller.onSelectSubRankItem(104);
        QCOMPARE(selected, 104);
    }

    // The page keeps one preview player: a sweep over the posters makes one engine (each made
    // and destroyed on the GUI thread held it), each entry opens its own clip in it, each exit
    // stops it; leaving the section lets it go.
    void previewSweepUsesOnePlayer() {
        RankService service;
        PlayerLog players;
        RankController controller(nullptr, players.factory());
        controller.setRequest(service.request());
        controller.onInit();
        test::await(controller.init(103));
        // Fifty turns over the six entries of the first page reach each entry several times, so
        // opening the same clip again later is covered too.
        for (int i = 0; i < 50; ++i) {
            controller.enterPreview(i % 6);
            QCOMPARE(controller.previewIndex(), i % 6);
            QCOMPARE(players.made.size(), 1);
            test::FakePlayer* player = players.made.value(0);
            QVERIFY(player);
            QTRY_COMPARE(player->opens.size(), i + 1);
            QCOMPARE(player->opens.last().url, QStringLiteral("https://media/clip%1.mp4").arg(i % 6 + 1));
            QTRY_VERIFY(player->playing());
            // Every fifth turn skips the leave: box 4 is still entered when the turn with i = 5
            // enters box 5. Taking over from an open preview must work with the same player and
            // add exactly one open.
            if (i % 5 != 4) { // some boxes are entered before the last is left
                controller.leavePreview(i % 6);
                QTRY_VERIFY(!player->playing());
            }
        }
        // The last turn, i = 49, is one of those that skip the leave, so preview 1 is still open
        // here and has to be left by hand.
        controller.leavePreview(controller.previewIndex());
        QCOMPARE(controller.previewIndex(), -1);
        QTRY_VERIFY(!players.made.value(0)->playing());
        QVERIFY(!controller.previewShowing());
        QCOMPARE(players.made.size(), 1);
        QCOMPARE(players.alive(), 1);
        controller.reset();
        // Checked without waiting: reset must destroy the player itself, not leave that to a later
        // turn of the event loop.
        QCOMPARE(players.alive(), 0);
        controller.enterPreview(0); // the section came back: a player again
        // The log keeps the place of the destroyed player, so two here means one new engine.
        QCOMPARE(players.made.size(), 2);
    }

    void previewPlaysTheClipAndStopsWithTheSection() {
        PlayerLog players;
        RankController controller(nullptr, players.factory());
        controller.setRequest([](int, int, int) -> QCoro::Task<ApiResult> {
            // The first entry has no clip and the second has one, so both cases sit in a single
            // page.
            co_return okWith({{"list", QJsonArray{entry(1, false), entry(2)}}, {"total", 2}});
        });
        controller.onInit();
        test::await(controller.init(106));
        controller.enterPreview(0); // no clip: the picture stays
        // Without a clip no player may even be created, so browsing entries that have only a
        // picture costs no engine.
        QCOMPARE(players.made.size(), 0);
        QCOMPARE(controller.previewIndex(), -1);
        controller.enterPreview(1);
        QTRY_COMPARE(players.made.value(0)->opens.size(), 1);
        QCOMPARE(players.made.value(0)->opens.at(0).url, QStringLiteral("https://media/clip2.mp4"));
        // Playing starts only after the clip has been opened and its length is known, so this has
        // to be polled even though the open has been seen.
        QTRY_VERIFY(players.made.value(0)->playing()); // once its length came
        controller.reset(); // the section left with the pointer still on the box
        QCOMPARE(players.alive(), 0);
    }

    // Covers three lists: one that loads in two pages, one whose request fails and one that was
    // never given a ranking.
    void subRankingsLoadTheirOwnPages() {
        QList<std::pair<int, int>> asked;
        bool fail = false;
        SubRankList list;
        list.setRequest([&](int page, int pageSize, int cateId) -> QCoro::Task<ApiResult> {
            asked.append({cateId, page});
            QTimer t;
            t.start(5);
            co_await t;
            if (fail) co_return ApiResult::failure(QStringLiteral("请求失败"));
            QJsonArray items;
            // Eight sub-rankings in pages of six: page 1 gives 0 to 5, and page 2 runs from 6 to
            // min(8, 12) = 8, which leaves two.
            for (int i = (page - 1) * pageSize; i < std::min(8, page * pageSize); ++i)
                items.append(QJsonObject{{"cate_id", 200 + i}, {"name", QStringLiteral("子榜%1").arg(i)}});
            co_return okWith({{"name", "相关榜单"}, {"list", items}, {"total", 8}, {"pageSize", pageSize}});
        });
        // The id has to be set before start, which makes the first request with it. The list
        // without an id at the end of this test asks for nothing.
        list.setCateId(103);
        list.start();
        QTRY_COMPARE(list.title(), QStringLiteral("相关榜单"));
        QCOMPARE(list.itemCount(), 6);
        list.onScrollChanged(0, 0);
        QTRY_COMPARE(list.itemCount(), 8);
        // Long enough for a third request to show up in the comparison below, had the total of 8
        // not stopped the paging.
        QTest::qWait(40);
        QCOMPARE(asked, (QList<std::pair<int, int>>{{103, 1}, {103, 2}}));

        SubRankList failing;
        failing.setRequest([](int, int, int) -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("x")); });
        failing.setCateId(103);
        failing.start();
        QTest::qWait(20);
        // A failed first page leaves title and list empty, so there is nothing for a heading to
        // show.
        QCOMPARE(failing.title(), QString());
        QCOMPARE(failing.itemCount(), 0);

        SubRankList none; // no ranking: nothing is asked
        int calls = 0;
        none.setRequest([&calls](int, int, int) -> QCoro::Task<ApiResult> {
            ++calls;
            co_return ApiResult{};
        });
        none.start();
        // A request would be made within this time, so a count of 0 means none was started and not
        // that it was still to come.
        QTest::qWait(20);
        QCOMPARE(calls, 0);
        QCOMPARE(none.itemCount(), 0);
    }
};

VELMORO_TEST_MAIN(TestRank)
#include "tst_rank.moc"
