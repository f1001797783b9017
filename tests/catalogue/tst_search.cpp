// Search: the controller's keyword searches, "more" lists, filter chips and paging against a
// scripted service.
#include "common/models/search.h"
#include "pages/search_result/search_result_controller.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

using namespace velmoro;

namespace {
// Wraps data in a reply with code 200, the form the controller accepts as a success;
// ApiResult::failure makes the opposite answer.
ApiResult okWith(const QJsonObject& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// A literal that isn't valid JSON gives an empty object here, not an error, so a typo in a script
// shows up later as missing conditions.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

QStringList values(const QList<SearchConditionItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.value.value_or(QStringLiteral("<none>"));
    return out;
}

// One request as the service saw it.
struct Call {
    QString path;
    QJsonObject body;
};

// A scripted service: conditions with a first "all" chip per row, 25 results for any search,
// and lists of 25 for modules and channels.
struct Service {
    // Filled when a request is made, not when it is answered, so its size counts requests still
    // under way as well.
    QList<Call> calls;
    // The two fail flags are read as each request arrives, so a test can let the first requests
    // succeed and set a flag for the next ones.
    bool failCondition = false;
    bool failLists = false;
    // Equal shown and hidden counts mean that no request is still under way; Fixture::settle()
    // waits for that.
    int spinnerShown = 0;
    int spinnerHidden = 0;
    QVariantMap opened;

    // Builds one page of ten with ids counted from 1. For page 3 of 25 the loop runs from 20 to 24
    // and gives the five ids 21 to 25; a page past the end gives an empty list.
    static QJsonObject page(int page, int total) {
        QJsonArray list;
        for (int i = (page - 1) * 10; i < std::min(total, page * 10); ++i)
            list.append(QJsonObject{{"vod_id", i + 1}, {"vod_name", QStringLiteral("片%1").arg(i + 1)}});
        return {{"total", total}, {"list", list}, {"page", page}}; // no pageSize: 10 is assumed
    }

    // Answers after 5 ms, through the event loop, so the controller really has a request pending
    // in between. The timer and the by-value answer live in the coroutine's frame and last until
    // it finishes; a reference to the caller's lambda would dangle after the wait.
    template <class F> static QCoro::Task<ApiResult> later(F answer) {
        QTimer t;
        t.start(5);
        co_await t;
        co_return answer();
    }

    // The callbacks hold a pointer to this Service, so it has to outlive the controller that they
    // are given to.
    SearchResultController::Effects effects() {
        SearchResultController::Effects e;
        // This lambda is no coroutine itself: it logs the call at once and hands back the task
        // from later(), so only the answer is delayed.
        e.condition = [this]() -> QCoro::Task<ApiResult> {
            calls.append(Call{"condition", {}});
            // Copied before the wait, so changing the flag while a request is pending doesn't
            // alter that request's answer.
            const bool fail = failCondition;
            return later([fail] {
                if (fail) return ApiResult::failure(QStringLiteral("请求失败"));
                // The rows differ on purpose: "sort" is an object keyed by number with "2" written
                // first, "column" has no "全部" chip, and some values are numbers where others are
                // strings.
                return okWith(parse(R"({"area": [{"name": "全部", "value": ""}, {"name": "大陆", "value": "大陆"}],
                    "year": [{"name": "全部", "value": ""}, {"name": "2024", "value": 2024}],
                    "column": [{"name": "电影", "value": 1}, {"name": "电视剧", "value": 2}],
                    "sort": {"2": {"name": "最热", "value": "hits"}, "1": {"name": "最新", "value": "time"}}})"));
            });
        };
        // Logs the filters as the controller passed them, so tests can tell a null area from an
        // empty one. The filters don't affect the answer, which has 25 results in any case.
        e.search = [this](Api::SearchConditions c, int page) -> QCoro::Task<ApiResult> {
            calls.append(Call{"search",
                          {{"keywords", c.keywords}, {"area", c.area}, {"year", c.year}, {"tid", c.tid}, {"sort", c.sort},
                           {"page", page}}});
            const bool fail = failLists;
            return later([fail, page] { return fail ? ApiResult::failure(QStringLiteral("请求失败")) : okWith(Service::page(page, 25)); });
        };
        // The ids are logged as the JSON values received, so comparing a whole body also checks
        // their type.
        e.moduleList = [this](QJsonValue showId, QJsonValue showPid, int page) -> QCoro::Task<ApiResult> {
            calls.append(Call{"module", {{"show_id", showId}, {"show_pid", showPid}, {"page", page}}});
            const bool fail = failLists;
            return later([fail, page] { return fail ? ApiResult::failure(QStringLiteral("请求失败")) : okWith(Service::page(page, 25)); });
        };
        e.choiceList = [this](QJsonValue pid, int page) -> QCoro::Task<ApiResult> {
            calls.append(Call{"choice", {{"pid", pid}, {"page", page}}});
            const bool fail = failLists;
            return later([fail, page] { return fail ? ApiResult::failure(QStringLiteral("请求失败")) : okWith(Service::page(page, 25)); });
        };
        e.showSpinner = [this] { ++spinnerShown; };
        e.hideSpinner = [this] { ++spinnerHidden; };
        e.openVideo = [this](QVariantMap args) { opened = args; };
        return e;
    }
};

// A controller with its conditions loaded.
struct Fixture {
    // Declared before the controller and therefore destroyed after it, which keeps the callbacks'
    // pointer valid for the controller's whole life.
    Service service;
    SearchResultController controller{nullptr};
    // Waiting here logs one "condition" call before the test body starts, so the first search of a
    // test is call number 2.
    Fixture() {
        controller.setEffects(service.effects());
        test::await(controller.fetchCondition());
    }
    // Waits for the request a call started.
    void settle(int calls) {
        // The argument is the running total, including the condition call. The count has to be
        // checked first: before the request starts the spinner counts are already equal, and the
        // second wait alone would pass too early.
        QTRY_COMPARE(service.calls.size(), calls);
        QTRY_COMPARE(service.spinnerHidden, service.spinnerShown);
    }
};
} // namespace

// Each test that needs a loaded controller builds its own Fixture, so call counts start afresh and
// the tests don't depend on their order.
class TestSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:




