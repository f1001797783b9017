// The side bar and the tool bar controllers.
#include "support/test_support.h"

#include "common/models/channel.h"
#include "common/services/history_service.h"
#include "common/services/storage_service.h"
#include "common/stores/history_store.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/category/category_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

using namespace velmoro;

namespace {
// Wraps data as a successful answer. Code 200 is what the tests use for success; tests that need a
// failure build it with ApiResult::failure or set another code themselves.
ApiResult okResult(const QJsonValue& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// Goes through UTF-8 because QJsonDocument reads bytes. Malformed text, or text whose top level is
// not an array, gives an empty array, so a typo in a test's JSON shows up as an empty list and not
// as a parse error.
QJsonArray parseArray(const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).array(); }

// The order matters: pid 1 stands first and is a plain channel, so it is what the reconciliation
// rows fall back to. Pid 16 has no type and must still be recognised as short drama. The picture
// of pid 30 has no scheme, and the rules of pid 40 hold a stray number, both on purpose for
// channelParsing.
const char* kChannels =
    R"([{"pid":1,"name":"电影"},{"pid":2,"name":"电视剧"},{"pid":16,"name":"短剧"},)"
    R"({"pid":30,"name":"游戏","type":"game","extra":"https://game.example/a","one_guide_pic":"//img.example/g.png"},)"
    R"({"pid":40,"name":"小游戏","type":"oneGame","extra":{"webCodeRules":[{"domain":"https://one.example","codeRules":"x"},5]}}])";
// micro_type is a string in the first entry and a number in the second, so both spellings have to
// parse, to 3 and 4.
const char* kMicro =
    R"([{"channel_name":"甜宠","related_types":{"micro_type":"3"}},{"channel_name":"逆袭","related_types":{"micro_type":4}}])";

// A root controller and a side bar over canned answers.
struct SideBarFixture {
    // Both pointers are borrowed: the Registry owns the controllers and destroys them in the
    // fixture's destructor.
    RootController* root;
    SideBarController* bar;
    // The request lambdas read these two members at the moment of each fetch. A test changes what
    // the next fetch answers by assigning to them; no new setRequests call is needed.
    ApiResult channels = okResult(parseArray(QString::fromUtf8(kChannels)));
    ApiResult micro = okResult(parseArray(QString::fromUtf8(kMicro)));

    // Registers the root before the bar, then awaits both fetches, so a test starts with five
    // channels, two sub-channels and nothing selected. The lambdas capture this, so a fixture has
    // to stay where it was built.
    SideBarFixture() {
        root = &Registry::put(std::make_unique<RootController>(nullptr));
        root->onInit();
        bar = &Registry::put(std::make_unique<SideBarController>(nullptr));
        bar->setRequests({
            .channels = [this]() -> QCoro::Task<ApiResult> { co_return ApiResult(channels); },
            .microChannels = [this]() -> QCoro::Task<ApiResult> { co_return ApiResult(micro); },
            .pickWebCode = [](QList<QJsonObject> rules) -> QCoro::Task<std::optional<QVariant>> {
                // Answers with the domain of the first rule and does not suspend. It needs at
                // least one rule, which pid 40 provides.
                co_return QVariant(rules.first().value(QStringLiteral("domain")).toString());
            },
        });
        test::await(bar->fetchChannels());
        test::await(bar->fetchMicroChannels());
    }
    // The body runs before the members are destroyed, so the controllers go while the answers
    // their lambdas refer to still exist. It also empties the Registry for the next fixture.
    ~SideBarFixture() { Registry::clear(); }

    // Looks a channel up by pid in the bar's current list. A channel without a pid never matches,
    // since an empty optional is unequal to any number.
    const Channel& channel(int pid) const {
        for (const Channel& c : bar->channels())
            if (c.pid == pid) return c;
        // Aborts the whole run: a pid that is not there is a mistake in the test itself. It does
        // not return, so the function needs no value after the loop.
        qFatal("no channel %d", pid);
    }
    // Folds "nothing selected" into 0 so that tests can compare plain numbers. A selected channel
    // without a pid would read as 0 too.
    int selectedPid() const { return bar->selectedChannel() ? bar->selectedChannel()->pid.value_or(0) : 0; }
    int selectedMicro() const { return bar->selectedMicroChannel() ? bar->selectedMicroChannel()->type : 0; }
};

// A tool bar whose effects are recorded.
struct ToolBarFixture {
    RootController* root;
    ToolBarController* bar;
    // One log for several effects, in the order they happen: "close", the dialog texts joined with
    // |, a pushed route as it is, and "open " followed by the address.
    QStringList calls;
    bool fullscreen = false;
    bool confirmAnswer = false;
    bool user = false;
    QElapsedTimer clock;
    // Milliseconds on clock, with -1 meaning that the effect has not run. 0 is a valid time, so
    // tests check for >= 0.
    qint64 exitAt = -1, minimiseAt = -1;

