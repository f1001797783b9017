// The long-video page built for real over the fake engine: it loads without QML errors, shows
// one tile per episode and hands the tile clicks to the controller.
#include "common/services/fullscreen_service.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/utils/animation_audit.h"
#include "fake_player.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/video_player/video_player_controller.h"
#include "support/ad_service_fixture.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
// Wraps a payload as a successful answer with code 200. The fake requests below build their good
// answers with it and use ApiResult::failure for the others.
ApiResult ok(QJsonValue data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}
// Makes a plain result awaitable. The coroutine never suspends, so the answer is ready as soon as
// the request is called. The result is taken by value, so it lives in the coroutine's own frame.
QCoro::Task<ApiResult> ready(ApiResult r) { co_return r; }

// Walks the visual tree below root, without root itself, and counts the items whose "text" equals
// the given one. isVisible() also takes hidden ancestors into account, but an item scrolled out of
// view still counts. Items without a "text" property read as an empty string, so an empty text
// would match them too.
int countNamed(QQuickItem* root, const QString& text) {
    int n = 0;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && child->isVisible()) ++n;
        n += countNamed(child, text);
    }
    return n;
}
} // namespace

// The registered services and the controller live for the whole run, while each page test builds
// its own engine, window and page. The fields steer the fake requests, which read them at the
// moment of the call, so a test sets a field before the action that triggers the request.
class TestPlayerPage : public QObject {
    Q_OBJECT
    test::FakePlayer* m_player = nullptr;
    // Length of the list the fake playList request gives. It is read per request, so a change
    // shows with the next video loaded.
    int m_episodes = 12;
    // Above 0, the video information arrives that much later, which keeps the controller in its
    // loading state long enough to observe.
    int m_infoDelayMs = 0;
    // At 0 the detail request fails and no marks arrive; above 0 the marks come after that delay.
    int m_detailDelayMs = 0;
    bool m_commentAccepted = true;
    QStringList m_sentComments;

    // Depth first, the first visible match, or null. The item still belongs to the page and can be
    // deleted when its row or panel goes, so callers that wait afterwards hold it in a QPointer.
    static QQuickItem* findNamed(QQuickItem* root, const QString& text) {
        for (QQuickItem* child : root->childItems()) {
            if (child->property("text").toString() == text && child->isVisible()) return child;
            if (QQuickItem* found = findNamed(child, text)) return found;
        }
        return nullptr;
    }
    // Counts what is built, not what is seen: unlike countNamed it ignores visibility, so hidden
    // tiles count as well. The pattern takes "第1集" or "第2000集" but not the preview row's name.
    static int countEpisodeTiles(QQuickItem* root) {
        static const QRegularExpression name(QStringLiteral("^第\\d+集$"));
        int n = 0;
        for (QQuickItem* child : root->childItems()) {
            if (name.match(child->property("text").toString()).hasMatch()) ++n;
            n += countEpisodeTiles(child);
        }
        return n;
    }

