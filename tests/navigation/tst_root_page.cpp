// The root application built for real: side bar fed with channels, tool bar, sections and the
// confirm dialog, driven with mouse events on the window.
#include "common/routers/app_navigator.h"
#include "common/routers/app_pages.h"
#include "common/services/fullscreen_service.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/utils/animation_audit.h"
#include "common/widgets/alert_utils.h"
#include "pages/category/category_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/rank/rank_controller.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/search_result/search_result_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"
#include "support/ad_service_fixture.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

using namespace velmoro;

namespace {
using test::shown;
using test::named;
// Gives the fake requests a successful answer: code 200 with the given data. The requests meant to
// go unanswered use ApiResult::failure instead.
ApiResult ok(const QJsonValue& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}
// The fixture text is an object whose member "v" holds the payload, so an object of any shape can
// be written as one literal. Malformed text parses to an empty document and "v" comes back
// undefined, so a typo in a fixture shows up as missing data and not as a parse error.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().value("v");
}

// Rows count from 0 and pids from 1: sideBarChannel1 is the channel with pid 2, sideBarChannel2
// the one with pid 3. The tests below rely on this offset.
const char* kChannels =
    R"({"v":[{"pid":1,"name":"电影"},{"pid":2,"name":"电视剧"},{"pid":3,"name":"综艺"}]})";
const char* kDiscover = R"({"v":{"section":[{"name":"热门","list":[{"cate_id":7,"name":"热播榜","pic":null,)"
                        R"("list_vod":[{"vod_id":1,"t_id":1,"name":"第一部","vod_pic":""}]}]}]}})";

// Channel 3 has enough shelves to scroll the page.
QJsonValue categoryFor(int pid) {
    QJsonArray sessions;
    // The first group carries the pid in its title, the others just their position. For pid 3 that
    // gives 频道3的分组 followed by 分组1 to 分组7, for any other pid a single group. Finding the first
    // title on screen therefore tells whose data the page shows.
    for (int k = 0; k < (pid == 3 ? 8 : 1); ++k) {
        sessions << QJsonObject{{"pid", QString::number(pid)},
                                {"type", k == 0 ? QStringLiteral("频道%1的分组").arg(pid) : QStringLiteral("分组%1").arg(k)},
                                {"list", QJsonArray{QJsonObject{{"vod_id", "9"}, {"vod_name", "片"}}}}};
    }
    return QJsonObject{{"banner", QJsonArray{}}, {"list", sessions}};
}

// Delegates are found through the item tree: they are not QObject children of their view.
int countShown(QQuickItem* root, const QString& text) {
    // Counts matches at any depth and goes on below a child that isn't shown. Callers compare the
    // result with 1, so a leftover second copy of a title fails the test just as a missing one
    // does.
    int n = 0;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) ++n;
        n += countShown(child, text);
    }
    return n;
}

// Depth first: a child is checked before its own descendants, and the text of root itself is not
// looked at. Without a match the result is nullptr, which click() reports as a failure.
QQuickItem* shownWithText(QQuickItem* root, const QString& text) {
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) return child;
        if (QQuickItem* found = shownWithText(child, text)) return found;
    }
    return nullptr;
}

// The mouse functions of QTest take whole pixels in window coordinates, which for a QQuickView are
// the scene coordinates.
QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
} // namespace

// One window and one registry serve the whole run, and Qt Test calls the slots in the order they
// are declared. Page, selection, hot words and language thus carry over from one test to the next,
// which is why many tests end by going back to Discover or by emptying what they set.
class TestRootPage : public QObject {
    Q_OBJECT
    QList<std::optional<int>> m_categoryRequests;
    // What the tool bar asked of the outside world, in order: a route as it was pushed, or
    // "logout" or "close". Tests clear it before the click they want to check.
    QStringList m_effects;
    // Owned here so that cleanupTestCase can destroy the scene at a chosen moment, ahead of the
    // registry.
    std::unique_ptr<QQuickView> m_view;
    // QML warnings since the engine was created. The list is not emptied between tests, so a
    // warning also fails the cleanup of the tests that follow the one that raised it.
    QList<QQmlError> m_warnings;