    // Replaces the bar's effects in place with recorders, so that no window, dialog or browser is
    // touched. fetchDirectLink is not set here; the directLink test sets its own.
    ToolBarFixture() {
        root = &Registry::put(std::make_unique<RootController>(nullptr));
        root->onInit();
        bar = &Registry::put(std::make_unique<ToolBarController>(nullptr));
        auto& fx = bar->effects();
        fx.isFullscreen = [this] { return fullscreen; };
        fx.exitFullscreen = [this] {
            // Notes the time and clears the flag, so a later isFullscreen call sees a window that
            // has really left fullscreen.
            exitAt = clock.elapsed();
            fullscreen = false;
        };
        fx.minimise = [this] { minimiseAt = clock.elapsed(); };
        fx.closeWindow = [this] { calls.append(QStringLiteral("close")); };
        fx.confirm = [this](QString cancel, QString confirm, QString message) -> QCoro::Task<bool> {
            // Records the question before answering, so a test can check the wording whichever
            // answer confirmAnswer gives.
            calls.append(cancel + QLatin1Char('|') + confirm + QLatin1Char('|') + message);
            co_return confirmAnswer;
        };
        fx.isUser = [this] { return user; };
        fx.pushRoute = [this](const QString& route) { calls.append(route); };
        fx.openUrl = [this](const QUrl& url) {
            calls.append(QStringLiteral("open ") + url.toString());
            return true;
        };
        // The clock has to run before a test acts, because the exit and minimise recorders read
        // elapsed() from it.
        clock.start();
    }
    ~ToolBarFixture() { Registry::clear(); }

    // Only the second field of each SearchHot, the word, is filled. An empty list is allowed and
    // stands for "no hot words".
    void setHots(const QStringList& words) {
        QList<SearchHot> hots;
        for (const QString& w : words) hots.append(SearchHot{QString(), w, QString(), QString()});
        bar->setHotSearches(hots);
    }
};
} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Tests build their own fixture, so neither selection nor
// registered controllers carry over. State that changes on a timer is polled with QTRY_ macros;
// state that must change at once is checked with a plain QVERIFY or QCOMPARE.
class TestChrome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void channelParsing() {
        SideBarFixture f;
        QCOMPARE(f.bar->channels().size(), 5);
        const Channel& game = f.channel(30);
        QVERIFY(game.isGame());
        QCOMPARE(game.extra, std::optional<QString>(QStringLiteral("https://game.example/a")));
        // The address came without a scheme, as "//img.example/g.png", and https has been put in
        // front.
        QCOMPARE(game.oneGuidePic, std::optional<QString>(QStringLiteral("https://img.example/g.png")));
        const Channel& one = f.channel(40);
        QVERIFY(one.isOneGame());
        QCOMPARE(one.webCodes.size(), 1); // the non-object rule is skipped
        QVERIFY(f.channel(16).isShortDrama());
        QCOMPARE(f.bar->microChannels().first().type, 3);