    void highlightsEveryOccurrence_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("html");
        // The match ignores case, but the output keeps the text's own spelling: "Love" and "LOVE"
        // are both wrapped unchanged.
        QTest::newRow("mixed case, twice")
            << "Love and LOVE" << "love" << "<font color=\"g\">Love</font> and <font color=\"g\">LOVE</font>";
        // An empty keyword matches nothing, yet the text is still escaped because the result is
        // shown as markup.
        QTest::newRow("no keyword") << "a<b" << "" << "a&lt;b";
        QTest::newRow("no match") << "晴天" << "雨" << "晴天";
        // The tags in the title are escaped while the added font tag is not, so escaping has to be
        // done on the pieces around and inside a match, not on the finished string.
        QTest::newRow("markup escaped around a match") << "<i>大侠</i>" << "侠"
                                                       << "&lt;i&gt;大<font color=\"g\">侠</font>&lt;/i&gt;";
    }
    void highlightsEveryOccurrence() {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, html);
        QCOMPARE(SearchResultController::highlight(text, keyword, QStringLiteral("g")), html);
    }

    void conditionsResetTheChoices() {
        Fixture f;
        QVERIFY(!f.controller.conditionEmpty());
        // "time" comes first because its key is "1", although the script writes "2" before it.
        QCOMPARE(values(f.controller.condition().sort), (QStringList{"time", "hits"}));
        // Choices are kept as strings, so the numeric column value 1 becomes "1". The empty
        // strings are the "全部" chips of area and year.
        const QHash<QString, QString> first{{"area", ""}, {"year", ""}, {"column", "1"}, {"sort", "time"}};
        QCOMPARE(f.controller.selectMap(), first);
        // Rows in the panel's order, the first chip of each chosen.
        const auto rows = f.controller.filterRowsModel()->rows();
        QStringList keys;
        for (const auto& r : rows) keys << r.key;
        QCOMPARE(keys, (QStringList{"column", "area", "year", "sort"}));

        // A failed condition request changes nothing; without conditions the choices stay empty.
        Service failing;
        failing.failCondition = true;
        SearchResultController bare(nullptr);
        bare.setEffects(failing.effects());
        test::await(bare.fetchCondition());
        QVERIFY(bare.conditionEmpty());
        bare.init(QVariantMap{{"keyword", "x"}});
        // Two calls: the failed condition request and the search, which is sent even though no
        // conditions were loaded.
        QTRY_COMPARE(failing.calls.size(), 2);
        // With no chip to choose from, the area goes out as null and not as the empty string that
        // a chosen "全部" chip sends.
        QCOMPARE(failing.calls.last().body.value("area"), QJsonValue(QJsonValue::Null));
    }

    void keywordSearchSendsTheChoices() {
        Fixture f;
        // Choosing a chip searches at once, even with no keyword yet, which is why the count goes
        // to 2 here.
        f.controller.select(QStringLiteral("area"), 1);
        f.settle(2);
        f.controller.init(QVariantMap{{"keyword", "Love"}});
        f.settle(3);
        // A keyword search starts over from the first chips, on page 1.
        const QJsonObject body = f.service.calls.last().body;
        QCOMPARE(f.service.calls.last().path, QStringLiteral("search"));
        QCOMPARE(body.value("keywords").toString(), QStringLiteral("Love"));
        QCOMPARE(body.value("area").toString(), QString());
        QCOMPARE(body.value("tid").toString(), QStringLiteral("1"));
        QCOMPARE(body.value("sort").toString(), QStringLiteral("time"));
        QCOMPARE(body.value("page").toInt(), 1);
        QCOMPARE(f.controller.total(), 25);
        // The reply names no page size, so ten is assumed and 25 results make three pages, the
        // last of them half full.
        QCOMPARE(f.controller.totalPages(), 3);
        QCOMPARE(f.controller.resultsModel()->count(), 10);
        QVERIFY(f.service.spinnerShown >= 1);

        // The index counts from 0 within the page shown, so 1 is the second row, with id 2. The
        // numeric id is passed on as a string.
        f.controller.onSelectSearchResult(1);
        QCOMPARE(f.service.opened, (QVariantMap{{"id", "2"}, {"name", "片2"}, {"entrance", "搜索页"}}));
    }

    void chosenChipSendsNothing() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        f.controller.select(QStringLiteral("column"), 0); // already chosen
        f.controller.select(QStringLiteral("sort"), 0);
        // A request that must not happen gives nothing to wait for, so a fixed pause, well over
        // the 5 ms of an answer, gives a stray one time to show up.
        QTest::qWait(30);
        QCOMPARE(f.service.calls.size(), 2);
        f.controller.select(QStringLiteral("sort"), 1);
        f.settle(3);
        QCOMPARE(f.service.calls.last().body.value("sort").toString(), QStringLiteral("hits"));
        QVERIFY(f.controller.filterRowsModel()->rows().size() == 4);
    }

    void chipOnALaterPageLoadsPageOne() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        f.controller.goToPage(3);
        f.settle(3);
        QCOMPARE(f.service.calls.last().body.value("page").toInt(), 3);
        QCOMPARE(f.controller.currentPage(), 3);
        QCOMPARE(f.controller.resultsModel()->count(), 5);
        // Index 1 of the year row is 2024, a number in the conditions but sent as the string
        // "2024". The new filter may have fewer pages, so staying on page 3 could show nothing.
        f.controller.select(QStringLiteral("year"), 1);
        f.settle(4);
        QCOMPARE(f.service.calls.last().body.value("page").toInt(), 1);
        QCOMPARE(f.service.calls.last().body.value("year").toString(), QStringLiteral("2024"));
        QCOMPARE(f.controller.currentPage(), 1);
    }

    void pageButtonsStopAtTheEnds() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        f.controller.goToPreviousPage(); // page 1
        // The valid pages are 1 to 3, so 0 and 4 are the nearest values outside the range on
        // either side.
        f.controller.goToPage(0);
        f.controller.goToPage(4);
        QTest::qWait(30);
        QCOMPARE(f.service.calls.size(), 2);
        // From page 1 this goes straight to page 3 with a single request.
        f.controller.goToLastPage();
        f.settle(3);
        QCOMPARE(f.controller.currentPage(), 3);
        f.controller.goToNextPage(); // the last page
        QTest::qWait(30);
        QCOMPARE(f.service.calls.size(), 3);
        f.controller.goToPreviousPage();
        f.settle(4);
        QCOMPARE(f.controller.currentPage(), 2);
    }

    void closingTheKeywordKeepsTheFilters() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        f.controller.select(QStringLiteral("area"), 1);
        f.settle(3);
        // Clears the keyword and searches again, which is the fourth call. Unlike init(), it
        // leaves the chosen chips alone.
        f.controller.onCloseSearch();
        f.settle(4);
        QCOMPARE(f.controller.keyword(), QString());
        QCOMPARE(f.service.calls.last().body.value("keywords").toString(), QString());
        QCOMPARE(f.service.calls.last().body.value("area").toString(), QStringLiteral("大陆"));
    }

    void failedSearchShowsNothing() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        QVERIFY(f.controller.hasTotal());
        // Set only after the first search has filled the list, so the test shows that a failure
        // removes results already on screen.
        f.service.failLists = true;
        f.controller.goToPage(2);
        f.settle(3);
        QVERIFY(!f.controller.hasTotal());
        QCOMPARE(f.controller.resultsModel()->count(), 0);
        // A failed search leaves a result object without a total, whereas a failed "more" list
        // leaves no result at all, as failedMoreListIsAbsent() checks.
        QVERIFY(f.controller.searchResult().has_value());
        QCOMPARE(f.service.spinnerHidden, f.service.spinnerShown);
        // Arguments that are no map are ignored.
        f.controller.init(QStringLiteral("k"));
        QTest::qWait(30);
        QCOMPARE(f.service.calls.size(), 3);
    }

    // A "more" list of a whole channel (module or module parent missing) asks for the channel's
    // choice list; one of a module asks for the module's list.
    void moreListFollowsThePremiumRule_data() {
        QTest::addColumn<QString>("showId");
        QTest::addColumn<QString>("showPid");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // A missing id is given as an empty string here; both ids must be non-empty for the
        // module's own list to be asked for.
        QTest::newRow("module without parent") << "12" << "" << "choice" << QJsonObject{{"pid", "3"}, {"page", 1}};
        QTest::newRow("no module") << "" << "5" << "choice" << QJsonObject{{"pid", "3"}, {"page", 1}};
        QTest::newRow("module of a parent") << "12" << "5" << "module"
                                            << QJsonObject{{"show_id", "12"}, {"show_pid", "5"}, {"page", 1}};
    }
    void moreListFollowsThePremiumRule() {
        QFETCH(QString, showId);
        QFETCH(QString, showPid);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        Fixture f;
        f.controller.init(QVariantMap{{"pid", "3"}, {"showId", showId}, {"showPid", showPid}, {"moreTitle", "热播"},
                                      {"isMore", true}});
        f.settle(2);
        QCOMPARE(f.service.calls.last().path, path);
        QCOMPARE(f.service.calls.last().body, body);
        // The premium flag has to agree with the request: true for the channel's choice list,
        // false for a module's list.
        QCOMPARE(f.controller.isPremium(), path == QLatin1String("choice"));
        QCOMPARE(f.controller.moreTitle(), QStringLiteral("热播"));
        QCOMPARE(f.controller.resultsModel()->count(), 10);
        // Paging must stay with the kind of list that init() chose, so the path is checked again
        // for page 2.
        f.controller.goToNextPage();
        f.settle(3);
        QCOMPARE(f.service.calls.last().path, path);
        QCOMPARE(f.service.calls.last().body.value("page").toInt(), 2);
    }

    void failedMoreListIsAbsent() {
        Fixture f;
        // The Fixture has loaded its conditions by now, so only the list request fails.
        f.service.failLists = true;
        f.controller.init(QVariantMap{{"pid", "3"}, {"isMore", true}});
        f.settle(2);
        QVERIFY(!f.controller.searchResult().has_value());
        QCOMPARE(f.controller.resultsModel()->count(), 0);
        // No result means no pages at all, not one empty page.
        QCOMPARE(f.controller.totalPages(), 0);
    }

    // A slow answer for an earlier page never replaces the page asked for since.
    void laterRequestWins() {
        Fixture f;
        f.controller.init(QVariantMap{{"keyword", "k"}});
        f.settle(2);
        // Both requests go out without waiting, so two answers are pending at once. With the
        // condition call and the first search that makes four calls.
        f.controller.goToPage(2);
        f.controller.goToPage(3);
        f.settle(4);
        // Gives an answer for page 2 time to arrive late and overwrite the list, if it could.
        QTest::qWait(30);
        QCOMPARE(f.controller.currentPage(), 3);
        // Five rows can only be page 3 of 25; page 2 would have ten.
        QCOMPARE(f.controller.resultsModel()->count(), 5);
    }
};

VELMORO_TEST_MAIN(TestSearch)
#include "tst_search.moc"
