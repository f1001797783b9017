// The search result page and the rank page built for real over scripted controllers: every row
// reaches its delegate (a role the rows lack fails the delegate with a warning), the keyword is
// highlighted, the page buttons and chips send their requests, the "more" grid shows its cards,
// and a ranking's preview box makes and drops its player as the pointer comes and goes.
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/rank/rank_controller.h"
#include "pages/root/root_controller.h"
#include "pages/search_result/search_result_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"
#include "player/fake_player.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
using test::named;
using test::shown;
// A picture from the application's own resources, so the delegates load it without a network.
const QString kPicture = QStringLiteral("qrc:/assets/images/img_default_rank_cover.jpg");

// Takes any JSON value because the hot searches answer with a bare array, while the lists answer
// with an object.
ApiResult ok(const QJsonValue& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// Walks the visual tree below root and returns the shown items whose text is exactly the one
// given, so "卡1" doesn't match "卡10". Items without a text property read as empty, so searching
// for an empty text would match those too.
QList<QQuickItem*> withText(QQuickItem* root, const QString& text) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) found << child;
        found << withText(child, text);
    }
    return found;
}

using test::centreOf;

// The tests move the pointer to (1390, 990) to get it off the posters, so this size has to stay
// larger than that.
struct Page : test::ShownPage {
    explicit Page(const QByteArray& type) : ShownPage(type, {1400, 1000}) {}
};
} // namespace

// The pages find their controllers through the Registry, so init() puts in a new set for each test
// and cleanup() takes it out again, while the two services stay for the whole run. Requests are
// logged in m_calls and players in m_players.
class TestSearchRankPages : public QObject {
    Q_OBJECT
    QList<std::pair<QString, QJsonObject>> m_calls;
    // Weak pointers: the controller owns the players, and an entry turns null when its player is
    // destroyed.
    QList<QPointer<test::FakePlayer>> m_players;

    // Counts the players that still exist; those already destroyed stay in the list as null
    // entries.
    int alivePlayers() const {
        int n = 0;
        for (const auto& p : m_players) n += !p.isNull();
        return n;
    }

private Q_SLOTS:
    // Runs once, before any test. Both services are initialised to the end here because the
    // controllers and pages come later.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }

    // Qt Test runs this before each test function, so logs, pages and choices from one test can't
    // reach the next.
    void init() {
        m_calls.clear();
        m_players.clear();
        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
        auto& toolBar = Registry::put(std::make_unique<ToolBarController>(nullptr));
        toolBar.effects().fetchHotSearches = []() -> QCoro::Task<ApiResult> {
            co_return ok(QJsonArray{QJsonObject{{"vod_keyword", "热词一"}}, QJsonObject{{"vod_keyword", "热词二"}}});
        };
        // Waited for here, so the hot searches are there before a page is built; "热词二" is looked
        // for in the first test.
        test::await(toolBar.fetchHotSearches());

        // Each title holds the keyword twice in different case, for the highlighting check. With
        // ten to a page, a total of 45 gives five pages, and a total of 12 gives a second page
        // with just cards 11 and 12.
        auto page = [](int page, int total) {
            QJsonArray list;
            for (int i = (page - 1) * 10; i < std::min(total, page * 10); ++i)
                list.append(QJsonObject{{"vod_id", i + 1}, {"vod_name", QStringLiteral("Love 第%1部 love").arg(i + 1)},
                                        {"vod_pic", kPicture}, {"c_name", QStringLiteral("卡%1").arg(i + 1)},
                                        {"vod_continu", "更新至5集"}, {"tags", QJsonArray{"爱情", "剧情"}},
                                        {"vod_scroe", "8.1"}, {"vod_directed", "导演甲"}, {"new_continue", ""}});
            return ok(QJsonObject{{"total", total}, {"list", list}});
        };
        auto& search = Registry::put(std::make_unique<SearchResultController>(nullptr));
        SearchResultController::Effects e;
        // Only area and sort are given, and this request isn't logged, so m_calls holds list
        // requests alone.
        e.condition = []() -> QCoro::Task<ApiResult> {
            co_return ok(QJsonObject{{"area", QJsonArray{QJsonObject{{"name", "全部"}, {"value", ""}},
                                                         QJsonObject{{"name", "大陆"}, {"value", "大陆"}}}},
                                     {"sort", QJsonObject{{"1", QJsonObject{{"name", "最新"}, {"value", "time"}}}}}});
        };
        // A QCoro task starts at once and nothing here waits, so the call is logged and its answer
        // ready by the time the callback returns.
        e.search = [this, page](Api::SearchConditions c, int p) -> QCoro::Task<ApiResult> {
            m_calls.append(std::make_pair(QStringLiteral("search"), QJsonObject{{"area", c.area}, {"page", p}}));
            co_return page(p, 45);
        };
        e.choiceList = [this, page](QJsonValue, int p) -> QCoro::Task<ApiResult> {
            m_calls.append(std::make_pair(QStringLiteral("choice"), QJsonObject{{"page", p}}));
            co_return page(p, 12);
        };
        // Answers just like the choice list; only the logged name tells which of the two the page
        // asked for.
        e.moduleList = [this, page](QJsonValue, QJsonValue, int p) -> QCoro::Task<ApiResult> {
            m_calls.append(std::make_pair(QStringLiteral("module"), QJsonObject{{"page", p}}));
            co_return page(p, 12);
        };
        e.showSpinner = [] {};
        e.hideSpinner = [] {};
        search.setEffects(e);
        // The filter chips are made from these conditions, so they must be loaded before a test
        // clicks "chip_area_1".
        test::await(search.fetchCondition());

        // The controller calls this factory whenever it needs a player. The weak pointer is taken
        // before the move, since afterwards p is empty.
        auto& rank = Registry::put(std::make_unique<RankController>(nullptr, [this] {
            auto p = std::make_unique<test::FakePlayer>();
            m_players << p.get();
            return std::unique_ptr<Player>(std::move(p));
        }));
        // Serves 13 entries at whatever page size the controller asks for. Only the first has a
        // score of 0 and none has a director, so the tests can check that such lines are hidden.
        rank.setRequest([](int p, int size, int cateId) -> QCoro::Task<ApiResult> {
            QJsonArray list;
            for (int i = (p - 1) * size; i < std::min(13, p * size); ++i)
                list.append(QJsonObject{{"vod_id", i + 1}, {"title", QStringLiteral("榜中片%1").arg(i + 1)}, {"pic", kPicture},
                                        {"score", i == 0 ? 0 : 8.5}, {"vod_year", "2021-03-04"},
                                        {"vod_continu", "更新至8集"}, {"vod_actor", "演员乙"},
                                        {"pre_video", "https://media/clip.mp4"}});
            co_return ok(QJsonObject{{"name", QStringLiteral("榜%1").arg(cateId)}, {"list", list}, {"total", 13},
                                     {"is_more", true}});
        });
        // The one related ranking has cate_id 104, which the last test expects as the argument of
        // the page it opens.
        rank.setSubRankRequest([](int, int, int) -> QCoro::Task<ApiResult> {
            co_return ok(QJsonObject{{"name", "相关榜单"},
                                     {"list", QJsonArray{QJsonObject{{"cate_id", 104}, {"name", "子榜甲"}}}},
                                     {"total", 1}});
        });
        // Called last, so the controller starts with its scripted requests already in place.
        rank.onInit();
    }

    // Runs after each test, when the local Page is already gone, and removes the controllers in
    // the reverse of the order in which init() added them.
    void cleanup() {
        Registry::remove<RankController>();
        Registry::remove<SearchResultController>();
        Registry::remove<ToolBarController>();
        Registry::remove<RootController>();
    }
    // Drops what cleanup() leaves in the Registry, such as the storage and localization services.
    void cleanupTestCase() { Registry::clear(); }