        // A pid of "0", an empty name and an empty type all count as absent, so the optionals stay
        // empty instead of holding 0 or "".
        const Channel blank = Channel::fromJson(QJsonObject{{QStringLiteral("pid"), QStringLiteral("0")},
                                                            {QStringLiteral("name"), QString()},
                                                            {QStringLiteral("type"), QString()}});
        QVERIFY(!blank.pid && !blank.name && !blank.type);
        QCOMPARE(blank.kind, Channel::Kind::Plain);
    }

    void selectingChannels() {
        SideBarFixture f;
        f.bar->onSelectChannel(f.channel(2));
        QCOMPARE(f.selectedPid(), 2);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Category);
        QVERIFY(!f.bar->flyoutPresent());

        f.bar->onSelectChannel(f.channel(16));
        QVERIFY(f.bar->flyoutPresent());
        // The flyout appears in two steps: it is present as soon as the channel is selected and
        // becomes visible a little later, hence the polling here and the plain check above.
        QTRY_VERIFY(f.bar->flyoutVisible());

        // Index 1 is the entry with type 4. A channel and a sub-channel are never selected
        // together, so taking the sub-channel brings the selected pid back to 0.
        f.bar->onSelectMicroChannel(f.bar->microChannels().at(1));
        QCOMPARE(f.selectedPid(), 0);
        QCOMPARE(f.selectedMicro(), 4);
        QVERIFY(f.bar->isExpandedItemSelected());
        QCOMPARE(f.root->pageIndex(), RootPageIndex::ShortVodOverview);
        // Closing runs the other way round: visibility goes at once, and the flyout is removed
        // only after a delay.
        QVERIFY(!f.bar->flyoutVisible());
        QTRY_VERIFY(!f.bar->flyoutPresent());

        f.bar->onSelectChannel(f.channel(30));
        QCOMPARE(f.selectedPid(), 30);
        // Selecting a channel has to clear the sub-channel, just as line of selection above
        // cleared the channel.
        QCOMPARE(f.selectedMicro(), 0);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Game);

        f.bar->onSelectDiscover();
        QCOMPARE(f.selectedPid(), 0);
        QVERIFY(f.bar->isDiscoverSelected());
    }

    // The rows the column shows: one per channel and sub-channel; a new selection or the same
    // list again leaves them standing, another list replaces them, a sign-out empties them.
    void rowsForTheView() {
        SideBarFixture f;
        GadgetListModel<SideBarChannelView>* rows = f.bar->channelsModel();
        // Watches the model through the whole test and reports it as a test failure if its signals
        // and its contents disagree.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Pid 40 is a one-game channel, yet its row says isGame: the view gets one flag for both
        // kinds of game.
        const QList<SideBarChannelView> expected{
            {.name = "电影", .pid = 1, .isShortDrama = false, .isGame = false},
            {.name = "电视剧", .pid = 2, .isShortDrama = false, .isGame = false},
            {.name = "短剧", .pid = 16, .isShortDrama = true, .isGame = false},
            {.name = "游戏", .pid = 30, .isShortDrama = false, .isGame = true},
            {.name = "小游戏", .pid = 40, .isShortDrama = false, .isGame = true},
        };
        QCOMPARE(rows->rows(), expected);
        const QList<SideBarMicroChannelView> micro{{.name = "甜宠", .type = 3}, {.name = "逆袭", .type = 4}};
        QCOMPARE(f.bar->microChannelsModel()->rows(), micro);

        // The spies are attached after the first fill, so they count only what the selections and
        // the refreshes below cause.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
        f.bar->onSelectChannelAt(1);
        f.bar->onSelectChannelAt(2);
        f.bar->onSelectMicroChannelAt(1);
        test::await(f.bar->fetchChannels());
        // Adding the counts checks both signals at once. Three selections and a refetch of an
        // equal list must cause neither a reset nor a data change.
        QCOMPARE(resets.count() + changes.count(), 0);

        f.channels = okResult(parseArray(QStringLiteral(R"([{"pid":2,"name":"剧集"}])")));
        test::await(f.bar->fetchChannels());
        // Going from five rows to one is a single reset, not a series of row changes.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows->rows(), (QList<SideBarChannelView>{{.name = "剧集", .pid = 2, .isShortDrama = false, .isGame = false}}));

        // An empty token means signed out, and both models have to be empty on return, without
        // waiting.
        f.bar->onTokenChanged(QString());
        QCOMPARE(rows->count(), 0);
        QCOMPARE(f.bar->microChannelsModel()->count(), 0);
    }

    void gameChannelWithoutWebLinkDoesNothing_data() {
        QTest::addColumn<QJsonValue>("extra");
        // QJsonValue() is null, which the test below turns into a channel with no "extra" key at
        // all.
        QTest::newRow("missing") << QJsonValue();
        QTest::newRow("ftp") << QJsonValue(QStringLiteral("ftp://files.example/a"));
        QTest::newRow("not a string") << QJsonValue(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://x.example")}});
    }
    void gameChannelWithoutWebLinkDoesNothing() {
        QFETCH(QJsonValue, extra);
        SideBarFixture f;
        // Selects a plain channel first. Without it, "nothing happened" would look the same as the
        // initial state with pid 0.
        f.bar->onSelectChannel(f.channel(2));
        QJsonObject json{{QStringLiteral("pid"), 31}, {QStringLiteral("type"), QStringLiteral("game")}};
        // Null is left out rather than inserted, so the "missing" row tests an absent key and not
        // a null value.
        if (!extra.isUndefined() && !extra.isNull()) json.insert(QStringLiteral("extra"), extra);
        f.bar->onSelectChannel(Channel::fromJson(json));
        QCOMPARE(f.selectedPid(), 2);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Category);
    }

    void oneGameSelectedAfterTheChoice() {
        SideBarFixture f;
        f.bar->onSelectChannel(f.channel(40));
        // The page changes only once the web code has been picked, and that answer arrives through
        // a coroutine, so the test polls before it looks at the selection.
        QTRY_COMPARE(f.root->pageIndex(), RootPageIndex::OneGame);
        QCOMPARE(f.selectedPid(), 40);
        // The picked value travels as the page's arguments: the first rule's domain, as the
        // fixture's pickWebCode returns it.
        QCOMPARE(f.root->history().last().args, QVariant(QStringLiteral("https://one.example")));
    }

    // Selecting pid 40 starts a wait of 50 ms, and pid 2 is selected during it. When the answer
    // comes, it belongs to an outdated selection and must change neither the selected channel nor
    // the page.
    void slowWebCodeChoiceLosesToALaterSelection() {
        SideBarFixture f;
        QTimer answer;
        answer.setSingleShot(true);
        f.bar->setRequests({
            .channels = [&]() -> QCoro::Task<ApiResult> { co_return ApiResult(f.channels); },
            .microChannels = [&]() -> QCoro::Task<ApiResult> { co_return ApiResult(f.micro); },
            .pickWebCode = [&](QList<QJsonObject>) -> QCoro::Task<std::optional<QVariant>> {
                answer.start(50);
                co_await answer; // QCoro's own timer wait: its signal wait binds a reference to the private-signal tag
                co_return QVariant(QStringLiteral("https://one.example"));
            },
        });
        f.bar->onSelectChannel(f.channel(40));
        f.bar->onSelectChannel(f.channel(2)); // clicked before the choice answered
        // 120 ms outlasts the 50 ms answer, so the late choice has already arrived when the
        // selection is compared. A shorter wait would pass without testing anything.
        QTest::qWait(120);
        QCOMPARE(f.selectedPid(), 2);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Category);
    }

    // "before" is what to select first: empty for nothing, "pid:N" for a channel by its pid,
    // "micro:N" for a sub-channel by its index. "micro:1" is therefore the second entry, whose
    // type is 4. The last three columns are the expected pid, sub-channel type and page, with 0
    // for no selection.
    void reconciliationAfterRefresh_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("microAfter");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("micro");
        QTest::addColumn<int>("page");
        const QString all = QString::fromUtf8(kChannels);
        const QString micro = QString::fromUtf8(kMicro);
        QTest::newRow("nothing selected") << "" << all << micro << 0 << 0 << int(RootPageIndex::Discover);
        QTest::newRow("list emptied") << "pid:2" << "[]" << micro << 0 << 0 << int(RootPageIndex::Discover);
        // The selected channel moves to second place and gets a new name. It is matched by pid, so
        // the selection stays on 2.
        QTest::newRow("still offered") << "pid:2" << R"([{"pid":5,"name":"综艺"},{"pid":2,"name":"剧集"}])" << micro
                                       << 2 << 0 << int(RootPageIndex::Category);
        QTest::newRow("removed: first channel") << "pid:2" << R"([{"pid":5,"name":"综艺"}])" << micro << 5 << 0
                                                << int(RootPageIndex::Category);
        // The fallback looks at the first channel only. That is a game here, so the bar goes to
        // Discover, although pid 5 behind it is a plain channel.
        QTest::newRow("removed, first is a game: discover")
            << "pid:2" << R"([{"pid":30,"type":"game","extra":"https://g.example"},{"pid":5}])" << micro << 0 << 0
            << int(RootPageIndex::Discover);
        QTest::newRow("one-game kept without choosing again")
            << "pid:40" << all << micro << 40 << 0 << int(RootPageIndex::OneGame);
        QTest::newRow("sub-channel still offered") << "micro:1" << all << micro << 0 << 4
                                                   << int(RootPageIndex::ShortVodOverview);
        // Type 4 is missing from the new list and only type 3 is left. The selection falls to the
        // first channel, pid 1, and not to the remaining sub-channel.
        QTest::newRow("sub-channel gone: first channel")
            << "micro:1" << all << R"([{"channel_name":"甜宠","related_types":{"micro_type":3}}])" << 1 << 0
            << int(RootPageIndex::Category);
    }
    void reconciliationAfterRefresh() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, microAfter);
        SideBarFixture f;
        // For an empty "before" the section is empty and converts to 0; neither prefix matches
        // then, so the number goes unused.
        const int arg = before.section(QLatin1Char(':'), 1).toInt();
        if (before.startsWith(QLatin1String("pid:"))) f.bar->onSelectChannel(f.channel(arg));
        if (before.startsWith(QLatin1String("micro:"))) f.bar->onSelectMicroChannel(f.bar->microChannels().at(arg));
        // Only the one-game selection finishes later, so only that row waits here. For the others
        // the first half of the condition is true at once.
        QTRY_VERIFY(before != QLatin1String("pid:40") || f.root->pageIndex() == RootPageIndex::OneGame);
        // Taken after the selection has settled, so that a difference later on can only come from
        // the refresh.
        const int selectionsBefore = f.bar->generation();

        // Both lists are refreshed, sub-channels first, and the result is compared only when both
        // are in.
        f.micro = okResult(parseArray(microAfter));
        test::await(f.bar->fetchMicroChannels());
        f.channels = okResult(parseArray(after));
        test::await(f.bar->fetchChannels());
        QTEST(f.selectedPid(), "pid");
        QTEST(f.selectedMicro(), "micro");
        QTEST(f.root->pageIndexValue(), "page");
        // An unchanged generation shows that the refresh kept the one-game selection and did not
        // make it a second time, which would ask for the web code again.
        if (before == QLatin1String("pid:40")) QCOMPARE(f.bar->generation(), selectionsBefore);
    }

    // An answer that failed is not an empty list: the five channels and the selection stay as they
    // were.
    void failedRefreshChangesNothing() {
        SideBarFixture f;
        f.bar->onSelectChannel(f.channel(2));
        f.channels = ApiResult::failure(QStringLiteral("请求失败"));
        test::await(f.bar->fetchChannels());
        QCOMPARE(f.bar->channels().size(), 5);
        QCOMPARE(f.selectedPid(), 2);
    }

    void flyoutStaysWhenPointerReachesItInTime() {
        SideBarFixture f;
        f.bar->openExpandedOverlay();
        QTRY_VERIFY(f.bar->flyoutVisible());
        f.bar->scheduleCloseExpandedOverlay(); // left the entry
        QTest::qWait(150);
        f.bar->cancelCloseExpandedOverlay(); // entered the flyout
        // 400 ms have now passed since the close was scheduled, well beyond the delay, so a flyout
        // that is still visible proves that the cancel worked.
        QTest::qWait(250);
        QVERIFY(f.bar->flyoutVisible());
        f.bar->scheduleCloseExpandedOverlay(); // left the flyout
        // Together with the next check this brackets the close delay: still visible after 250 ms,
        // gone within another 150 ms.
        QTest::qWait(250);
        QVERIFY(f.bar->flyoutVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!f.bar->flyoutVisible(), 150);
        QVERIFY(f.bar->flyoutPresent()); // fading out
        QTRY_VERIFY(!f.bar->flyoutPresent());
    }

    // Crossing between the entry and the flyout reports the enter and the leave in either order
    // (Qt Quick tells the item entered first); the flyout stays in both, and goes once the
    // pointer is on neither.
    void flyoutFollowsWhereThePointerIs_data() {
        // Each report is a hover change in the order it is told; a leading "-" means the pointer
        // left that item.
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<bool>("open");
        QTest::newRow("into the flyout, leave told first") << QStringList{"entry", "-entry", "flyout"} << true;
        QTest::newRow("into the flyout, enter told first") << QStringList{"entry", "flyout", "-entry"} << true;
        QTest::newRow("back onto the entry, enter told first")
            << QStringList{"entry", "flyout", "-entry", "entry", "-flyout"} << true;
        QTest::newRow("back onto the entry, leave told first")
            << QStringList{"entry", "flyout", "-entry", "-flyout", "entry"} << true;
        QTest::newRow("out of the flyout") << QStringList{"entry", "flyout", "-entry", "-flyout"} << false;
        QTest::newRow("off the entry") << QStringList{"entry", "-entry"} << false;
    }
    void flyoutFollowsWhereThePointerIs() {
        QFETCH(QStringList, reports);
        QFETCH(bool, open);
        SideBarFixture f;
        for (const QString& report : reports) {
            const bool on = !report.startsWith(QLatin1Char('-'));
            if (report.endsWith(QStringLiteral("entry"))) f.bar->setEntryHovered(on);
            else f.bar->setFlyoutHovered(on);
            // This also holds after the last leave, because closing is delayed: the flyout is
            // still visible at that moment, and the check passes at once.
            QTRY_VERIFY(f.bar->flyoutVisible()); // the flyout is in before the next move
        }
        // Waits out the close delay and the removal delay, plus 100 ms to spare, so a flyout that
        // is still open is staying and not merely late to go.
        QTest::qWait(SideBarController::kFlyoutCloseDelayMs + SideBarController::kFlyoutRemoveDelayMs + 100);
        QCOMPARE(f.bar->flyoutVisible(), open);
        QCOMPARE(f.bar->flyoutPresent(), open);
    }

    // The hovered short-drama row is built anew when the list changes under it: leaving the
    // flyout afterwards still closes it.
    void flyoutClosesAfterTheHoveredRowWasRebuilt() {
        SideBarFixture f;
        f.bar->setEntryHovered(true);
        QTRY_VERIFY(f.bar->flyoutVisible());
        QList<Channel> reordered = f.bar->channels();
        // Swapping the first two entries makes the list differ from the current one; an equal list
        // would leave the rows standing.
        reordered.move(0, 1);
        f.bar->setChannels(reordered); // the rows are rebuilt; the old row tells nothing
        f.bar->setFlyoutHovered(true);
        // setEntryHovered(false) is never called in this test. The bar has to drop the entry's
        // hover itself when the rows are replaced, or it would think the pointer still on the
        // entry and keep the flyout.
        f.bar->setFlyoutHovered(false);
        QTRY_VERIFY(!f.bar->flyoutPresent());
    }

    // Opened again while its removal is due (the event loop was held up meanwhile): the
    // flyout is not taken away from under the pointer.
    void reopenedJustBeforeItsRemovalTheFlyoutStays() {
        SideBarFixture f;
        f.bar->openExpandedOverlay();
        QTRY_VERIFY(f.bar->flyoutVisible());
        f.bar->hideExpandedOverlay();
        // msleep blocks the event loop, unlike qWait, so the removal timer runs out without being
        // handled. That makes the reopening below come before the overdue removal.
        QThread::msleep(SideBarController::kFlyoutRemoveDelayMs + 10);
        f.bar->openExpandedOverlay();
        QThread::msleep(10); // both the removal and the appearance are due now
        QTRY_VERIFY(f.bar->flyoutVisible());
        // Waits for longer than another full removal delay, to catch a removal that was left
        // pending and fires late.
        QTest::qWait(SideBarController::kFlyoutRemoveDelayMs + 50);
        QVERIFY(f.bar->flyoutPresent());
        QVERIFY(f.bar->flyoutVisible());
    }

    void signingOutEmptiesTheBar() {
        SideBarFixture f;
        f.bar->onSelectChannel(f.channel(16));
        QTRY_VERIFY(f.bar->flyoutVisible());
        f.bar->onTokenChanged(QString());
        QVERIFY(f.bar->channels().isEmpty());
        QVERIFY(f.bar->microChannels().isEmpty());
        QCOMPARE(f.selectedPid(), 0);
        QVERIFY(!f.bar->flyoutVisible());
        QTRY_VERIFY(!f.bar->flyoutPresent());
        f.bar->onTokenChanged(QStringLiteral("new-token"));
        // The new token alone makes the bar fetch the channels; the test does not call
        // fetchChannels.
        QTRY_COMPARE(f.bar->channels().size(), 5);
    }

    // The row is built again for the next session, and then its sub-channels come back; an
    // answer for the session that ended fills nothing.
    void subChannelsComeBackAfterSignOutAndIn() {
        SideBarFixture f;
        // Counts the sub-channel requests, so the test can tell "not asked" from "asked, but not
        // answered yet".
        int asked = 0;
        QTimer answer;
        answer.setSingleShot(true);
        f.bar->setRequests({
            .channels = [&]() -> QCoro::Task<ApiResult> { co_return ApiResult(f.channels); },
            .microChannels = [&]() -> QCoro::Task<ApiResult> {
                ++asked;
                // The 20 ms delay leaves a gap between request and answer in which the test can
                // sign out.
                answer.start(20);
                co_await answer;
                co_return ApiResult(f.micro);
            },
            .pickWebCode = {},
        });
        // The sub-channels were fetched in the fixture's constructor, so building the row has
        // nothing left to ask for.
        f.bar->shortDramaEntryBuilt(); // answered before: not asked again
        QCOMPARE(asked, 0);
        f.bar->onTokenChanged(QString());
        f.bar->onTokenChanged(QStringLiteral("new-token"));
        QTRY_COMPARE(f.bar->channels().size(), 5);
        f.bar->shortDramaEntryBuilt();
        // No waiting here: the request has to go out during the shortDramaEntryBuilt call itself.
        // Only its answer comes later.
        QCOMPARE(asked, 1);
        QTRY_COMPARE(f.bar->microChannels().size(), 2);

        f.bar->onTokenChanged(QString());
        f.bar->onTokenChanged(QStringLiteral("newer-token"));
        QTRY_COMPARE(f.bar->channels().size(), 5);
        f.bar->shortDramaEntryBuilt();
        QCOMPARE(asked, 2);
        f.bar->onTokenChanged(QString()); // signed out before the answer
        // 60 ms covers the 20 ms answer, so the outdated result has come in and been dropped by
        // the time the list is checked.
        QTest::qWait(60);
        QVERIFY(f.bar->microChannels().isEmpty());
    }

    // Two events can trigger another attempt after a failure: the row being built again and the
    // flyout being opened.
    void failedSubChannelFetchIsTriedAgain_data() {
        QTest::addColumn<bool>("byFlyout");
        QTest::newRow("row built again") << false;
        QTest::newRow("flyout opened") << true;
    }
    void failedSubChannelFetchIsTriedAgain() {
        QFETCH(bool, byFlyout);
        SideBarFixture f;
        // Signing out and in again empties the sub-channels the fixture loaded; otherwise they
        // would count as already answered and nothing would be fetched.
        f.bar->onTokenChanged(QString());
        f.bar->onTokenChanged(QStringLiteral("new-token"));
        QTRY_COMPARE(f.bar->channels().size(), 5);
        const ApiResult good = f.micro;
        f.micro = ApiResult::failure(QStringLiteral("请求失败"), 500);
        f.bar->shortDramaEntryBuilt();
        // Lets the failed answer be handled before the good one is put in place.
        QTest::qWait(10);
        QVERIFY(f.bar->microChannels().isEmpty());
        f.micro = good;
        if (byFlyout) f.bar->openExpandedOverlay();
        else f.bar->shortDramaEntryBuilt();
        QTRY_COMPARE(f.bar->microChannels().size(), 2);
    }

    // Opening a flyout that is already there starts its appearance again.
    void reopeningTheFlyoutShowsItAfresh() {
        SideBarFixture f;
        f.bar->openExpandedOverlay();
        QTRY_VERIFY(f.bar->flyoutVisible());
        f.bar->openExpandedOverlay();
        QVERIFY(f.bar->flyoutPresent());
        // Checked without waiting: opening again has to drop the visibility at once, so that the
        // view can play the appearance from the start.
        QVERIFY(!f.bar->flyoutVisible());
        QTRY_VERIFY(f.bar->flyoutVisible());
    }

    // Tool bar.

    // Built by the root page, the bar merges the four most recent remote records at once.
    void startingBarSyncsTheRecentHistory() {
        // Runs on every way out, including the early return of a failed check. The registration
        // test is needed because a failure may come before the bar exists, and the bar is closed
        // before the Registry is emptied.
        const auto tidy = qScopeGuard([] {
            if (ToolBarController::isRegistered()) ToolBarController::to().onClose();
            Registry::clear();
        });
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        auto& local = Registry::put<HistoryStore>(std::make_unique<HistoryStore>());
        VideoHistory watched;
        // The local record and the remote one share vod_id 7 and the episode name, so they are the
        // same entry. The local position is 5 and the remote one 30, so the merge is visible as a
        // change from 5 to 30.
        watched.vodInfo = VodInfo::fromJson(QJsonObject{{"vod_id", "7"}});
        watched.vurlId = 70;
        watched.vurlName = QStringLiteral("第1集");
        watched.playPosition = 5;
        local.setHistory({watched});
        QList<int> limits;
        auto history = std::make_unique<HistoryService>();
        history->setRemote({.index = [&limits](int limit) -> QCoro::Task<ApiResult> {
            limits << limit;
            co_return okResult(QJsonObject{
                {"list", QJsonArray{QJsonObject{{"id", "1"}, {"vod_id", "7"}, {"episode", "第1集"}, {"nowtime", "30"}}}}});
        }});
        Registry::put<HistoryService>(std::move(history));

        RootPageSetup::beforeBuild();
        // Compares the whole list, so it checks the limit of 4 and also that only one request was
        // made.
        QTRY_COMPARE(limits, QList<int>{4});
        QTRY_COMPARE(local.history().first().playPosition, std::optional<qint64>(30));
        // The sections' controllers exist before their pages are built.
        QVERIFY(VideoPlayerController::isRegistered());
        QVERIFY(CategoryController::isRegistered());
    }

    void panelProtocol() {
        ToolBarFixture f;
        using T = ToolBarController;
        f.bar->showOverlay(T::Profile); // pointer on the icon
        f.bar->hideOverlayWithDelay(T::Profile); // left the icon
        QTest::qWait(150);
        f.bar->cancelHideOverlay(T::Profile); // entered the panel in time
        // 450 ms after the icon was left the panel is still shown, so the cancelled hide did not
        // run.
        QTest::qWait(300);
        QVERIFY(f.bar->profilePanelShown());
        f.bar->hideOverlayWithDelay(T::Profile);
        // The delay is counted from the call above; 80 ms are added for timers that fire late.
        QTest::qWait(T::kHideDelayMs + 80);
        QVERIFY(!f.bar->profilePanelShown());

        // Only one panel is shown at a time. Opening the menu closes the profile panel without the
        // usual hide delay.
        f.bar->showOverlay(T::Profile);
        f.bar->onMenu();
        QVERIFY(f.bar->menuPanelShown());
        QVERIFY(!f.bar->profilePanelShown()); // closed at once
        f.bar->showOverlay(T::Menu); // already shown: stays, one panel
        QVERIFY(f.bar->menuPanelShown());
        f.bar->hideOverlay();
        QVERIFY(!f.bar->menuPanelShown());
    }

    void searchFocus() {
        ToolBarFixture f;
        f.setHots({QStringLiteral("甲"), QStringLiteral("乙")});
        // The hot words rotate in the field while it is not in use. The search hint stays empty
        // during that time and takes over the shown word once the field has focus.
        QVERIFY(f.bar->rotationRunning());
        QCOMPARE(f.bar->searchHint(), QString());
        f.bar->onSearchFocusChanged(true);
        QVERIFY(!f.bar->showInnerSearch());
        QVERIFY(f.bar->searchPanelShown());
        QVERIFY(!f.bar->rotationRunning());
        QCOMPARE(f.bar->searchHint(), QStringLiteral("甲"));
        f.bar->onSearchFocusChanged(false);
        QVERIFY(f.bar->showInnerSearch());
        // Losing focus brings the inner search back at once, but the panel stays for a moment and
        // closes by a delay of its own.
        QVERIFY(f.bar->searchPanelShown());
        f.bar->cancelHideOverlay(ToolBarController::Search); // does not hold this delay
        QTRY_VERIFY_WITH_TIMEOUT(!f.bar->searchPanelShown(), 400);
    }

    void resizeBurstPausesRotation() {
        ToolBarFixture f;
        f.setHots({QStringLiteral("甲"), QStringLiteral("乙")});
        // Four events 100 ms apart: each one starts the quiet period again, so the flag holds
        // throughout the burst.
        for (int i = 0; i < 4; ++i) {
            f.bar->markResizing();
            QVERIFY(f.bar->windowResizing());
            QVERIFY(!f.bar->rotationRunning());
            QTest::qWait(100);
        }
        QTest::qWait(60); // 160 ms after the last event
        QVERIFY(f.bar->windowResizing());
        QTRY_VERIFY_WITH_TIMEOUT(!f.bar->windowResizing(), 200);
        QVERIFY(f.bar->rotationRunning());
    }

    // The keyword column is an invalid QVariant when the search starts from the field. A valid one
    // comes from the panel and wins over typed text, which in turn wins over the shown hot word.
    void onSearch_data() {
        QTest::addColumn<QStringList>("hots");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("keyword");
        QTest::addColumn<QString>("searched");
        QTest::newRow("empty field: shown suggestion") << QStringList{QStringLiteral("热词"), QStringLiteral("次")}
                                                       << QString() << QVariant() << QStringLiteral("热词");
        // With nothing to search for, the search page still opens, with an empty keyword.
        QTest::newRow("empty field, no hot words") << QStringList{} << QString() << QVariant() << QString();
        QTest::newRow("typed text wins") << QStringList{QStringLiteral("热词")} << QStringLiteral("武侠") << QVariant()
                                         << QStringLiteral("武侠");
        QTest::newRow("panel keyword") << QStringList{QStringLiteral("热词")} << QStringLiteral("武侠")
                                       << QVariant(QStringLiteral("悬疑")) << QStringLiteral("悬疑");
    }
    void onSearch() {
        QFETCH(QStringList, hots);
        QFETCH(QString, typed);
        QFETCH(QVariant, keyword);
        ToolBarFixture f;
        f.setHots(hots);
        // Opens the panel first, so that the check further down shows that the search closed it.
        f.bar->showOverlay(ToolBarController::Search);
        f.bar->setSearchText(typed);
        f.bar->onSearch(keyword);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Search);
        QTEST(f.root->history().last().args.toMap().value(QStringLiteral("keyword")).toString(), "searched");
        QCOMPARE(f.bar->searchText(), QString());
        QVERIFY(!f.bar->searchPanelShown());
        QVERIFY(!f.bar->showInnerSearch());
    }

    void minimiseFromFullscreenWaits() {
        {
            // The inner block ends this fixture, and with it clears the Registry, before the
            // second one registers its own controllers.
            ToolBarFixture f;
            f.fullscreen = true;
            f.bar->onMini();
            QTRY_VERIFY_WITH_TIMEOUT(f.minimiseAt >= 0, 2000);
            QVERIFY(f.exitAt >= 0);
            // The 5 ms allow for timers and clock readings that round differently.
            QVERIFY2(f.minimiseAt - f.exitAt >= ToolBarController::kMinimiseAfterFullscreenMs - 5,
                     qPrintable(QString::number(f.minimiseAt - f.exitAt)));
        }
        ToolBarFixture windowed;
        windowed.bar->onMini();
        QTRY_VERIFY(windowed.minimiseAt >= 0);
        // Still -1: a window that is not fullscreen is minimised without exitFullscreen being
        // called.
        QCOMPARE(windowed.exitAt, -1);
    }

    void closeAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel") << false;
        QTest::newRow("confirm") << true;
    }
    void closeAsksFirst() {
        QFETCH(bool, answer);
        ToolBarFixture f;
        f.confirmAnswer = answer;
        f.bar->onCloseApp();
        QTRY_VERIFY(!f.calls.isEmpty());
        QCOMPARE(f.calls.first(), QStringLiteral("取消|确定|确定要退出吗？"));
        // Gives the code after the dialog time to run, so that in the cancel row a missing "close"
        // means a refusal and not an early look.
        QTest::qWait(10);
        QCOMPARE(f.calls.contains(QStringLiteral("close")), answer);
    }

    void shortcuts() {
        ToolBarFixture f;
        f.bar->onCollection(); // a device account signs in first
        QCOMPARE(f.calls, QStringList{QStringLiteral("/auth")});
        // Besides sending the user to sign in, the call must leave the current page alone.
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Discover);
        f.user = true;
        f.bar->onCollection();
        QCOMPARE(f.root->history().last().args.toMap().value(QStringLiteral("tab")).toString(),
                 QStringLiteral("collection"));
        f.bar->onMenuTap(ToolBarController::About);
        QCOMPARE(f.root->pageIndex(), RootPageIndex::About);
        f.bar->onAppIcon(); // no side bar: the category page
        QCOMPARE(f.root->pageIndex(), RootPageIndex::Category);
    }

    // The record's own picture comes first, then a built-in avatar found among the resources, then
    // an empty string.
    void profileAvatar_data() {
        QTest::addColumn<QString>("pic");
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("avatar");
        QTest::newRow("the record's picture first")
            << QStringLiteral("https://img.example/u.png") << QStringLiteral("assets/icons/person.svg")
            << QStringLiteral("https://img.example/u.png");
        QTest::newRow("a built-in avatar that ships") << QString() << QStringLiteral("assets/icons/person.svg")
                                                      << QStringLiteral("qrc:/assets/icons/person.svg");
        // The path is well formed, but the resource does not exist, so the result is empty and not
        // an address that would fail to load.
        QTest::newRow("a built-in avatar that does not ship")
            << QString() << QStringLiteral("assets/images/icon_avatar_9.png") << QString();
        QTest::newRow("nothing") << QString() << QString() << QString();
    }
    void profileAvatar() {
        QFETCH(QString, pic);
        QFETCH(QString, builtIn);
        ToolBarFixture f;
        QSignalSpy changed(f.bar, &ToolBarController::profileChanged);
        const ToolBarController::UserProfile profile{.isUser = true, .loading = false, .displayName = QStringLiteral("n"),
                                                     .id = QStringLiteral("1"), .pic = pic, .builtInAvatar = builtIn};
        f.bar->setProfile(profile);
        f.bar->setProfile(profile); // the same again notifies nobody
        // Exactly one signal for two calls: the first differs from the default profile, the second
        // from nothing.
        QCOMPARE(changed.size(), 1);
        QTEST(f.bar->profileAvatar(), "avatar");
    }

    // "link" is what the bar stores and "opens" is whether a tap opens it. They differ in the last
    // row: the file address is kept as the link, but a tap does nothing with it.
    void directLink_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("ok") << 200 << QJsonValue(QJsonObject{{QStringLiteral("pc_url"), QStringLiteral("https://home.example")}})
                            << false << QStringLiteral("https://home.example") << true;
        QTest::newRow("no pc_url") << 200 << QJsonValue(QJsonObject{}) << false << QString() << false;
        QTest::newRow("failed") << 500 << QJsonValue() << false << QString() << false;
        QTest::newRow("thrown") << 200 << QJsonValue() << true << QString() << false;
        QTest::newRow("not a web link") << 200
                                        << QJsonValue(QJsonObject{{QStringLiteral("pc_url"), QStringLiteral("file:///etc/passwd")}})
                                        << false << QStringLiteral("file:///etc/passwd") << false;
    }
    void directLink() {
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(bool, throws);
        ToolBarFixture f;
        f.bar->effects().fetchDirectLink = [&]() -> QCoro::Task<ApiResult> {
            // The lambda is a coroutine, so the exception is kept in the task and comes out where
            // the bar awaits it. The bar has to end with an empty link, as for a failed answer.
            if (throws) throw std::runtime_error("offline");
            ApiResult r;
            r.code = code;
            r.data = data;
            co_return r;
        };
        test::await(f.bar->fetchDirectLink());
        QTEST(f.bar->directLink(), "link");
        f.bar->onDirectTap();
        QFETCH(bool, opens);
        // openUrl is the only recorder a tap should reach, so the number of calls tells whether it
        // opened: 1 for the web link, 0 for the rest.
        QCOMPARE(f.calls.size(), opens ? 1 : 0);
    }
};

VELMORO_TEST_MAIN(TestChrome)
#include "tst_chrome.moc"
