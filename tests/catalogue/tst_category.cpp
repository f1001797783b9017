/*
 * Checks how channel page records are decoded and printed, and how the controller behind that page
 * loads, caches, rotates banners and handles clicks. Record tests go from JSON to a record and
 * often back again. Controller tests script a Fixture with a channel and its answers, load, and
 * then look at the controller's state and the number of requests made. Each test starts with a
 * fresh registered root controller, whose page and history show where a click led, while links end
 * up in a list shared across the file. Answers arrive after a short timer, so a test can change
 * the channel while a load is still under way.
 */
#include "common/models/category.h"
#include "pages/category/category_controller.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/side_bar/side_bar_controller.h"
#include "platform/url_launcher.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QCoro/QCoroTimer>

using namespace velmoro;

namespace {
// Lives at file scope because the hook is a plain function with no object to write to. init()
// empties it, so a test never sees links from the one before.
QList<QUrl> g_opened;
bool recordOpen(const QUrl& url) {
    g_opened << url;
    return true;
}

QJsonObject banner(int type, const QString& title, const QJsonValue& webUrl = QJsonValue(), int vodId = 0) {
    QJsonObject b{{QStringLiteral("type"), type}, {QStringLiteral("title"), title},
                  {QStringLiteral("slide_pic"), QStringLiteral("https://img.example/b.jpg")}};
    // The default argument is a JSON null, not undefined, so a banner built without a link still
    // carries "web_url": null. Only an explicitly undefined value leaves the key out.
    if (!webUrl.isUndefined()) b.insert(QStringLiteral("web_url"), webUrl);
    if (vodId) b.insert(QStringLiteral("vod_id"), QString::number(vodId)); // ids arrive as text too
    return b;
}

// The list holds one shelf with one video whatever the banner count, so categoryWith(0) is still
// not an empty category. The video has a c_name but no vod_name, which makes its title come from
// the fallback, and show_id and show_pid differ in kind to cover both number and text.
QJsonObject categoryWith(int banners) {
    QJsonArray list;
    for (int i = 0; i < banners; ++i) list.append(banner(2, QStringLiteral("b%1").arg(i)));
    return {{QStringLiteral("banner"), list},
            {QStringLiteral("list"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("热播")},
                                    {QStringLiteral("pid"), 2},
                                    {QStringLiteral("show_id"), 7},
                                    {QStringLiteral("show_pid"), QStringLiteral("8")},
                                    {QStringLiteral("list"),
                                     QJsonArray{QJsonObject{{QStringLiteral("vod_id"), 42},
                                                            {QStringLiteral("c_name"), QStringLiteral("备用名")}}}}}}}};
}

ApiResult okWith(const QJsonObject& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// A controller wired to a scripted service and channel selection.
struct Fixture {
    // The callbacks set in the constructor capture this fixture's address, so it must stay where
    // it was built and not be copied or moved.
    CategoryController controller{nullptr};
    // Read through the callback when the controller asks for the selection; changing it does
    // nothing until the next load.
    std::optional<int> pid = 1;
    // Keyed by channel. A channel without an entry still gets a successful answer, with an empty
    // object as its data.
    QMap<int, QJsonObject> answers;
    // Gets one entry per request, failed ones included, so its size tells a load from the cache
    // apart from one that asked again.
    QList<std::optional<int>> requests;
    // Any value but 0 makes requests fail with that code. It is looked at after the delay, so the
    // value at the time of the answer counts.
    int failWith = 0;

    // With followSideBar the channel is the registered side bar's selection.
    explicit Fixture(bool followSideBar = false) {
        // Without this the controller keeps its own way of finding the channel, which needs a side
        // bar in the registry.
        if (!followSideBar) controller.setSelectedPid([this] { return pid; });
        controller.setRequest([this](std::optional<int> p) -> QCoro::Task<ApiResult> {
            // Recorded before the first suspension, so a request counts as soon as it is made,
            // even while its answer is pending.
            requests << p;
            // The timer is local to the coroutine, so it lives through the wait and goes away when
            // the coroutine returns; its repeating mode does no harm.
            QTimer t;
            t.start(5);
            co_await t; // answers come later, like the network's
            if (failWith) co_return ApiResult::failure(QStringLiteral("请求失败"), failWith);
            co_return okWith(answers.value(p.value_or(-1)));
        });
        // At 60 ms a full turn of three banners fits into a test. Tests that need the index to
        // hold still set a longer interval.
        controller.setRotationInterval(60);
    }
    // Blocks until the fetch has ended, and also returns when the cache or a missing channel makes
    // a request needless.
    void load() { test::await(controller.fetchCategoryList()); }
};
} // namespace