    // The page at 1280x900 in a shown window.
    static void buildPage(QQmlEngine& engine, QQuickWindow& window, std::unique_ptr<QObject>& object) {
        // Must come before setData, which resolves "import Velmoro" through the engine's import
        // paths.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The page is compiled from this text. The URL names no real file; it serves as the base
        // for relative addresses and as the name in error messages.
        component.setData("import QtQuick\nimport Velmoro\nVideoPlayerPage { width: 1280; height: 900 }\n",
                          QUrl(QStringLiteral("qrc:/page_test.qml")));
        // create() hands ownership to the caller and gives null when the QML has errors; the next
        // check then prints them.
        object.reset(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        window.resize(1280, 900);
        // This sets the visual parent only. The page still belongs to object, which has to be
        // destroyed before the window.
        qobject_cast<QQuickItem*>(object.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // What a page test holds while the page is up.
    struct OpenedPage {
        // The order of the members matters. They are destroyed in reverse, so the page goes first,
        // then the window, and the engine that both depend on last.
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> object;
    };

    // The page built and showing video "v9", loaded.
    void openVideo(QQmlEngine& engine, QQuickWindow& window, std::unique_ptr<QObject>& object) {
        buildPage(engine, window, object);
        // A failed QVERIFY returns only from the function it stands in. Without this check the
        // test would go on with a page that was never built; callers of openVideo repeat it for
        // the same reason.
        if (QTest::currentTestFailed()) return;
        RootController::to().selectVideoPlayer(QVariantMap{{"id", "v9"}, {"name", "星河"}, {"entrance", "test"}});
        // m_player stays null until the controller calls the player factory, hence the null check
        // before the list is read.
        QTRY_VERIFY(m_player && !m_player->opens.isEmpty());
        QTRY_VERIFY(!VideoPlayerController::to().loading());
    }

private slots:
    // Runs once, before the first test. Everything put into the Registry here is shared by all the
    // tests, so whatever a test changes in it carries over to the next one.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        // Storage is initialised before it is registered, so nothing can fetch it from the
        // Registry half ready.
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        Registry::put(std::make_unique<RootController>(nullptr));
        Registry::put(std::make_unique<FullscreenService>(nullptr));
        test::putQuietAdConfigService();
        auto& c = Registry::put(std::make_unique<VideoPlayerController>([this] {
            auto p = std::make_unique<test::FakePlayer>();
            // Player times are in milliseconds: 600000 is a ten-minute video.
            p->nextDuration = 600000;
            // The raw pointer is taken before ownership passes to the controller. It lets the
            // tests play the engine's part, and it is valid only while the controller keeps that
            // player.
            m_player = p.get();
            return p;
        }));
        PlayerCoreController::Environment env;
        env.toast = [](const QString&) {};
        env.pushEvent = [](const QString&, const QJsonObject&) {};
        env.remoteHistory = []() -> QCoro::Task<QList<History>> { co_return QList<History>(); };
        env.pipMode = [] { return false; };
        c.setEnvironment(env);
        VideoPlayerController::Requests r;
        r.vodInfo = [this](QString id) -> QCoro::Task<ApiResult> {
            // The id is taken by value because the coroutine may be suspended here, and a
            // reference could be gone by the time it resumes. The delay field is read before the
            // wait, so changing it later does not affect a request under way.
            if (m_infoDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(m_infoDelayMs));
            QJsonObject info{{"vod_id", id}, {"vod_name", "星河"}, {"vod_scroe", "8.6"}};
            // Only this id has a preview. It appears as one extra row ahead of the episodes, which
            // previewRowFollowsTheLanguage relies on.
            if (id == QLatin1String("withPreview")) info.insert(QStringLiteral("pre_video"), QStringLiteral("https://m/pre"));
            co_return ok(QJsonObject{{"vodInfo", info},
                                        {"recommendVod", QJsonArray{QJsonObject{{"vod_id", "r1"}, {"vod_name", "推荐一"}}}}});
        };
        r.comments = [](QString) {
            return ready(ok(QJsonObject{{"total", 1}, {"list", QJsonArray{QJsonObject{{"content", "好看"}}}}}));
        };
        r.playList = [this](QString) {
            QJsonArray urls;
            // Episode i gets the id 100 + i, so "第1集" is 101 and "第12集" is 112. The tests use
            // these ids to tell which episode is current.
            for (int i = 1; i <= m_episodes; ++i)
                urls << QJsonObject{{"name", QStringLiteral("第%1集").arg(i)}, {"vurl_id", 100 + i}, {"url", "https://m/x"}};
            return ready(ok(QJsonObject{{"urls", urls}}));
        };
        // Marks only when delayed: they arrive while the page is already up.
        r.detail = [this](QString, qint64) -> QCoro::Task<ApiResult> {
            if (m_detailDelayMs <= 0) co_return ApiResult::failure("no");
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_detailDelayMs));
            QJsonObject marks;
            marks.insert(QStringLiteral("show_start_end_button"), false);
            marks.insert(QStringLiteral("time_source"), 1);
            // The value episodePanelKeepsItsTilesOnASwitch waits for in currentPlayOpening(), as
            // the sign that the marks have arrived.
            marks.insert(QStringLiteral("start_at"), 42);
            marks.insert(QStringLiteral("end_at"), 500);
            co_return ok(marks);
        };
        r.resources = [](qint64) { return ready(ApiResult::failure("no")); };
        r.isUser = [] { return true; };
        r.addComment = [this](QString, QString text) {
            // Recorded before the answer is chosen, so a refused comment is listed too.
            m_sentComments << text;
            return ready(m_commentAccepted ? ok(QJsonValue()) : ApiResult::failure("refused"));
        };
        c.setRequests(r);
        // Connects the two controllers, so that a selectVideoPlayer on the root loads the video in
        // the player controller. The tests open their videos that way.
        RootPageSetup::connectVideoPlayer(RootController::to(), c);
    }