    void keywordResultsPageThrough() {
        Page page("SearchResultPage");
        QVERIFY(page.item);
        // Clicks and layout need a window that is really on screen, so nothing else is tried
        // before this.
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QQuickItem* root = page.item.get();
        SearchResultController& search = SearchResultController::to();
        search.init(QVariantMap{{"keyword", "LOVE"}});
        QTRY_COMPARE(search.resultsModel()->count(), 10);

        // Delegates are made some time after the model fills, so the first row is waited for and
        // not checked at once.
        QTRY_VERIFY(shown(named(root, "searchEntry0")));
        QVERIFY(shown(named(root, "searchFilterPanel")));
        QVERIFY(!shown(named(root, "searchMoreGrid")));
        QCOMPARE(withText(root, QStringLiteral("共45个搜索结果")).size(), 1);
        // Only an exact text counts, so the titles, which contain "Love" among other words, don't
        // add to the one chip.
        QCOMPARE(withText(root, QStringLiteral("LOVE")).size(), 1); // the keyword chip
        // Both occurrences of the keyword, whatever their case.
        const QString title = named(named(root, "searchEntry0"), "searchEntryTitle")->property("text").toString();
        QCOMPARE(title.count(QStringLiteral("<font color=\"#2FE6AF\">"), Qt::CaseInsensitive), 2); // the theme prints colours lower-case
        // The keyword is typed as "LOVE", but each match keeps the spelling it has in the title.
        QVERIFY(title.contains(QStringLiteral(">Love</font>")) && title.contains(QStringLiteral(">love</font>")));
        QVERIFY(!withText(root, QStringLiteral("导演：导演甲")).isEmpty());
        // The entries carry an empty "new_continue", so the label must not be left standing
        // without a value.
        QVERIFY(withText(root, QStringLiteral("更新：")).isEmpty());
        QCOMPARE(withText(root, QStringLiteral("热词二")).size(), 1);

        // Pages: 1 2 3 4 5; "首页" and "上一页" dimmed on the first.
        QVERIFY(shown(named(root, "page_5")));
        // 45 results at ten a page end at page 5, so no button for a sixth may exist.
        QVERIFY(!named(root, "page_6"));
        QCOMPARE(named(root, "pageFirst")->opacity() < 1, true);
        QTest::qWait(100); // the buttons' row lays out its new numbers
        page.click(named(root, "page_3"));
        QTRY_COMPARE(search.currentPage(), 3);
        QTRY_COMPARE(m_calls.last().second.value("page").toInt(), 3);
        // Page 3 is no longer the first, so the button must return to full opacity; the check
        // retries because the page updates a little later.
        QTRY_VERIFY(named(root, "pageFirst")->opacity() == 1);
        QTest::qWait(100);
        page.click(named(root, "pageNext"));
        QTRY_COMPARE(search.currentPage(), 4);
        QTest::qWait(100);

        // A chip goes back to page 1 with its value.
        page.click(named(root, "chip_area_1"));
        // The list was on page 4, so this shows that the chip itself caused the return to page 1.
        QTRY_COMPARE(search.currentPage(), 1);
        QTRY_COMPARE(m_calls.last().second.value("area").toString(), QStringLiteral("大陆"));
        QTRY_VERIFY(named(root, "chip_area_1")->property("selected").toBool());
        // A row has one chosen chip, so selecting the second must release the first.
        QVERIFY(!named(root, "chip_area_0")->property("selected").toBool());

        // A click on a result opens it.
        page.click(named(named(root, "searchEntry1"), "searchEntryPlay"));
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::VideoPlayer);
        QCOMPARE(RootController::to().history().last().args.toMap().value("id").toString(), QStringLiteral("2"));
        // The pause lets late delegate work finish, so that a warning it prints is still seen by
        // the check below.
        QTest::qWait(50);
        QVERIFY(page.clean());
    }

    void moreListShowsTheGrid() {
        Page page("SearchResultPage");
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QQuickItem* root = page.item.get();
        SearchResultController& search = SearchResultController::to();
        // With both showId and showPid given, the module's list is asked for and not the channel's
        // choice list.
        search.init(QVariantMap{{"pid", "1"}, {"showId", "7"}, {"showPid", "2"}, {"moreTitle", "热播"}, {"isMore", true}});
        QTRY_VERIFY(shown(named(root, "moreCard0")));
        QCOMPARE(m_calls.last().first, QStringLiteral("module"));
        QVERIFY(!shown(named(root, "searchFilterPanel")));
        QVERIFY(!shown(named(root, "searchResultList")));
        QCOMPARE(withText(root, QStringLiteral("更多 > 热播")).size(), 1);
        QCOMPARE(withText(root, QStringLiteral("卡1")).size(), 1);
        QCOMPARE(named(root, "moreCard0")->width(), 166.0); // a module's portrait cards
        QTest::qWait(100);
        page.click(named(root, "page_2"));
        // Page 2 of 12 holds two cards, so index 1 is the last one and carries "卡12".
        QTRY_VERIFY(shown(named(root, "moreCard1")));
        QTRY_COMPARE(withText(root, QStringLiteral("卡12")).size(), 1);
        // The same page is used again without the two ids, so it has to switch from module to
        // choice list and change its card shape while it is showing.
        search.init(QVariantMap{{"pid", "1"}, {"moreTitle", "全部"}, {"isMore", true}});
        QTRY_COMPARE(m_calls.last().first, QStringLiteral("choice"));
        QTRY_VERIFY(shown(named(root, "moreCard0")));
        QCOMPARE(named(root, "moreCard0")->width(), 296.0); // a whole channel's landscape cards
        QTest::qWait(50);
        QVERIFY(page.clean());
    }

    void rankingShowsEntriesAndPreviews() {
        Page page("RankPage");
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QQuickItem* root = page.item.get();
        RankController& rank = RankController::to();
        // The scripted ranking puts the requested id in its name, so "榜103" on screen proves that
        // the id reached the request.
        test::await(rank.init(103));
        QTRY_VERIFY(shown(named(root, "rankEntry0")));
        QCOMPARE(withText(root, QStringLiteral("榜103")).size(), 1);
        QVERIFY(shown(named(root, "rankMoreButton")));
        // Scrolling loads the rest.
        QTRY_COMPARE(rank.itemCount(), 13);
        QQuickItem* first = named(root, "rankEntry0");
        QVERIFY(!shown(named(first, "rankEntryScore"))); // a score of 0 shows none
        QQuickItem* second = named(root, "rankEntry1");
        QCOMPARE(named(second, "rankEntryScore")->property("text").toString(), QStringLiteral("8.5"));
        // The script sends "2021-03-04", so this covers the change from dashes to slashes as well
        // as the label.
        QCOMPARE(named(second, "rankLine_date")->property("text").toString(), QStringLiteral("上映日期：2021/03/04"));
        QCOMPARE(named(second, "rankLine_continue")->property("text").toString(), QStringLiteral("更新：更新至8集"));
        QVERIFY(!shown(named(second, "rankLine_director")));

        // The pointer on a poster plays its clip in the page's one preview player.
        QQuickItem* box = named(second, "rankPreviewBox");
        // The pointer has to be moved for real, because the preview starts from hovering and not
        // from a call.
        QTest::mouseMove(&page.window, centreOf(box));
        QTRY_COMPARE(rank.previewIndex(), 1);
        QCOMPARE(alivePlayers(), 1);
        // The first player made is the one playing, and it was told to open a clip just once.
        QTRY_COMPARE(m_players.value(0)->opens.size(), 1);
        QTest::mouseMove(&page.window, centreOf(named(first, "rankPreviewBox")));
        QTRY_COMPARE(rank.previewIndex(), 0);
        // Going straight from one poster to the next must not leave a second player alive beside
        // the first.
        QCOMPARE(alivePlayers(), 1);
        QTest::mouseMove(&page.window, QPoint(1390, 990));
        // An index of -1 means that no poster is previewed.
        QTRY_COMPARE(rank.previewIndex(), -1);
        // Kept for the next poster while the page shows; leaving the page releases it.
        QCOMPARE(alivePlayers(), 1);

        // A click on the poster opens the entry's video, as one on its text does.
        QStringList opened;
        // Records the ids in place of opening a video, so both clicks can be made on the same page
        // and compared afterwards.
        rank.setOpenVideo([&opened](const QVariantMap& args) { opened << args.value("id").toString(); });
        page.click(box);
        page.click(named(second, "rankEntryTitle"));
        QCOMPARE(opened, QStringList({QString::number(rank.items().at(1).vodId), QString::number(rank.items().at(1).vodId)}));
        // The clicks left the pointer on the entry, so it is moved away again to end any preview
        // before the overlay opens.
        QTest::mouseMove(&page.window, QPoint(1390, 990));
        QTRY_COMPARE(rank.previewIndex(), -1);

        // "更多" slides the related rankings in; choosing one asks the root page for it.
        page.click(named(root, "rankMoreButton"));
        QVERIFY(rank.showSubRankOverlay());
        // The overlay's flag is set by the click itself, but its rows depend on a request and on
        // delegates, so they are waited for.
        QTRY_VERIFY(shown(named(root, "subRank0")));
        QTRY_COMPARE(withText(root, QStringLiteral("相关榜单")).size(), 1);
        // The panel slides in, so its position is retried until it rests 450 from the right edge;
        // a click made earlier could miss the row.
        QTRY_COMPARE(named(root, "subRankOverlay")->parentItem()->x(), page.item->width() - 450);
        page.click(named(root, "subRank0"));
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Rank);
        // The ranking's id travels as the page's argument, 104 from the scripted "子榜甲".
        QCOMPARE(RootController::to().history().last().args, QVariant(104));
        QTest::qWait(50);
        QVERIFY(page.clean());
    }
};

VELMORO_TEST_MAIN(TestSearchRankPages)
#include "tst_search_rank_pages.moc"