    QQuickItem* root() const { return m_view->rootObject(); }
    QQuickItem* item(const QString& name) const { return named(root(), name); }
    // Sends a real press and release to the window at the middle of the target, so whatever lies
    // on top there receives it. A failing QVERIFY returns from click() alone: the test is marked
    // as failed, but its caller runs on unless it asks QTest::currentTestFailed().
    void click(QQuickItem* target) {
        QVERIFY(target);
        QVERIFY2(shown(target), qPrintable(target->objectName()));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(target));
    }

private Q_SLOTS:
    // The order matters: services first, then the controllers with their requests and effects
    // replaced, and the QML last. The scene thus finds its controllers registered and already
    // answering from the fixtures when it loads.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        // Registry::put hands back a reference to the object it registered, so set-up can be
        // chained onto it here and below.
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        Registry::put(std::make_unique<FullscreenService>(nullptr));
        test::putQuietAdConfigService();

        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
        auto& sideBar = Registry::put(std::make_unique<SideBarController>(nullptr));
        // The channel coroutines co_return at once, so their answers need neither a network nor a
        // delay.
        sideBar.setRequests({
            .channels = []() -> QCoro::Task<ApiResult> { co_return ok(json(kChannels)); },
            .microChannels = []() -> QCoro::Task<ApiResult> { co_return ok(QJsonArray()); },
            .pickWebCode = {},
        });
        auto& toolBar = Registry::put(std::make_unique<ToolBarController>(nullptr));
        // The three effects are recorded and not carried out: the window stays open for the
        // remaining tests, and a test can compare exactly what was asked for.
        toolBar.effects().pushRoute = [this](const QString& route) { m_effects << route; };
        toolBar.effects().logout = [this] { m_effects << QStringLiteral("logout"); };
        toolBar.effects().closeWindow = [this] { m_effects << QStringLiteral("close"); };
        Registry::put(std::make_unique<DiscoverController>(nullptr))
            .setRequest([]() -> QCoro::Task<ApiResult> { co_return ok(json(kDiscover)); });
        auto& category = Registry::put(std::make_unique<CategoryController>(nullptr));
        category.setRequest([this](std::optional<int> pid) -> QCoro::Task<ApiResult> {
            // The pid is noted before the answer is made, so a test can tell which channel was
            // asked for apart from what the page shows. A request without a pid is noted as empty
            // and answered as pid 0, with one group.
            m_categoryRequests << pid;
            co_return ok(categoryFor(pid.value_or(0)));
        });
        // Loads once its page is built, then follows the side bar.
        RootPageSetup::connectCategory(RootController::to(), sideBar, category);
        // The sections' own pages are built on first show; their services answer nothing here.
        const auto none = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("offline")); };
        // The small lambdas drop their arguments to fit each signature and pass on the same
        // "offline" failure.
        Registry::put(std::make_unique<SearchResultController>(nullptr))
            .setEffects({.condition = none,
                         .search = [none](Api::SearchConditions, int) { return none(); },
                         .moduleList = [none](QJsonValue, QJsonValue, int) { return none(); },
                         .choiceList = [none](QJsonValue, int) { return none(); },
                         .showSpinner = [] {},
                         .hideSpinner = [] {},
                         .openVideo = [](QVariantMap) {}});
        Registry::put(std::make_unique<RankController>(nullptr)).setRequest([none](int, int, int) { return none(); });

        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The root item takes the size of the window, 1280 by 800, which fixes the geometry that
        // the clicks and the scrollbar drag work with.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 800);
        // Connected before setSource, or warnings raised while the QML loads would be missed.
        connect(m_view->engine(), &QQmlEngine::warnings, this,
                [this](const QList<QQmlError>& w) { m_warnings << w; });
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmoro/MyApp.qml")));
        // On failure the first load error becomes the message; value(0) yields an empty error when
        // the list has none.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        test::await(sideBar.onReady());
        // The row with index 2 is the last of the three channels, so once it exists the side bar
        // has received its list.
        QTRY_VERIFY(item(QStringLiteral("sideBarChannel2")));
        // Gives late bindings a few turns of the event loop to raise their warnings before the
        // list is checked.
        QTest::qWait(50);
        // Printed one by one first, since the QVERIFY below would say no more than that the list
        // is not empty.
        for (const QQmlError& e : m_warnings)
            qWarning().noquote() << e.toString();
        QVERIFY(m_warnings.isEmpty());
    }

    void cleanup() {
        // Qt Test calls this after each test function and after each data row, so a warning is
        // reported next to the test that caused it.
        for (const QQmlError& e : m_warnings)
            qWarning().noquote() << e.toString();
        QVERIFY(m_warnings.isEmpty());
    }

    void cleanupTestCase() {
        // The view goes first: the scene is torn down while the controllers it was built on are
        // still registered.
        m_view.reset();
        Registry::clear();
    }

    void clickingAChannelShowsItsCategory() {
        // Holds because this test comes first: nothing has been selected yet since the application
        // started.
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Discover);
        QVERIFY(shown(item(QStringLiteral("discoverPage"))));
        QVERIFY(SideBarController::to().isDiscoverSelected());

        click(item(QStringLiteral("sideBarChannel1")));
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Category);
        QCOMPARE(SideBarController::to().selectedChannel()->pid, std::optional<int>(2));
        QCOMPARE(SideBarController::to().selectedChannelIndex(), 1);
        QVERIFY(!SideBarController::to().isDiscoverSelected());
        QTRY_VERIFY(shown(item(QStringLiteral("categoryPage"))));
        QVERIFY(!shown(item(QStringLiteral("discoverPage"))));
        // value() with index -1 gives an empty optional while the list is empty, where last()
        // would assert, so the check can be retried until the request arrives. It looks at the
        // newest request and leaves open how many there were.
        QTRY_COMPARE(m_categoryRequests.value(m_categoryRequests.size() - 1), std::optional<int>(2));
        QTRY_COMPARE(countShown(root(), QStringLiteral("频道2的分组")), 1);

        click(item(QStringLiteral("sideBarChannel2")));
        // Going from channel to channel keeps the page index at Category, so the change is proved
        // by the selected row, the new request and the new title.
        QTRY_COMPARE(SideBarController::to().selectedChannelIndex(), 2);
        QTRY_COMPARE(m_categoryRequests.value(m_categoryRequests.size() - 1), std::optional<int>(3));
        QTRY_COMPARE(countShown(root(), QStringLiteral("频道3的分组")), 1);
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Category);

        click(item(QStringLiteral("sideBarDiscover")));
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Discover);
        // Choosing Discover drops the channel, so no row remains selected behind it.
        QVERIFY(!SideBarController::to().selectedChannel());
        QTRY_VERIFY(shown(item(QStringLiteral("discoverPage"))));

        // Back and forward between the board and a channel: one entry looks chosen at a time.
        click(item(QStringLiteral("sideBarChannel1")));
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Category);
        QTRY_VERIFY(item(QStringLiteral("sideBarChannel1"))->property("selected").toBool());
        // Called on the controller and not through the side bar: the highlighted entry has to
        // follow the page history even when nobody clicked it.
        RootController::to().onPrevious();
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Discover);
        QTRY_VERIFY(item(QStringLiteral("sideBarDiscover"))->property("selected").toBool());
        QVERIFY(!item(QStringLiteral("sideBarChannel1"))->property("selected").toBool());
        RootController::to().onNext();
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Category);
        QTRY_VERIFY(item(QStringLiteral("sideBarChannel1"))->property("selected").toBool());
        QVERIFY(!item(QStringLiteral("sideBarDiscover"))->property("selected").toBool());
    }

    // A running animation, shown or not, keeps the window drawing: at rest nothing runs, also
    // for a device account whose record stays "loading" behind the hidden profile panel.
    void atRestNothingAnimates() {
        ToolBarController& bar = ToolBarController::to();
        bar.setProfile({.isUser = false, .loading = true, .displayName = QString(), .id = QString(), .pic = QString(),
                        .builtInAvatar = QString()});
        // Waits up to three seconds for the list of running animations to become empty. The list
        // is kept in a variable outside the condition so that the failure message can name what
        // was still running.
        const auto settles = [this] {
            QStringList found;
            QTRY_VERIFY2_WITH_TIMEOUT((found = AnimationAudit::running(m_view.get())).isEmpty(),
                                      qPrintable(found.join(u'\n')), 3000);
        };
        click(item(QStringLiteral("sideBarDiscover")));
        QTRY_VERIFY(shown(item(QStringLiteral("discoverPage"))));
        settles();
        // A failure inside settles() returns from the lambda alone, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed()) return;
        click(item(QStringLiteral("sideBarChannel2")));
        QTRY_COMPARE(countShown(root(), QStringLiteral("频道3的分组")), 1);
        settles();

        // Shown, the loading avatar shimmers; hidden again, it stops.
        bar.showOverlay(ToolBarController::Profile);
        // This also shows that the audit does notice a running animation; without it, the empty
        // lists above would prove little.
        QTRY_VERIFY(!AnimationAudit::running(m_view.get()).isEmpty());
        bar.hideOverlay();
        QTRY_VERIFY(!shown(item(QStringLiteral("profilePanel"))));
        settles();
    }

    void closeButtonAsksFirst() {
        m_effects.clear();
        click(item(QStringLiteral("toolBarClose")));
        QTRY_VERIFY(shown(item(QStringLiteral("alertDialog"))));
        click(item(QStringLiteral("alertCancel")));
        QTRY_VERIFY(!shown(item(QStringLiteral("alertDialog"))));
        // That something did not happen can't be retried for. The short wait gives a delayed close
        // the chance to be recorded before the check.
        QTest::qWait(20);
        QVERIFY(m_effects.isEmpty());

        click(item(QStringLiteral("toolBarClose")));
        QTRY_VERIFY(shown(item(QStringLiteral("alertDialog"))));
        click(item(QStringLiteral("alertConfirm")));
        // Compared as a whole list: one confirmation must lead to exactly one close, with nothing
        // left over from the cancelled round.
        QTRY_COMPARE(m_effects, QStringList{QStringLiteral("close")});
        QVERIFY(!shown(item(QStringLiteral("alertDialog"))));
    }

    void customAlertShowsTheMessageUntilItsButton() {
        AlertUtils::showCustom(QStringLiteral("无法打开图片"));
        QTRY_VERIFY(shown(item(QStringLiteral("customAlert"))));
        click(item(QStringLiteral("customAlertConfirm")));
        QTRY_VERIFY(!shown(item(QStringLiteral("customAlert"))));
        // The item may be hidden for reasons of its own, so the state behind it is checked as
        // well.
        QVERIFY(!AlertUtils::instance().customVisible());
    }

    // One row for each kind of account, with the label the action must carry and the effect its
    // click must have: the device account is sent to the route "/auth", the phone account is
    // logged out.
    void profilePanelFollowsTheAccount_data() {
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("effect");
        QTest::newRow("device account")
            << false << QStringLiteral("登录/绑定手机号") << QStringLiteral("/auth");
        QTest::newRow("phone account") << true << QStringLiteral("登出") << QStringLiteral("logout");
    }
    void profilePanelFollowsTheAccount() {
        QFETCH(bool, isUser);
        QFETCH(QString, action);
        QFETCH(QString, effect);
        ToolBarController& bar = ToolBarController::to();
        bar.setProfile({.isUser = isUser,
                        .loading = false,
                        .displayName = QStringLiteral("小明"),
                        .id = QStringLiteral("42"),
                        .pic = QString(),
                        .builtInAvatar = QString()});
        bar.showOverlay(ToolBarController::Profile);
        QQuickItem* panel = item(QStringLiteral("profilePanel"));
        QTRY_VERIFY(shown(panel));
        QCOMPARE(named(panel, QStringLiteral("profileName"))->property("text").toString(),
                 QStringLiteral("小明"));
        QCOMPARE(named(panel, QStringLiteral("profileUid"))->property("text").toString(),
                 QStringLiteral("UID账号: 42"));
        QQuickItem* row = named(panel, QStringLiteral("profileAction"));
        QStringList texts;
        // The labels are direct children of the row. A child without a text property adds an empty
        // string, which does no harm to the search.
        for (QQuickItem* child : row->childItems())
            texts << child->property("text").toString();
        QVERIFY2(texts.contains(action), qPrintable(texts.join(',')));
        m_effects.clear();
        click(row);
        // Matches only if the click caused this one effect. In the device row, for instance, the
        // list must be exactly "/auth".
        QTRY_COMPARE(m_effects, QStringList{effect});
        QTRY_VERIFY(!shown(panel)); // the click hides the panel first
    }

    void inviteShortcutFollowsTheInvitationSwitch() {
        // The item exists even while the shortcut is off, so it is looked up once and its
        // visibility is followed through both changes.
        QQuickItem* invite = item(QStringLiteral("shortcutInvite"));
        QVERIFY(invite);
        QVERIFY(!invite->isVisible());
        ToolBarController::to().setInviteShown(true);
        QTRY_VERIFY(invite->isVisible());
        ToolBarController::to().setInviteShown(false);
        QTRY_VERIFY(!invite->isVisible());
    }

    // The hot-word line always moves up, also from the last keyword back to the first.
    void hotWordsSlideUpWhenTheyWrap() {
        ToolBarController& bar = ToolBarController::to();
        QQuickItem* ticker = item(QStringLiteral("hotWordTicker"));
        QQuickItem* line = item(QStringLiteral("hotWordLine"));
        QVERIFY(ticker && line);
        QList<SearchHot> hots;
        // Three words give the resting positions 0, -h and -2h, where h is the height of a line.
        // The wrap has to go on to -3h before it returns to 0.
        for (const char* word : {"甲", "乙", "丙"})
            hots.append(SearchHot{QString(), QString::fromUtf8(word), QString(), QString()});
        // A short interval, so that the rotation reaches the last word and wraps within the
        // default timeout of the QTRY macros.
        bar.setRotationInterval(400);
        bar.setHotSearches(hots);
        QTRY_VERIFY(bar.rotationRunning());
        const qreal h = line->height();
        QVERIFY(h > 0);
        QTRY_COMPARE(bar.currentSuggestionIndex(), 2);
        // Waiting for the line to rest on the last word keeps the slide that led there out of the
        // positions recorded next.
        QTRY_COMPARE(ticker->y(), -2 * h);

        QList<qreal> ys;
        // Records each position of the wrap. The lambda refers to the local list, hence the
        // disconnect once the line has settled.
        connect(ticker, &QQuickItem::yChanged, this, [&] { ys << ticker->y(); });
        QTRY_COMPARE(bar.currentSuggestionIndex(), 0);
        QTRY_COMPARE(ticker->y(), 0.0); // settled on the first keyword
        disconnect(ticker, &QQuickItem::yChanged, this, nullptr);
        // The least a wrap can produce is one position of the slide and the jump back to 0.
        QVERIFY(ys.size() >= 2);
        QCOMPARE(ys.last(), 0.0);
        // Every step of the slide goes up; only the final jump from the copy of the first
        // keyword (three rows down) lands back on 0.
        qreal previous = -2 * h;
        // Stops one short of the end because the last entry is the jump. With h = 20 a good run
        // looks like -45, -52, -60, 0: starting from -40, each value but the last is no greater
        // than the one before.
        for (qsizetype i = 0; i + 1 < ys.size(); ++i) {
            QVERIFY2(ys[i] <= previous,
                     qPrintable(QStringLiteral("moved down to %1 after %2").arg(ys[i]).arg(previous)));
            previous = ys[i];
        }
        // The slide must have reached the copy completely before the jump. Only then do both
        // positions show the same word, so that the jump can't be seen.
        QCOMPARE(ys[ys.size() - 2], -3 * h);
        bar.setHotSearches({});
    }

    // The category page scrolls with the shared side scrollbar: dragging its thumb moves the
    // page, within the track only.
    void categoryScrollbarDragsThePage() {
        // Index 2 is the channel with pid 3, the one whose eight groups make the page long enough
        // to scroll.
        SideBarController::to().onSelectChannelAt(2);
        QTRY_COMPARE(countShown(root(), QStringLiteral("频道3的分组")), 1);
        QQuickItem* bar = item(QStringLiteral("categoryScrollbar"));
        QQuickItem* thumb = named(bar, QStringLiteral("scrollbarThumb"));
        QVERIFY(bar && thumb);
        QTRY_VERIFY(shown(thumb));
        // The range the top of the thumb can travel. With a bar of 600 and a thumb of 200 it is
        // 400, and the drag below aims at 200.
        const qreal track = bar->height() - thumb->height();
        // With a range this long, half of it is far more than the tolerance of 2 pixels used
        // below, so a thumb that never moved can't pass.
        QVERIFY2(track > 40, "the page should scroll");
        QVERIFY(thumb->height() >= 32);
        QCOMPARE(thumb->y(), 0.0);

        // Half the free track down: the thumb, placed from the page's offset, follows.
        QPoint at = centreOf(thumb);
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at);
        // Ten even moves down to half the range; with a range of 400 they end at 20, 40 and so on
        // up to 200 pixels below the press.
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(m_view.get(), at + QPoint(0, int(track / 2 * step / 10)));
        // The mouse moves in whole pixels, cut off by int(), while the thumb is placed from the
        // offset of the page, so an exact match can't be expected.
        QTRY_VERIFY(qAbs(thumb->y() - track / 2) <= 2);
        // Past the end of the track the page stays where the thumb last fitted.
        const qreal yBefore = thumb->y();
        QTest::mouseMove(m_view.get(), at + QPoint(0, int(track + 200)));
        // The thumb is expected not to move, so there is nothing to wait for; the pause lets a
        // wrong movement show before the comparison.
        QTest::qWait(30);
        QCOMPARE(thumb->y(), yBefore);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(0, int(track + 200)));
        QVERIFY(thumb->y() >= 0 && thumb->y() + thumb->height() <= bar->height());
        SideBarController::to().onSelectDiscover();
    }

    void textsFollowTheLanguage() {
        // The same item is read throughout, so its text has to change in place, without the side
        // bar being built anew.
        QQuickItem* discover = item(QStringLiteral("sideBarDiscover"));
        QCOMPARE(discover->property("text").toString(), QStringLiteral("发现"));
        LocalizationService::to().setLocale(QStringLiteral("zh_TW"));
        QTRY_COMPARE(discover->property("text").toString(), QStringLiteral("發現"));
        // Puts the language back, as the tests share one LocalizationService.
        LocalizationService::to().setLocale(QStringLiteral("zh_CN"));
        QTRY_COMPARE(discover->property("text").toString(), QStringLiteral("发现"));
    }

    // The search field lets go of the keyboard focus (and so closes its panel) on a press on the
    // page, and after a search from the icon or a hot-search row.
    void searchFieldLetsGoOfTheFocus_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("press on the page") << QStringLiteral("page");
        QTest::newRow("search icon") << QStringLiteral("icon");
        QTest::newRow("hot-search row") << QStringLiteral("row");
    }
    void searchFieldLetsGoOfTheFocus() {
        QFETCH(QString, action);
        ToolBarController& bar = ToolBarController::to();
        QList<SearchHot> hots;
        for (const char* word : {"甲", "乙"})
            hots.append(SearchHot{QString(), QString::fromUtf8(word), QString(), QString()});
        // The panel needs rows for the "row" case, which clicks the second word.
        bar.setHotSearches(hots);
        QQuickItem* input = item(QStringLiteral("searchInput"));
        click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QTRY_VERIFY(bar.searchPanelShown());
        QTRY_VERIFY(shown(item(QStringLiteral("searchPanel"))));

        // A press inside the panel keeps the focus: the row's click must still arrive.
        QQuickItem* panel = item(QStringLiteral("searchPanel"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, panel->mapToScene(QPointF(10, 10)).toPoint());
        QVERIFY(input->hasActiveFocus());

        if (action == QLatin1String("page")) {
            QQuickItem* page = item(QStringLiteral("discoverPage"));
            QVERIFY(shown(page));
            // A point 30 pixels in from the bottom right corner. The check after it makes sure the
            // press did not open another page, so the lost focus comes from the press itself.
            QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier,
                              page->mapToScene(QPointF(page->width() - 30, page->height() - 30)).toPoint());
            QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Discover);
        } else if (action == QLatin1String("icon")) {
            click(item(QStringLiteral("searchButton")));
        } else {
            // Searched within the panel and not from the root, because the ticker in the tool bar
            // can show the same word.
            click(shownWithText(panel, QStringLiteral("乙")));
        }
        // mouseClick delivers its events before it returns, so the focus must be gone already; the
        // panel may take up to a second to follow.
        QVERIFY(!input->hasActiveFocus());
        QTRY_VERIFY_WITH_TIMEOUT(!bar.searchPanelShown(), 1000);
        QVERIFY(!shown(item(QStringLiteral("searchPanel"))));
        if (action == QLatin1String("row")) QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Search);
        // The icon and the row can leave Discover, and the next data row needs its page again; the
        // press on the page never left it.
        if (action != QLatin1String("page")) SideBarController::to().onSelectDiscover();
        QTRY_COMPARE(RootController::to().pageIndex(), RootPageIndex::Discover);
        bar.setHotSearches({});
    }

    // A screen pushed over the root page and popped again leaves the route history as it was,
    // so analytics names the screen actually shown.
    void poppedRoutesLeaveTheHistory() {
        // Earlier tests may have left entries of their own, so the history is compared with this
        // snapshot and not with a fixed list.
        const QStringList before = AppPages::history();
        QCOMPARE(AppPages::currentRoute(), QStringLiteral("/root"));
        QQuickItem* navigator = item(QStringLiteral("navigator"));
        QVERIFY(AppNavigator::instance().push(QStringLiteral("/side_bar")));
        // Checked without a retry: the push must take effect at once. Depth 2 is the root page
        // plus the one pushed over it.
        QCOMPARE(navigator->property("depth").toInt(), 2);
        QCOMPARE(AppPages::history(), before + QStringList{QStringLiteral("/side_bar")});
        AppNavigator::instance().pop();
        QCOMPARE(navigator->property("depth").toInt(), 1);
        QCOMPARE(AppPages::history(), before);
        QCOMPARE(AppPages::currentRoute(), QStringLiteral("/root"));
    }

    // The root page tells the controller when a section's page is built, so that arguments of a
    // switch made before the section registered its hooks still reach them.
    void sectionArgumentsReachHooksRegisteredAfterThePage() {
        RootController& root = RootController::to();
        // The argument is given while no test hook is registered; it has to be kept until
        // setSectionHooks below.
        root.selectRank(5);
        QQuickItem* section = item(QStringLiteral("section%1").arg(int(RootPageIndex::Rank)));
        QVERIFY(section);
        QTRY_COMPARE(section->property("status").toInt(), 1); // Loader.Ready
        QList<QVariant> inits;
        RootController::SectionHooks hooks;
        hooks.init = [&inits](const QVariant& args) { inits << args; };
        root.setSectionHooks(RootPageIndex::Rank, hooks);
        // One entry, already there when setSectionHooks returns: the kept argument is delivered
        // during the registration, and once.
        QCOMPARE(inits, QList<QVariant>{5});
        // The hook refers to the local list, so it has to be replaced before the test returns.
        root.setSectionHooks(RootPageIndex::Rank, {});
        SideBarController::to().onSelectDiscover();
        QTRY_COMPARE(root.pageIndex(), RootPageIndex::Discover);
    }
};

VELMORO_TEST_MAIN(TestRootPage)
#include "tst_root_page.moc"