    // Runs after each test, also after one that failed and returned early. The delay and the open
    // panel would otherwise reach the next test through the shared state.
    void cleanup() {
        m_detailDelayMs = 0;
        VideoPlayerController::to().view()->setShowEpisodeMask(false);
    }

    void pageShowsTheVideo() {
        QQmlEngine engine;
        QList<QQmlError> warnings;
        // Connected before the page is built, so that warnings from loading it are caught as well.
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& w) { warnings << w; });
        QQuickWindow window;
        std::unique_ptr<QObject> object;
        buildPage(engine, window, object);
        auto* page = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(page);

        RootController::to().selectVideoPlayer(QVariantMap{{"id", "v9"}, {"name", "星河"}, {"entrance", "test"}});
        QTRY_VERIFY(m_player && !m_player->opens.isEmpty());
        // The page fills in asynchronously, so the test polls for the last of the twelve tiles
        // before it checks the rest.
        QTRY_COMPARE(countNamed(page, QStringLiteral("第12集")), 1);
        QCOMPARE(countNamed(page, QStringLiteral("星河")), 1);
        QTRY_COMPARE(countNamed(page, QStringLiteral("好看")), 1); // comment rows are built between frames
        QCOMPARE(countNamed(page, QStringLiteral("推荐一")), 1);
        QCOMPARE(page->property("vc").value<QObject*>(), &VideoPlayerController::to()); // the registered one
        // 100 + 1: the video opened at its first episode.
        QCOMPARE(VideoPlayerController::to().currentPlayUrlId(), qint64(101));
        // Loaded, with no uploader and the player not buffering: nothing keeps the window drawing.
        QStringList running;
        // The assignment stands inside the condition so that each poll takes a fresh list. On a
        // timeout the message names what is still animating.
        QTRY_VERIFY2_WITH_TIMEOUT((running = AnimationAudit::running(page)).isEmpty(),
                                  qPrintable(running.join(u'\n')), 3000);
        // Playing with the controls gone: position notices start no animation (the hidden seek
        // bar's gliding ranges kept the window drawing through a whole video).
        auto* played = page->findChild<QQuickItem*>(QStringLiteral("playedRange"));
        QVERIFY(played);
        m_player->reportDuration(600000);
        m_player->reportPlaying(true);
        // The controls hide by themselves after a while, and the played range goes with them; the
        // long timeout leaves room for that.
        QTRY_VERIFY_WITH_TIMEOUT(!played->isVisible(), 8000);
        // Eleven notices, from 1000 to 3000 in steps of 200. Each is checked at once, before the
        // event loop runs again, so even a short animation would be seen.
        for (qint64 at = 1000; at <= 3000; at += 200) {
            m_player->reportPosition(at);
            running = AnimationAudit::running(page);
            QVERIFY2(running.isEmpty(), qPrintable(running.join(u'\n')));
        }
        QTest::qWait(50);
        // Printed before the check, because a failing isEmpty() would not say what the warnings
        // were.
        for (const QQmlError& e : warnings) qWarning().noquote() << e.toString();
        QVERIFY(warnings.isEmpty());
    }

    // The preview row's name is ours, not the service's: it follows a language switch.
    void previewRowFollowsTheLanguage() {
        // No page is built here: the row's name is read from the controller's episode model alone.
        auto& c = VideoPlayerController::to();
        RootController::to().selectVideoPlayer(QVariantMap{{"id", "withPreview"}, {"entrance", "test"}});
        // Twelve episodes and the preview make 13 rows, with the preview at index 0.
        QTRY_COMPARE(c.episodes()->count(), m_episodes + 1);
        QCOMPARE(c.episodes()->nameAt(0), QStringLiteral("预览"));
        LocalizationService::to().setLocale(QStringLiteral("zh_TW"));
        QTRY_COMPARE(c.episodes()->nameAt(0), QStringLiteral("預覽"));
        QCOMPARE(c.episodes()->nameAt(1), QStringLiteral("第1集")); // the service's names stay
        // The localization service is shared, and other tests look for simplified texts such as
        // "发送", so the language has to go back.
        LocalizationService::to().setLocale(QStringLiteral("zh_CN"));
        QTRY_COMPARE(c.episodes()->nameAt(0), QStringLiteral("预览"));
    }

    // The comment box keeps what the viewer typed until the comment is in.
    void commentBoxEmptiesOnceTheCommentIsIn_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void commentBoxEmptiesOnceTheCommentIsIn() {
        QFETCH(bool, accepted);
        m_commentAccepted = accepted;
        m_sentComments.clear();
        OpenedPage opened;
        openVideo(opened.engine, opened.window, opened.object);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<QQuickItem*>(opened.object.get());
        auto* input = page->findChild<QQuickItem*>(QStringLiteral("commentInput"));
        auto* scroller = page->findChild<QQuickItem*>(QStringLiteral("videoPlayerScroll"));
        QVERIFY(input && scroller);
        input->setProperty("text", QStringLiteral("好片"));
        QQuickItem* send = findNamed(page, QStringLiteral("发送"));
        QVERIFY(send);
        // The button's y is taken in the content's coordinates, which do not change with
        // scrolling. Subtracting 300 places the button 300 below the top of the view: a y of 1100
        // scrolls to 800. The limit at 0 keeps a button near the top from giving a negative
        // offset.
        scroller->setProperty("contentY", std::max(0.0, send->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF()).y() - 300));
        QTest::qWait(50);
        // Mapped only now, because scrolling has moved the button within the window.
        QTest::mouseClick(&opened.window, Qt::LeftButton, {}, send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
        // The list was cleared at the start, so this also proves that one click sends the comment
        // just once.
        QTRY_COMPARE(m_sentComments, QStringList{QStringLiteral("好片")});
        QTRY_COMPARE(input->property("text").toString(), accepted ? QString() : QStringLiteral("好片"));
        // In the refused case the check above holds from the first poll. The wait and the second
        // check catch a box that is emptied late.
        QTest::qWait(50);
        QCOMPARE(input->property("text").toString(), accepted ? QString() : QStringLiteral("好片"));
        m_commentAccepted = true;
    }

    // A recommendation reloads the page in place: the player view hides while the new video
    // loads, and the keyboard shortcuts work again once it shows, without a click on the video.
    void shortcutsWorkAfterAnInPageReload() {
        OpenedPage opened;
        openVideo(opened.engine, opened.window, opened.object);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<QQuickItem*>(opened.object.get());
        VideoPlayerController& vc = VideoPlayerController::to();
        auto* view = page->findChild<QQuickItem*>(QStringLiteral("pagePlayerView"));
        QVERIFY(view);
        vc.requestVideoControlsFocus();
        QTRY_VERIFY(view->hasActiveFocus());
        // Compares the state before and after the key, so it works from playing or paused. It
        // reads the result at once, without waiting.
        const auto spaceToggles = [&] {
            const bool before = m_player->playing();
            QTest::keyClick(&opened.window, Qt::Key_Space);
            return m_player->playing() != before;
        };
        QVERIFY(spaceToggles());

        m_infoDelayMs = 300;
        // The list of opens only grows here, so the new open is recognised by comparing with the
        // earlier size.
        const int opensBefore = m_player->opens.size();
        vc.openRecommend(0);
        QTRY_VERIFY(vc.loading());
        QVERIFY(!view->isVisible()); // hidden while loading
        QTRY_VERIFY_WITH_TIMEOUT(!vc.loading(), 3000);
        m_infoDelayMs = 0;
        QTRY_VERIFY(m_player->opens.size() > opensBefore);
        QTRY_VERIFY(view->hasActiveFocus());
        QVERIFY(spaceToggles());
        // The second press proves the other direction and puts the player back as it was.
        QVERIFY(spaceToggles());
        QVERIFY(page->isVisible());
    }

    // The episode panel over the video keeps its tiles on a switch: only the current mark moves.
    void episodePanelKeepsItsTilesOnASwitch() {
        OpenedPage opened;
        openVideo(opened.engine, opened.window, opened.object);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<QQuickItem*>(opened.object.get());
        VideoPlayerController& vc = VideoPlayerController::to();
        // The visible panel (a closed one may still wait for its deletion).
        const auto openPanel = [&]() -> QQuickItem* {
            vc.view()->setShowEpisodeMask(true);
            // Deletes closed panels right away, so that the search below does not meet their
            // leftovers. The lambda runs again at each poll, and null simply means another try.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QQuickItem* p : page->findChildren<QQuickItem*>(QStringLiteral("episodePanel")))
                if (p->isVisible()) return p;
            return nullptr;
        };
        QQuickItem* panel = nullptr;
        // A QPointer turns null when its item is deleted, so a tile that was replaced cannot be
        // mistaken for a living one.
        QPointer<QQuickItem> third;
        QTRY_VERIFY((panel = openPanel()) && (third = findNamed(panel, QStringLiteral("第3集"))));
        const QColor before = third->property("color").value<QColor>();
        // The index counts from 0 and this video has no preview row, so 2 is "第3集" with the id
        // 103.
        vc.switchEpisodeAt(2); // a switch closes the panel
        QTRY_COMPARE(vc.currentPlayUrlId(), qint64(103));
        QPointer<QQuickItem> current;
        QTRY_VERIFY((panel = openPanel()) && (current = findNamed(panel, QStringLiteral("第3集"))));
        QVERIFY(current->property("color").value<QColor>() != before);

        // What arrives for the current episode while the panel is open (its marks) keeps the tiles.
        vc.view()->setShowEpisodeMask(false);
        // Set before the switch, because the request reads it when called. The 200 ms let the
        // panel open before the marks arrive.
        m_detailDelayMs = 200;
        vc.switchEpisodeAt(3);
        QTRY_COMPARE(vc.currentPlayUrlId(), qint64(104));
        QPointer<QQuickItem> tile;
        QTRY_VERIFY((panel = openPanel()) && (tile = findNamed(panel, QStringLiteral("第4集"))));
        QTRY_VERIFY_WITH_TIMEOUT(vc.currentPlayOpening() == 42, 2000);
        // Still set only if the very tile found before the marks came was kept; a rebuilt list
        // would have deleted it.
        QVERIFY2(tile, "the tiles were built anew");
    }

    // Item -> size on the page: the controls' icons and the headings' icons as their rules give them.
    void iconsHaveTheirSizes_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("previous episode") << "previousButton/icon" << QSizeF(50, 50);
        QTest::newRow("next episode") << "nextButton/icon" << QSizeF(50, 50);
        QTest::newRow("picture-in-picture") << "pipButton/icon" << QSizeF(40, 40);
        QTest::newRow("fullscreen") << "fullscreenButton/icon" << QSizeF(20, 20);
        QTest::newRow("volume") << "volumeIcon" << QSizeF(20, 20);
        QTest::newRow("large play/pause") << "centrePlayButton" << QSizeF(50, 50);
        QTest::newRow("information heading") << "infoHeadingIcon" << QSizeF(27, 27);
        QTest::newRow("comment heading") << "commentHeadingIcon" << QSizeF(48, 48);
        QTest::newRow("recommendation heading") << "recommendHeadingIcon" << QSizeF(24, 24);
        QTest::newRow("like") << "likeIcon" << QSizeF(18, 18);
    }
    void iconsHaveTheirSizes() {
        QFETCH(QString, item);
        QFETCH(QSizeF, size);
        OpenedPage opened;
        openVideo(opened.engine, opened.window, opened.object);
        if (QTest::currentTestFailed()) return;
        QQuickItem* found = nullptr;
        QTRY_VERIFY2((found = [&] {
                         QQuickItem* at = qobject_cast<QQuickItem*>(opened.object.get());
                         // "previousButton/icon" is a path: first the button is found on the page,
                         // then "icon" inside it. Four rows share the name "icon", so it is unique
                         // only within its button. The whole walk is repeated at each poll.
                         for (const QString& name : item.split(u'/')) at = test::named(at, name);
                         return at;
                     }()),
                     qPrintable(item));
        QCOMPARE(QSizeF(found->width(), found->height()), size);
    }

    // The comment box grows with its text up to three lines; a longer comment scrolls inside it.
    void commentBoxGrowsToThreeLines() {
        OpenedPage opened;
        openVideo(opened.engine, opened.window, opened.object);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<QQuickItem*>(opened.object.get());
        auto* box = page->findChild<QQuickItem*>(QStringLiteral("commentBox"));
        auto* input = page->findChild<QQuickItem*>(QStringLiteral("commentInput"));
        QVERIFY(box && input);
        input->setProperty("text", QStringLiteral("一"));
        QTest::qWait(50);
        // The one-line height is measured rather than written down, so the test holds for other
        // fonts; each further line is compared with the height before it.
        const qreal one = box->height();
        input->setProperty("text", QStringLiteral("一\n二"));
        QTRY_VERIFY(box->height() > one);
        const qreal two = box->height();
        input->setProperty("text", QStringLiteral("一\n二\n三"));
        QTRY_VERIFY(box->height() > two);
        const qreal three = box->height();
        input->setProperty("text", QStringLiteral("一\n二\n三\n四\n五\n六"));
        QTRY_VERIFY(input->height() > three); // the whole text is laid out, in the scrolling field
        // Gives the box time to grow, so the final comparison would notice if it went past three
        // lines.
        QTest::qWait(50);
        QCOMPARE(box->height(), three);
    }

    // With 2000 episodes, the page builds tiles only around the visible part, yet scrolls and
    // reacts to clicks as if all of them were there.
    void longEpisodeListBuildsOnlyTheRowsInView() {
        m_episodes = 2000;
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> object;
        buildPage(engine, window, object);
        auto* page = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(page);

        RootController::to().selectVideoPlayer(QVariantMap{{"id", "v10"}, {"name", "长剧"}, {"entrance", "test"}});
        QTRY_COMPARE(countNamed(page, QStringLiteral("第1集")), 1);
        QCOMPARE(countNamed(page, QStringLiteral("第2000集")), 0);
        const int built = countEpisodeTiles(page);
        // A loose upper limit: it leaves room for rows built just outside the view, but a page
        // that builds all 2000 fails clearly.
        QVERIFY2(built > 0 && built < 400, qPrintable(QStringLiteral("%1 tiles built").arg(built)));

        // At the bottom the last rows are built, in their place, and a click there picks that episode.
        auto* scroller = page->findChild<QQuickItem*>(QStringLiteral("videoPlayerScroll"));
        QVERIFY(scroller);
        // Whole-number division gives 166, times 62 is 10292. The content must already be as tall
        // as the full list although few tiles exist, or the scroll below would not reach the end.
        QTRY_VERIFY(scroller->property("contentHeight").toReal() > 2000 / 12 * 62);
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        QTRY_VERIFY(findNamed(page, QStringLiteral("第2000集")));
        QCOMPARE(countNamed(page, QStringLiteral("第1集")), 0);
        // Hidden tiles count here too, so this shows that the rows left behind at the top were
        // given up and not merely hidden.
        QVERIFY(countEpisodeTiles(page) < 400);
        QQuickItem* last = findNamed(page, QStringLiteral("第2000集"));
        const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
        // The click is sent to a point in the window, so a tile outside the page would make it
        // miss.
        QVERIFY(QRectF(0, 0, 1280, 900).contains(centre));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(VideoPlayerController::to().currentPlayUrlId(), qint64(100 + 2000));
        // Back to the usual length, because the next video loaded reads this field again.
        m_episodes = 12;
    }

    // The page's video goes on in the floating window while the viewer is elsewhere; the window
    // is dragged within the page, and closing it away from the page stops and clears the video.
    void pictureInPictureKeepsPlayingUntilClosed() {
        OpenedPage p;
        QList<QQmlError> warnings;
        connect(&p.engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& w) { warnings << w; });
        openVideo(p.engine, p.window, p.object);
        auto* page = qobject_cast<QQuickItem*>(p.object.get());
        QQmlComponent component(&p.engine);
        component.setData("import QtQuick\nimport Velmoro\nVideoPipWindow { width: 1280; height: 900 }\n",
                          QUrl(QStringLiteral("qrc:/pip_test.qml")));
        // Declared after p, so the floating window is destroyed before the page, the window and
        // the engine it was created with.
        std::unique_ptr<QObject> layerObject(component.create());
        QVERIFY2(layerObject, qPrintable(component.errorString()));
        auto* layer = qobject_cast<QQuickItem*>(layerObject.get());
        layer->setParentItem(p.window.contentItem());
        RootController& root = RootController::to();
        auto& c = VideoPlayerController::to();
        QTRY_VERIFY(c.player()->playing());

        root.startPictureInPicture(PipSource::VideoPlayer);
        QVERIFY(root.pipMode());
        QTRY_VERIFY(test::shown(test::named(page, QStringLiteral("pipPlaceholder"))));
        QQuickItem* win = test::named(layer, QStringLiteral("videoPipWindow"));
        QVERIFY(win);
        // Works out to (760, 600): a window of 500 by 280, 20 away from the right and bottom
        // edges.
        QCOMPARE(win->position(), QPointF(1280 - 20 - 500, 900 - 20 - 280));

        // Elsewhere: the section is left but the video plays on.
        root.selectDiscover();
        // Gives anything that would stop the video on leaving the section a chance to run before
        // the check.
        QTest::qWait(20);
        QVERIFY(c.player()->playing());
        QCOMPARE(c.vodId(), QStringLiteral("v9"));

        // Dragged far past the top-left corner: it stops in the corner.
        const QPoint start = win->mapToScene(QPointF(350, 200)).toPoint(); // clear of the buttons
        QTest::mousePress(&p.window, Qt::LeftButton, Qt::NoModifier, start);
        // Ten steps add up to 1500 by 1000, well beyond the 760 by 600 that separate the window
        // from the corner.
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(&p.window, start - QPoint(i * 150, i * 100));
        QTest::mouseRelease(&p.window, Qt::LeftButton, Qt::NoModifier, start - QPoint(1500, 1000));
        QTRY_COMPARE(win->position(), QPointF(0, 0));
        // The root keeps the distance from the right and bottom edges, not the top-left position:
        // 1280 - 500 is 780 and 900 - 280 is 620.
        QCOMPARE(root.pipPosition(), QPointF(780, 620));
        // A smaller page takes the window back inside at once.
        layer->setSize({900, 600});
        QCOMPARE(win->position(), QPointF(0, 0));
        // The kept distance is limited to what fits the smaller page: 900 - 500 is 400 and 600 -
        // 280 is 320, which is again the top-left corner.
        QCOMPARE(root.pipPositionIn(900, 600), QPointF(400, 320));

        // The hover layer's close button: away from the page, the video stops and clears.
        QTest::mouseMove(&p.window, win->mapToScene(QPointF(100, 100)).toPoint());
        QQuickItem* close = test::named(layer, QStringLiteral("pipClose"));
        QTRY_VERIFY(test::shown(close));
        const int stops = m_player->stops;
        QTest::mouseClick(&p.window, Qt::LeftButton, Qt::NoModifier, close->mapToScene(QPointF(14, 14)).toPoint());
        QTRY_VERIFY(!root.pipMode());
        QTRY_VERIFY(m_player->stops > stops);
        QTRY_VERIFY(!c.hasVideoInfo());
        // 0 stands for no current episode, since the fake ids start at 101.
        QCOMPARE(c.currentPlayUrlId(), qint64(0));
        for (const QQmlError& e : warnings) qWarning().noquote() << e.toString();
        QVERIFY(warnings.isEmpty());
    }
};

VELMORO_TEST_MAIN(TestPlayerPage)
#include "tst_player_page.moc"