class TestCategory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. Banner, item and more clicks navigate through the
    // registered root, so it must be in place before a controller is used; the registry then owns
    // it.
    void init() {
        g_opened.clear();
        UrlLauncher::setHookForTests(&recordOpen);
        auto root = std::make_unique<RootController>(nullptr);
        root->onInit();
        Registry::put(std::move(root));
    }
    // Also drops the side bar that one of the tests registers, so the next test starts without it.
    void cleanup() { Registry::clear(); }

    void lenientDecoding() {
        const QJsonObject json = QJsonDocument::fromJson(
            R"({"banner":null,"list":[{"type":"电影","show_id":12,"list":[{"vod_id":5,"c_name":"C名","vod_name":"",)"
            R"("vod_continu":"","vod_scroe":8.5,"tags":["a",null,3],"update_time":"1700000000","d_type":"4","is_end":1}]}],)"
            R"("time":{"start":"1700000000.9","end":"1700003600"}})").object();
        const Category c = Category::fromJson(json);
        // A null in place of the banner list reads as an empty list.
        QVERIFY(c.banner.isEmpty());
        const CategoryVideo& v = c.list.at(0).list.at(0);
        QCOMPARE(c.list.at(0).showId, QStringLiteral("12"));
        QCOMPARE(v.vodId, QStringLiteral("5"));
        QCOMPARE(v.vodName, std::nullopt);                  // empty text is absent
        QCOMPARE(v.title(), QStringLiteral("C名"));           // so the fallback title shows
        QCOMPARE(v.brief(), QStringLiteral("8.5"));          // no update note: the score
        // The null tag leaves no empty slot between the commas, and the number is written as text.
        QCOMPARE(v.tagsStr(), QStringLiteral("a,3"));
        QCOMPARE(v.updatedAt, 1700000000);
        QCOMPARE(v.dType, 4);
        QCOMPARE(v.isEnd, true);
        QCOMPARE(c.time->start, 1700000000);                 // truncated to whole seconds
        // Printed as text, the form it arrived in, but without the fraction.
        QCOMPARE(c.time->toJson().value(QStringLiteral("start")).toString(), QStringLiteral("1700000000"));
        QCOMPARE(Category::fromJson(c.toJson()), c);
    }

    // The printed form reads back as the same record: an int member the answer lacked stays absent
    // (a null one reads as 0), and a time past any date is no time.
    void printedRecordsReadBack_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::newRow("banner without ints") << "CategoryBanner" << R"({"title": "t"})";
        QTest::newRow("banner with ints") << "CategoryBanner" << R"({"pid": "3", "vod_id": 7, "type": 0})";
        QTest::newRow("banner null int") << "CategoryBanner" << R"({"pid": null})";
        QTest::newRow("video without d_type") << "CategoryVideo" << R"({"vod_id": 5})";
        QTest::newRow("video d_type") << "CategoryVideo" << R"({"d_type": "4"})";
        // The values lie far outside the range in both directions, one as a number and one as
        // text.
        QTest::newRow("time past any date") << "CategoryTime" << R"({"start": 1e300, "end": "-1e300"})";
        // The inner {} is a video with no fields at all; it must survive as an entry and not be
        // dropped.
        QTest::newRow("category") << "Category" << R"({"banner": [{"title": "b"}], "list": [{"list": [{}]}]})";
    }
    void printedRecordsReadBack() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // Works for any record type with toJson() and fromJson(). The print passes through real
        // JSON text, so a value that changes when written out is caught as well.
        const auto check = [](const auto& first) {
            using T = std::decay_t<decltype(first)>;
            const QJsonObject printed =
                QJsonDocument::fromJson(QJsonDocument(first.toJson()).toJson(QJsonDocument::Compact)).object();
            QCOMPARE(T::fromJson(printed), first);
        };
        // The row's name picks the type. A new record type needs its own line here, or its rows
        // would pass without checking anything.
        if (record == "CategoryBanner") check(CategoryBanner::fromJson(o));
        if (record == "CategoryVideo") check(CategoryVideo::fromJson(o));
        if (record == "CategoryTime") check(CategoryTime::fromJson(o));
        if (record == "Category") check(Category::fromJson(o));
    }

    void outOfRangeTimesAreAbsent() {
        // 1e19 is just above what a signed 64-bit number can hold, about 9.22e18, so this also
        // covers a value only slightly too large.
        const CategoryTime t = CategoryTime::fromJson(QJsonDocument::fromJson(R"({"start": 1e300, "end": "1e19"})").object());
        QCOMPARE(t.start, std::nullopt);
        QCOMPARE(t.end, std::nullopt);
    }

    void missingUpdateTimeGivesNoDate() {
        // A time of 0 means no time, not a day in 1970.
        QCOMPARE(CategoryVideo::fromJson({{QStringLiteral("update_time"), 0}}).updatedAt, std::nullopt);
        QCOMPARE(CategoryVideo::fromJson({}).updatedAt, std::nullopt);
    }

    // Seven days ago is the last day with a badge; from the eighth on, and for days still to come,
    // the badge is empty.
    void recencyBadge_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("badge");
        QTest::newRow("today") << 0 << QStringLiteral("今日上新");
        QTest::newRow("yesterday") << 1 << QStringLiteral("昨日上新");
        QTest::newRow("two days") << 2 << QStringLiteral("前日上新");
        QTest::newRow("seven days") << 7 << QStringLiteral("本周上新");
        QTest::newRow("eight days") << 8 << QString();
        QTest::newRow("tomorrow") << -1 << QString();
    }
    void recencyBadge() {
        QFETCH(int, daysAgo);
        QFETCH(QString, badge);
        // Noon keeps the check about calendar days, whatever the time of the run.
        const QDateTime when(QDate::currentDate().addDays(-daysAgo), QTime(12, 0));
        QCOMPARE(CategoryController::recencyBadge(when.toSecsSinceEpoch()), badge);
    }

    void secondSelectionComesFromTheCache() {
        Fixture f;
        f.answers[1] = categoryWith(2);
        // Channel 2 has no banners, so going back to channel 1 must bring back both its two
        // banners and the rotation.
        f.answers[2] = categoryWith(0);
        f.load();
        QCOMPARE(f.requests.size(), 1);
        f.pid = 2;
        f.load();
        f.pid = 1;
        // Created only now, so that it counts the changes of the third load alone.
        QSignalSpy loading(&f.controller, &CategoryController::loadingChanged);
        f.load();
        QCOMPARE(f.requests.size(), 2); // no request the second time
        QCOMPARE(loading.count(), 0);   // and no spinner
        QCOMPARE(f.controller.category()->banner.size(), 2);
        QVERIFY(f.controller.isRotating());
    }

    void failedAnswerShowsEmptyAndCachesNothing() {
        Fixture f;
        f.failWith = 500;
        f.load();
        QVERIFY(f.controller.isCategoryEmpty());
        QVERIFY(!f.controller.loading());
        f.failWith = 0;
        f.answers[1] = categoryWith(1);
        f.load();
        // The second request proves that the failure was not stored: a cached empty result would
        // have left the count at 1.
        QCOMPARE(f.requests.size(), 2);
        QVERIFY(!f.controller.isCategoryEmpty());
    }

    void noChannelSelectedShowsNothing() {
        Fixture f;
        f.pid = std::nullopt;
        f.load();
        // The controller must not ask at all; a request without a channel would have been recorded
        // as an empty entry.
        QVERIFY(f.requests.isEmpty());
        QVERIFY(f.controller.isCategoryEmpty());
    }

    void aLateAnswerForAnEarlierChannelDoesNotReplaceTheCurrentOne() {
        Fixture f;
        f.answers[1] = categoryWith(3);
        f.answers[2] = categoryWith(1);
        // The task runs up to the timer and stops there, having already asked for channel 1, so
        // changing the channel below no longer affects its request.
        auto first = f.controller.fetchCategoryList(); // channel 1 in flight
        f.pid = 2;
        f.load();
        QTest::qWait(30);
        // Channel 1 has three banners and channel 2 has one, so the count tells whose answer is
        // shown.
        QCOMPARE(f.controller.category()->banner.size(), 1);
        f.pid = 1;
        QSignalSpy loading(&f.controller, &CategoryController::loadingChanged);
        f.load();
        // One request for each channel; the return to channel 1 adds none.
        QCOMPARE(f.requests.size(), 2); // the late answer still filled the cache
    }

    void aSelectionWithoutRequestEndsTheSpinner_data() {
        QTest::addColumn<bool>("earlierInFlight");
        QTest::addColumn<int>("then"); // the channel selected last; 0: none
        QTest::newRow("cached channel while another loads") << true << 2;
        QTest::newRow("no channel while another loads") << true << 0;
        QTest::newRow("no channel at first") << false << 0;
    }

    // The spinner belongs to the newest selection; the answer for an earlier one must not be the
    // only thing that could end it (a session that expired mid-load left it spinning for good).
    void aSelectionWithoutRequestEndsTheSpinner() {
        QFETCH(bool, earlierInFlight);
        QFETCH(int, then);
        Fixture f;
        f.answers[1] = categoryWith(3);
        f.answers[2] = categoryWith(1);
        // Kept outside the branch so that the pending task lives until the end of the test.
        std::optional<QCoro::Task<>> first;
        if (earlierInFlight) {
            f.pid = 2;
            f.load(); // channel 2 cached
            f.pid = 1;
            first.emplace(f.controller.fetchCategoryList());
            QVERIFY(f.controller.loading());
        }
        f.pid = then ? std::optional<int>(then) : std::nullopt;
        f.load();
        // Checked before the earlier answer can be relied on: the cached or missing channel must
        // end the spinner by itself.
        QVERIFY(!f.controller.loading());
        QTest::qWait(30); // the earlier answer arrives
        QVERIFY(!f.controller.loading());
        // With no channel selected, the late answer for channel 1 must not fill the page either.
        QCOMPARE(f.controller.isCategoryEmpty(), then == 0);
    }

    // The page follows the side bar's channel: lists that arrive again, or the channel chosen
    // again, keep the banner shown and ask for nothing.
    void onlyAnotherChannelReloadsThePage_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("channels refreshed") << "channels" << false;
        QTest::newRow("sub-channels refreshed") << "micro" << false;
        QTest::newRow("same channel chosen again") << "same" << false;
        QTest::newRow("another channel") << "other" << true;
    }
    void onlyAnotherChannelReloadsThePage() {
        QFETCH(QString, then);
        QFETCH(bool, reloads);
        // Must be registered before the fixture below, which takes its channel from the registered
        // bar. The reference stays valid until cleanup() clears the registry.
        auto& bar = Registry::put(std::make_unique<SideBarController>(nullptr));
        const auto answer = [](const char* json) {
            ApiResult r;
            r.code = 200;
            r.data = QJsonDocument::fromJson(json).array();
            return r;
        };
        bar.setRequests({
            .channels = [answer]() -> QCoro::Task<ApiResult> {
                co_return answer(R"([{"pid":1,"name":"电影"},{"pid":2,"name":"电视剧"}])");
            },
            .microChannels = [answer]() -> QCoro::Task<ApiResult> { co_return answer("[]"); },
            .pickWebCode = {},
        });
        // Selecting by position needs the channel list, so it is fetched first.
        test::await(bar.fetchChannels());
        Fixture f(true);
        f.controller.setRotationInterval(60000); // the index changes only by what the test does
        // Both channels have three banners, so index 2 exists in either; an index of 0 later
        // therefore means a reset, not a clamp.
        f.answers[1] = categoryWith(3);
        f.answers[2] = categoryWith(3);
        // Connected before a channel is chosen, so that the selection below can start the first
        // load.
        RootPageSetup::connectCategory(bar, f.controller);
        f.controller.onInit();
        bar.onSelectChannelAt(0);
        QTRY_VERIFY(!f.controller.isCategoryEmpty());
        // Moves away from the first banner as a marker: a reload would put the index back to 0.
        f.controller.onClickMiniBanner(2);
        // Starts after the first load, so only a later change of the page is counted.
        QSignalSpy shown(&f.controller, &CategoryController::categoryChanged);

        if (then == "channels") test::await(bar.fetchChannels());
        if (then == "micro") test::await(bar.fetchMicroChannels());
        if (then == "same") bar.onSelectChannelAt(0);
        if (then == "other") bar.onSelectChannelAt(1);
        QTest::qWait(30); // any request answers meanwhile
        // The first load accounts for one request; only another channel may add a second.
        QCOMPARE(f.requests.size(), reloads ? 2 : 1);
        QCOMPARE(shown.isEmpty(), !reloads);
        QCOMPARE(f.controller.currentBannerIndex(), reloads ? 0 : 2);
        f.controller.onClose();
    }

    void rotationWrapsAndOneBannerDoesNotRotate() {
        Fixture f;
        f.answers[1] = categoryWith(1);
        f.load();
        QVERIFY(!f.controller.isRotating());
        f.answers[3] = categoryWith(3);
        f.pid = 3;
        f.load();
        QVERIFY(f.controller.isRotating());
        // The three waits follow one full turn, with the last banner leading back to the first.
        QTRY_COMPARE(f.controller.currentBannerIndex(), 1);
        QTRY_COMPARE(f.controller.currentBannerIndex(), 2);
        QTRY_COMPARE(f.controller.currentBannerIndex(), 0);
    }

    // Behind another section the banner stands still; neither a load nor a hover starts it then.
    void hiddenPageDoesNotRotate() {
        Fixture f;
        f.answers[1] = categoryWith(3);
        f.load();
        QVERIFY(f.controller.isRotating());
        f.controller.setPageShown(false);
        QVERIFY(!f.controller.isRotating());
        // Channel 1 comes from the cache here, and showing its banners would start the rotation if
        // the page were visible.
        f.load();
        f.controller.onClickMiniBanner(1);
        QVERIFY(!f.controller.isRotating());
        f.controller.setPageShown(true);
        QVERIFY(f.controller.isRotating());
    }

    void hoveringAThumbnailResetsTheRotation() {
        Fixture f;
        f.answers[1] = categoryWith(5);
        f.load();
        // Long enough for the waits below, which would span several turns at the fixture's 60 ms.
        f.controller.setRotationInterval(300);
        f.controller.onClickMiniBanner(2);
        QCOMPARE(f.controller.currentBannerIndex(), 2);
        QTest::qWait(150);
        // The second hover comes at about 150 ms. The check after the next wait is at about 350
        // ms, past the first hover's 300 ms but only 200 ms after this one, so the index still
        // being 2 shows that the wait began anew.
        f.controller.onClickMiniBanner(2); // hovering again restarts the wait
        QTest::qWait(200);
        QCOMPARE(f.controller.currentBannerIndex(), 2);
        QTRY_COMPARE(f.controller.currentBannerIndex(), 3);
    }

    void rightArrowWithFiveBannersNotFour_data() {
        QTest::addColumn<int>("banners");
        QTest::addColumn<bool>("right");
        QTest::newRow("four") << 4 << false;
        QTest::newRow("five") << 5 << true;
    }
    // No scroll position has been reported yet, so the arrows follow from the number of banners
    // alone, and the strip starts at its left end.
    void rightArrowWithFiveBannersNotFour() {
        QFETCH(int, banners);
        QFETCH(bool, right);
        Fixture f;
        f.answers[1] = categoryWith(banners);
        f.load();
        QCOMPARE(f.controller.rightButton(), right);
        QCOMPARE(f.controller.leftButton(), false);
    }

    void stripArrowsFollowTheScroll() {
        Fixture f;
        f.answers[1] = categoryWith(8);
        f.load();
        f.controller.updateMiniBannerMetrics(0, 412, 430);
        f.controller.miniBannerScrollToRight();
        // One click moves the strip by 200 from position 0.
        QCOMPARE(f.controller.miniBannerTarget(), 200.0);
        f.controller.updateMiniBannerMetrics(430, 412, 430);
        // Position 430 is the end of the range, so only the way back is offered.
        QVERIFY(f.controller.leftButton());
        QVERIFY(!f.controller.rightButton());
        f.controller.miniBannerScrollToRight();
        // Another step of 200 would lead to 630; the target is held at 430.
        QCOMPARE(f.controller.miniBannerTarget(), 430.0); // clamped
        // Shelf targets are held within the range as well: going left from 100 stops at 0, and
        // going right from 700 stops at 1000.
        QCOMPARE(CategoryController::shelfScrollTarget(100, 1000, false), 0.0);
        QCOMPARE(CategoryController::shelfScrollTarget(700, 1000, true), 1000.0);
    }

    void bannerClicks_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("webUrl");
        QTest::addColumn<bool>("opensPlayer");
        QTest::addColumn<QString>("opened");
        QTest::newRow("1 plays") << 1 << QString() << true << QString();
        QTest::newRow("3 opens the link") << 3 << QStringLiteral("https://a.example/x") << false
                                          << QStringLiteral("https://a.example/x");
        // The link is an empty text here, not a missing key.
        QTest::newRow("103 with empty link does nothing") << 103 << QString() << false << QString();
        QTest::newRow("21 never opens other schemes") << 21 << QStringLiteral("file:///etc/passwd") << false << QString();
        // The link itself is valid, so it is the type that keeps it from being opened.
        QTest::newRow("2 does nothing") << 2 << QStringLiteral("https://a.example/x") << false << QString();
    }
    void bannerClicks() {
        QFETCH(int, type);
        QFETCH(QString, webUrl);
        QFETCH(bool, opensPlayer);
        QFETCH(QString, opened);
        Fixture f;
        // Each banner has the id 77, so the type alone decides whether the player opens.
        f.answers[1] = QJsonObject{{QStringLiteral("banner"), QJsonArray{banner(type, QStringLiteral("大片"), webUrl, 77)}}};
        f.load();
        QCOMPARE(f.controller.currentBannerView().playable, type == 1);
        f.controller.onClickBanner();
        auto& root = RootController::to();
        QCOMPARE(root.pageIndex() == RootPageIndex::VideoPlayer, opensPlayer);
        if (opensPlayer) {
            // The newest history entry holds the arguments handed to the page just opened.
            const QVariantMap args = root.history().last().args.toMap();
            QCOMPARE(args.value(QStringLiteral("id")).toString(), QStringLiteral("77"));
            QCOMPARE(args.value(QStringLiteral("name")).toString(), QStringLiteral("大片"));
            QCOMPARE(args.value(QStringLiteral("entrance")).toString(), QStringLiteral("频道页"));
        }
        // Rows that open nothing expect an empty text, so a link recorded by mistake fails them.
        QCOMPARE(g_opened.isEmpty() ? QString() : g_opened.first().toString(), opened);
    }

    void itemAndMoreClicksCarryTheirArguments() {
        Fixture f;
        f.answers[1] = categoryWith(0);
        f.load();
        f.controller.onClickItem(0, 0);
        auto& root = RootController::to();
        QCOMPARE(root.pageIndex(), RootPageIndex::VideoPlayer);
        QVariantMap args = root.history().last().args.toMap();
        QCOMPARE(args.value(QStringLiteral("id")).toString(), QStringLiteral("42"));
        // The video has no vod_name, so the name handed to the player is its c_name, the same
        // fallback that title() uses.
        QCOMPARE(args.value(QStringLiteral("name")).toString(), QStringLiteral("备用名"));
        f.controller.onClickMore(0);
        QCOMPARE(root.pageIndex(), RootPageIndex::Search);
        args = root.history().last().args.toMap();
        // The shelf gave show_id as the number 7 and show_pid as the text "8"; both arrive as
        // text. The title comes from the shelf's type.
        QCOMPARE(args.value(QStringLiteral("showId")).toString(), QStringLiteral("7"));
        QCOMPARE(args.value(QStringLiteral("showPid")).toString(), QStringLiteral("8"));
        QCOMPARE(args.value(QStringLiteral("moreTitle")).toString(), QStringLiteral("热播"));
        QCOMPARE(args.value(QStringLiteral("isMore")).toBool(), true);
        // There is only one shelf, so index 3 must neither crash nor leave the search page.
        f.controller.onClickItem(3, 0); // out of range: nothing
        QCOMPARE(root.pageIndex(), RootPageIndex::Search);
    }
};

VELMORO_TEST_MAIN(TestCategory)
#include "tst_category.moc"
