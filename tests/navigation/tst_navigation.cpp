/*
 * Checks how a RootController moves between sections, keeps its history, delivers arguments to
 * section hooks and runs picture-in-picture, and also how the route observer and FullscreenService
 * behave. The navigation tests build a local controller, register lambdas as section hooks, drive
 * it directly or through a short text script, then compare the history, the shown page and what
 * the lambdas recorded. Table-driven tests take their rows from the slot of the same name ending
 * in _data. The hooks capture local counters and lists by reference, so those must live as long as
 * the controller can still call them. One test loads a real QML scene and shares its controller
 * through Registry, which it must empty again afterwards.
 */
#include "support/test_support.h"

#include "common/models/channel.h"
#include "common/routers/app_pages.h"
#include "common/services/fullscreen_service.h"
#include "pages/root/root_controller.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace velmoro;

namespace {
using P = RootPageIndex;

// Runs a script of root operations: "category", "rank:5", "search:x", "account", "prev", "next",
// "video:a", "short:a", "clearAccount".
void run(RootController& root, const QString& script) {
    // Empty parts are skipped, so an empty script does nothing and a stray comma is harmless.
    for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A step is split at its first colon: "rank:5" gives op "rank" and arg "5". A step without
        // a colon has an empty arg, and further colons stay in the arg.
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (op == QLatin1String("discover")) root.selectDiscover();
        else if (op == QLatin1String("category")) root.selectCategory();
        else if (op == QLatin1String("rank")) root.selectRank(arg.toInt());
        else if (op == QLatin1String("search")) root.selectSearch(arg);
        else if (op == QLatin1String("account")) root.selectAccount(arg);
        else if (op == QLatin1String("video")) root.selectVideoPlayer(arg);
        else if (op == QLatin1String("short")) root.selectShortPlayer(arg);
        else if (op == QLatin1String("about")) root.selectAbout();
        else if (op == QLatin1String("prev")) root.onPrevious();
        else if (op == QLatin1String("next")) root.onNext();
        else if (op == QLatin1String("clearAccount")) root.clearAccountHistory();
        else qFatal("unknown step %s", qPrintable(step));
    }
}

// Reduces the history to plain ints so that it can be compared with a QList<int> from a test
// table. The arguments of the entries are dropped, and tests that care about them read history()
// directly.
QList<int> pages(const RootController& root) {
    QList<int> out;
    for (const HistoryItem& item : root.history()) out.append(static_cast<int>(item.pageIndex));
    return out;
}

// A section page whose controller registers its hooks while the page is built, as the player
// page's controller does when QML first asks for it.
class SectionProbe : public QQuickItem {
    Q_OBJECT
public:
    // The QML engine creates the probe, so the test holds no pointer to it and reads what it
    // received from this static list. The list outlives each probe and must be cleared before use.
    static QList<QVariant>& inits() {
        static QList<QVariant> list;
        return list;
    }
    // QML calls this once the item's properties are set, which is before the surrounding Loader
    // emits loaded. The hooks are therefore registered first and sectionLoaded comes second, as in
    // the "hooks while loading" row.
    void componentComplete() override {
        QQuickItem::componentComplete();
        // The lambda captures nothing and writes to the static list, so it stays valid even if the
        // controller keeps it after the probe is destroyed.
        RootController::to().setSectionHooks(P::VideoPlayer, {.init = [](const QVariant& a) { inits().append(a); }});
    }
};

// Gives the replay test an argument that really holds a Channel of type "game", in contrast to the
// plain string it also tries.
Channel gameChannel() {
    return Channel::fromJson(QJsonObject{{QStringLiteral("pid"), 30},
                                         {QStringLiteral("name"), QStringLiteral("游戏")},
                                         {QStringLiteral("type"), QStringLiteral("game")},
                                         {QStringLiteral("extra"), QStringLiteral("https://game.example/x")}});
}
} // namespace

// Qt Test calls the private slots one by one. A failed QCOMPARE or QVERIFY returns from the
// function it stands in, so cleanup that must happen anyway belongs in destructors or scope
// guards.
class TestNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // onInit alone must create the first entry: one Discover page at position 0, with nowhere to
    // go in either direction.
    void startsAtDiscover() {
        RootController root{nullptr};
        root.onInit();
        QCOMPARE(pages(root), QList<int>{P::Discover});
        QCOMPARE(root.historyPosition(), 0);
        QVERIFY(!root.canPrevious());
        QVERIFY(!root.canNext());
        QCOMPARE(root.pageIndex(), P::Discover);
    }

    // Each script starts from the Discover entry that onInit adds, so positions count from 0 with
    // Discover at 0. The shown page has its own column because it can differ from the entry at the
    // position once account entries are removed.
    void historyRules_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("history");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("canPrevious");
        QTest::addColumn<bool>("canNext");
        QTest::newRow("three sections") << "category,rank:5" << QList<int>{P::Discover, P::Category, P::Rank} << 2
                                        << int(P::Rank) << true << false;
        // Two steps back move the position from 2 to 0 but keep the later entries, which is why
        // going forward is still possible.
        QTest::newRow("back twice") << "category,rank:5,prev,prev"
                                    << QList<int>{P::Discover, P::Category, P::Rank} << 0 << int(P::Discover)
                                    << false << true;
        // At position 0 the entries Category and Rank lie ahead. Selecting Search drops both and
        // appends itself, leaving two entries with the position at 1.
        QTest::newRow("new section after going back truncates")
            << "category,rank:5,prev,prev,search:k" << QList<int>{P::Discover, P::Search} << 1 << int(P::Search)
            << true << false;
        QTest::newRow("back then forward") << "category,rank:5,prev,next"
                                           << QList<int>{P::Discover, P::Category, P::Rank} << 2 << int(P::Rank)
                                           << true << false;
        // Selecting the section already shown adds no entry; otherwise Previous would lead to the
        // same page.
        QTest::newRow("same section twice is one entry") << "category,category" << QList<int>{P::Discover, P::Category}
                                                         << 1 << int(P::Category) << true << false;
        QTest::newRow("back at the start does nothing") << "prev" << QList<int>{P::Discover} << 0 << int(P::Discover)
                                                        << false << false;
        QTest::newRow("forward at the end does nothing") << "category,next" << QList<int>{P::Discover, P::Category}
                                                         << 1 << int(P::Category) << true << false;
        // Before the clearing, the history is Discover, Account, Category with position 2.
        // Removing the entry at index 1 shifts Category down, so the position must drop to 1 to
        // keep pointing at it.
        QTest::newRow("account entries removed before position")
            << "account:a,category,clearAccount" << QList<int>{P::Discover, P::Category} << 1 << int(P::Category)
            << true << false;
        // Here the removed entry is the current one, at index 2. The position falls back to 1,
        // which is Category, while the page shown stays Account, because clearing the history does
        // not navigate.
        QTest::newRow("account entry at position") << "category,account:a,clearAccount"
                                                   << QList<int>{P::Discover, P::Category} << 1 << int(P::Account)
                                                   << true << false;
        // Going back first puts the position at 1, before the account entry. Removing that entry
        // leaves the position alone but takes away the only forward target, so canNext becomes
        // false.
        QTest::newRow("account entry after position")
            << "category,account:a,prev,clearAccount" << QList<int>{P::Discover, P::Category} << 1
            << int(P::Category) << true << false;
        QTest::newRow("about when shown is ignored") << "about,about" << QList<int>{P::Discover, P::About} << 1
                                                     << int(P::About) << true << false;
    }
    // QTEST compares a value with the column of that name in the current row, so the names here
    // must match those declared in the data slot.
    void historyRules() {
        QFETCH(QString, script);
        RootController root{nullptr};
        root.onInit();
        run(root, script);
        QTEST(pages(root), "history");
        QTEST(root.historyPosition(), "position");
        QTEST(root.pageIndexValue(), "shown");
        QTEST(root.canPrevious(), "canPrevious");
        QTEST(root.canNext(), "canNext");
    }

    // Going back must call the section's init again with the argument stored in the history entry,
    // because the page has to show the same content as before.
    void replayCallsSectionWithStoredArgument() {
        RootController root{nullptr};
        QList<QVariant> inits;
        root.setSectionHooks(P::Rank, {.init = [&](const QVariant& a) { inits.append(a); }});
        root.onInit();
        run(root, "rank:5,category,prev");
        // The first 5 comes from selecting the rank, the second from going back to it. Both are
        // ints, since the script helper converts the text before calling selectRank.
        QCOMPARE(inits, (QList<QVariant>{5, 5}));
        QCOMPARE(root.history().size(), 3); // the replay added nothing
    }

    // A second video on the same page is passed to init, but the history keeps the single entry
    // with the first argument. The ads are scheduled once, because the page was entered only once.
    void videoPlayerTwiceKeepsFirstArgumentAndAdsOnce() {
        RootController root{nullptr};
        QList<QVariant> inits;
        int ads = 0;
        // The hooks are registered before the switch, so init is expected at each selection
        // without a sectionLoaded call.
        root.setSectionHooks(P::VideoPlayer, {.init = [&](const QVariant& a) { inits.append(a); },
                                              .scheduleAdsOnEnter = [&] { ++ads; }});
        root.onInit();
        run(root, "video:first,video:second");
        QCOMPARE(pages(root), (QList<int>{P::Discover, P::VideoPlayer}));
        QCOMPARE(root.history().last().args, QVariant(QStringLiteral("first")));
        QCOMPARE(inits.size(), 2);
        QCOMPARE(inits.last(), QVariant(QStringLiteral("second")));
        QCOMPARE(ads, 1);
    }

    // The pop-up ads of a player page come with every entry from another page, by back and
    // forward too; staying on the page shows none.
    void adsOnEnteringAPlayerPage_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("videoAds");
        QTest::addColumn<int>("shortAds");
        QTest::newRow("entered") << "video:a" << 1 << 0;
        QTest::newRow("another video on the page") << "video:a,video:b" << 1 << 0;
        // The first entry counts one, leaving for Category counts nothing, and going back enters
        // the page again, which makes two.
        QTest::newRow("back into it") << "video:a,category,prev" << 2 << 0;
        QTest::newRow("forward into it") << "video:a,prev,next" << 2 << 0;
        // The four steps enter video, short, video and short in turn, so each player counts two.
        QTest::newRow("back and forth between the players") << "video:a,short:b,prev,next" << 2 << 2;
        // After the clearing, the current history entry is the short player again, yet the page
        // shown is still Account. Selecting a short video therefore enters from another page and
        // counts a second time, so the decision must rest on the page shown and not on the
        // history.
        QTest::newRow("back from account, its entry gone") << "short:a,account:x,clearAccount,short:b" << 0 << 2;
        // Clearing leaves two neighbouring video entries, a and b, with b current. Going back
        // replays a while the video page is already shown, so the count stays at the two real
        // entries.
        QTest::newRow("back onto the same page") << "video:a,account:x,video:b,clearAccount,prev" << 2 << 0;
    }
    void adsOnEnteringAPlayerPage() {
        QFETCH(QString, script);
        RootController root{nullptr};
        int videoAds = 0;
        int shortAds = 0;
        // Only the ads hook is set here. The controller must cope with the other hooks being left
        // at their defaults during the whole script.
        root.setSectionHooks(P::VideoPlayer, {.scheduleAdsOnEnter = [&] { ++videoAds; }});
        root.setSectionHooks(P::ShortPlayer, {.scheduleAdsOnEnter = [&] { ++shortAds; }});
        root.onInit();
        run(root, script);
        QTEST(videoAds, "videoAds");
        QTEST(shortAds, "shortAds");
    }

    // The arguments of a switch wait until the section's page is loaded and its hooks are
    // registered, in either order; a second switch before then replaces them.
    void initWaitsForThePage_data() {
        QTest::addColumn<QStringList>("steps"); // "video:x", "hooks", "loaded"
        QTest::addColumn<QVariantList>("inits");
        QTest::newRow("hooks while loading") << QStringList{"video:a", "hooks", "loaded"} << QVariantList{"a"};
        QTest::newRow("hooks after loading") << QStringList{"video:a", "loaded", "hooks"} << QVariantList{"a"};
        // Both switches happen before the page exists. Only the latest argument is kept, so init
        // runs once with b and never sees a.
        QTest::newRow("switched again meanwhile") << QStringList{"video:a", "video:b", "hooks", "loaded"}
                                                  << QVariantList{"b"};
        // With hooks and page in place nothing is held back: each switch reaches init at once, in
        // order, and both arguments arrive.
        QTest::newRow("page there already") << QStringList{"hooks", "loaded", "video:a", "video:b"}
                                            << QVariantList{"a", "b"};
    }
    void initWaitsForThePage() {
        QFETCH(QStringList, steps);
        QFETCH(QVariantList, inits);
        RootController root{nullptr};
        root.onInit();
        QVariantList seen;
        // The steps run one at a time so that the check after each can catch an init that comes
        // too early, not just a wrong final list.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == QLatin1String("hooks"))
                root.setSectionHooks(P::VideoPlayer, {.init = [&](const QVariant& a) { seen.append(a); }});
            else if (step == QLatin1String("loaded"))
                root.sectionLoaded(P::VideoPlayer);
            else
                run(root, step);
            // Nothing before both are there.
            if (!steps.mid(0, i + 1).contains(QStringLiteral("hooks")) || !steps.mid(0, i + 1).contains(QStringLiteral("loaded")))
                QVERIFY(seen.isEmpty());
        }
        // Comparing the whole list also catches an argument delivered twice, once for the hooks
        // and once for the loading.
        QCOMPARE(seen, inits);
    }

    // A section page built asynchronously (its controller and hooks come with it, after the
    // switch) still gets the switch's arguments, once.
    void asynchronousSectionGetsItsArguments() {
        // The module name and version given here make the type available to the import in the
        // scene text below; the two names have to agree.
        qmlRegisterType<SectionProbe>("VelmoroTest", 1, 0, "SectionProbe");
        SectionProbe::inits().clear();
        // The scene and the probe reach the controller by its type and not through a local
        // variable, so this test puts it into Registry where the other tests use one on the stack.
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        // The guard also runs when a QVERIFY returns early, so no controller is left behind for
        // later tests. It is declared before the view and is therefore destroyed after it, which
        // keeps the controller alive while the scene still refers to it.
        const auto tidy = qScopeGuard([] { Registry::remove<RootController>(); });
        root.onInit();
        QTemporaryDir dir;
        QFile qml(dir.filePath(QStringLiteral("Scene.qml")));
        QVERIFY(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick\nimport Velmoro\nimport VelmoroTest\n"
                  "Item {\n width: 200; height: 200\n"
                  " Loader {\n  objectName: 'section'; anchors.fill: parent; asynchronous: true\n"
                  "  active: RootController.pageIndex === RootPageIndex.VideoPlayer\n"
                  "  sourceComponent: Component { SectionProbe {} }\n"
                  "  onLoaded: RootController.sectionLoaded(RootPageIndex.VideoPlayer)\n }\n}\n");
        // Closing writes out the buffered text; without it the view could read an incomplete file.
        qml.close();
        QQuickView view;
        // Lets the engine find QML modules that are built into the resources.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(QUrl::fromLocalFile(qml.fileName()));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.show();
        // The view's window drives asynchronous object creation, so it has to be up before the
        // Loader is made active.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject* section = view.rootObject()->findChild<QObject*>(QStringLiteral("section"));
        QVERIFY(section);

        // Changing the page index makes the Loader active through its binding. At this moment the
        // probe does not exist and has registered no hooks, so the argument must be held.
        root.selectVideoPlayer(QStringLiteral("vod-7"));
        QCOMPARE(section->property("status").toInt(), 2); // Loader.Loading: built later
        QVERIFY(SectionProbe::inits().isEmpty());
        // Runs the event loop until the Loader has finished and the argument has arrived, or the
        // time limit is reached.
        QTRY_COMPARE(SectionProbe::inits(), QList<QVariant>{QStringLiteral("vod-7")});
        // Leaves time for a wrong second delivery to show up before the count is checked.
        QTest::qWait(20);
        QCOMPARE(SectionProbe::inits().size(), 1);
    }

    // The history is Discover, Game, Category when going back. The stored argument is not a
    // channel, so the position moves from 2 to 1 but the page shown stays Category, and canNext
    // reports the entry ahead.
    void replayOfGameEntryWithoutGameChannelMovesOnlyThePosition() {
        RootController root{nullptr};
        root.onInit();
        root.selectGame(QStringLiteral("not a channel"));
        root.selectCategory();
        root.onPrevious();
        QCOMPARE(root.historyPosition(), 1);
        QCOMPARE(root.pageIndex(), P::Category);
        QVERIFY(root.canNext());

        // A real game channel is replayed.
        RootController other{nullptr};
        other.onInit();
        // Wraps the Channel in a QVariant under its own type, which is what lets the replay
        // recognise it and show the Game page.
        other.selectGame(QVariant::fromValue(gameChannel()));
        other.selectCategory();
        other.onPrevious();
        QCOMPARE(other.pageIndex(), P::Game);
    }

    // With the only other entry removed, the position falls from 1 to 0 and nothing is left to go
    // back to, although Account is still on screen.
    void clearAccountHistoryOnlyAccount() {
        RootController root{nullptr};
        root.onInit();
        run(root, "account:x,clearAccount");
        QCOMPARE(pages(root), QList<int>{P::Discover});
        QCOMPARE(root.historyPosition(), 0);
        QCOMPARE(root.pageIndex(), P::Account); // the shown section does not change
        QVERIFY(!root.canPrevious());
    }

    // Lists what leaving a section does to its reset hook. A player is spared while
    // picture-in-picture is on, and Search is never reset even though a hook is registered for it.
    void leavingSectionsResetsTheirControllers_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("pipOn");
        QTest::addColumn<bool>("reset");
        QTest::newRow("video player") << int(P::VideoPlayer) << false << true;
        // The floating video belongs to the short player, not to the page being left. The mode
        // alone is enough to suppress the reset.
        QTest::newRow("video player while pip") << int(P::VideoPlayer) << true << false;
        QTest::newRow("short player") << int(P::ShortPlayer) << false << true;
        QTest::newRow("short player while pip") << int(P::ShortPlayer) << true << false;
        QTest::newRow("overview") << int(P::ShortVodOverview) << false << true;
        QTest::newRow("rank") << int(P::Rank) << false << true;
        QTest::newRow("search") << int(P::Search) << false << false;
    }
    void leavingSectionsResetsTheirControllers() {
        QFETCH(int, left);
        QFETCH(bool, pipOn);
        QFETCH(bool, reset);
        RootController root{nullptr};
        int resets = 0;
        const auto section = static_cast<RootPageIndex>(left);
        root.setSectionHooks(section, {.reset = [&] { ++resets; }});
        // The other player is in picture-in-picture.
        const P other = section == P::ShortPlayer ? P::VideoPlayer : P::ShortPlayer;
        // startPictureInPicture asks the source's isPlaying hook first, so the other player has to
        // claim that it is playing or the mode would not start.
        root.setSectionHooks(other, {.isPlaying = [] { return true; }});
        root.onInit();
        switch (section) {
        case P::VideoPlayer: root.selectVideoPlayer(); break;
        case P::ShortPlayer: root.selectShortPlayer(); break;
        case P::ShortVodOverview: root.selectShortVodOverview(); break;
        case P::Rank: root.selectRank(1); break;
        default: root.selectSearch(QStringLiteral("k")); break;
        }
        if (pipOn) root.startPictureInPicture(other == P::VideoPlayer ? PipSource::VideoPlayer : PipSource::ShortPlayer);
        QCOMPARE(root.pipMode(), pipOn);
        root.selectCategory();
        QCOMPARE(resets, reset ? 1 : 0);
        root.selectDiscover(); // the section left now is category: nothing more
        QCOMPARE(resets, reset ? 1 : 0);
    }

    // When isPlaying returns false the request ends with a toast asking the user to play a video
    // first. The mode stays off, its change signal is not emitted and the source value remains -1,
    // meaning no source.
    void pipRefusedWhilePaused() {
        RootController root{nullptr};
        QStringList toasts;
        root.setToast([&](const QString& t) { toasts.append(t); });
        root.setSectionHooks(P::VideoPlayer, {.isPlaying = [] { return false; }});
        QSignalSpy mode(&root, &RootController::pipModeChanged);
        root.startPictureInPicture(PipSource::VideoPlayer);
        QCOMPARE(toasts, QStringList{QStringLiteral("请先播放视频")});
        QVERIFY(!root.pipMode());
        QCOMPARE(root.pipSourceValue(), -1);
        QCOMPARE(mode.count(), 0);
    }

    void pipFailureToasts() {
        RootController root{nullptr};
        QStringList toasts;
        root.setToast([&](const QString& t) { toasts.append(t); });
        // The explicit return type is needed because the body only throws, and the deduced type
        // would otherwise be void. The controller has to catch the exception and turn it into the
        // failure toast.
        root.setSectionHooks(P::ShortPlayer, {.isPlaying = []() -> bool { throw std::runtime_error("gone"); }});
        root.startPictureInPicture(PipSource::ShortPlayer);
        QCOMPARE(toasts, QStringList{QStringLiteral("开启画中画失败")});
        QVERIFY(!root.pipMode());
    }

    void pipLifecycle() {
        RootController root{nullptr};
        int videoResets = 0;
        root.setSectionHooks(P::VideoPlayer,
                             {.reset = [&] { ++videoResets; }, .isPlaying = [] { return true; }});
        root.onInit();
        root.selectVideoPlayer(QStringLiteral("v"));
        // Moves the window away from its default place, so that the check below proves that
        // starting the mode puts it back at an offset of 20 and 20.
        root.updatePipPosition({100, 90});
        root.startPictureInPicture(PipSource::VideoPlayer);
        QVERIFY(root.pipMode());
        QCOMPARE(root.pipSource(), std::optional<PipSource>(PipSource::VideoPlayer));
        QCOMPARE(root.pipPosition(), QPointF(20, 20));
        // Leaving the player while its video floats must not reset it, or the floating video would
        // stop.
        root.selectCategory();
        QCOMPARE(videoResets, 0);

        // Restore goes back to the player without resetting it.
        root.restoreFromPictureInPicture();
        QVERIFY(!root.pipMode());
        QCOMPARE(root.pageIndex(), P::VideoPlayer);
        QCOMPARE(videoResets, 0);

        // Close while elsewhere stops the player; close while shown does not.
        root.startPictureInPicture(PipSource::VideoPlayer);
        root.closePictureInPicture();
        QCOMPARE(videoResets, 0);
        root.startPictureInPicture(PipSource::VideoPlayer);
        // Leaving while the video floats resets nothing yet. The reset comes from closing, because
        // then the player is neither shown nor floating, and the count goes from 0 to 1.
        root.selectDiscover();
        root.closePictureInPicture();
        QCOMPARE(videoResets, 1);
        QCOMPARE(root.pipSourceValue(), -1);

        // Dismissed while its page shows (a new video there): nothing reset; outside the mode
        // it does nothing at all.
        root.selectVideoPlayer();
        root.startPictureInPicture(PipSource::VideoPlayer);
        root.dismissPictureInPicture();
        QVERIFY(!root.pipMode());
        QCOMPARE(videoResets, 1);
        root.restoreFromPictureInPicture();
        QCOMPARE(root.pageIndex(), P::VideoPlayer);
    }

    // A player page starting a video dismisses the floating window. The same page's video gives
    // way to the new one in place; the other page's would go on unseen, so it stops.
    void newVideoWhileTheOtherFloats_data() {
        // Columns and counters use the int value of PipSource. The two reset columns tell which
        // player was stopped, so a wrong choice of player fails as clearly as a missing reset.
        QTest::addColumn<int>("floating");
        QTest::addColumn<QString>("script"); // after the floating page's video was put in the window
        QTest::addColumn<int>("videoResets");
        QTest::addColumn<int>("shortResets");
        const int video = PipSource::VideoPlayer;
        const int drama = PipSource::ShortPlayer;
        // Leaving for Category resets nothing while the mode is on. Selecting the video page again
        // calls its init, which dismisses the window with that same page shown, so no player is
        // reset.
        QTest::newRow("same page, from elsewhere") << video << "category,video:b" << 0 << 0;
        QTest::newRow("same page, on it") << video << "video:b" << 0 << 0;
        // The short player's init dismisses the window while the film's page is not shown, so the
        // film is reset once.
        QTest::newRow("drama opened elsewhere") << video << "category,short:d" << 1 << 0;
        QTest::newRow("drama opened from the film's page") << video << "short:d" << 1 << 0;
        QTest::newRow("film opened while the drama floats") << drama << "discover,video:b" << 0 << 1;
        // The script run before this row visits the short player first, so going back replays it
        // with its stored argument. That init dismisses the floating film just as a direct
        // selection does.
        QTest::newRow("back into the drama") << video << "prev" << 1 << 0;
    }
    void newVideoWhileTheOtherFloats() {
        QFETCH(int, floating);
        QFETCH(QString, script);
        RootController root{nullptr};
        // Indexed by the PipSource value, so both sources must stay within 0 and 1.
        int resets[2] = {0, 0};
        // As a player page does: a new video dismisses the floating window.
        auto playerHooks = [&](int source) {
            // The hooks outlive this call, so source is captured by value, while root and resets
            // are locals of the test and can be captured by reference.
            return RootController::SectionHooks{
                .init = [&root](const QVariant& args) {
                    // An init with an invalid QVariant brings no new video, so the window is left
                    // floating in that case.
                    if (args.isValid() && root.pipMode()) root.dismissPictureInPicture();
                },
                .reset = [&resets, source] { ++resets[source]; },
                .isPlaying = [] { return true; }};
        };
        root.setSectionHooks(P::VideoPlayer, playerHooks(PipSource::VideoPlayer));
        root.setSectionHooks(P::ShortPlayer, playerHooks(PipSource::ShortPlayer));
        root.onInit();
        run(root, floating == PipSource::VideoPlayer ? QStringLiteral("short:d,video:a") : QStringLiteral("short:d"));
        root.startPictureInPicture(floating);
        QVERIFY(root.pipMode());
        resets[0] = resets[1] = 0; // the drama was left normally on the way
        run(root, script);
        QVERIFY(!root.pipMode());
        QTEST(resets[PipSource::VideoPlayer], "videoResets");
        QTEST(resets[PipSource::ShortPlayer], "shortResets");
    }

    // In the expected text a minus is a release and a plus a request, with V, S and O for the
    // three sections that have hooks. The releases come first, so that two sections do not hold
    // the focus at once, and the target itself is never released.
    void focusHandOver_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("videoFullscreen");
        QTest::addColumn<bool>("adPlaying");
        QTest::addColumn<QString>("expected");
        QTest::newRow("video player") << int(P::VideoPlayer) << false << false << "-S -O +V";
        QTest::newRow("short player") << int(P::ShortPlayer) << false << false << "-V -O +S";
        QTest::newRow("overview") << int(P::ShortVodOverview) << false << false << "-V -S +O";
        QTest::newRow("category") << int(P::Category) << false << false << "-V -S -O";
        // In video fullscreen the other two are still released, but the target gets no request.
        QTest::newRow("video fullscreen") << int(P::ShortPlayer) << true << false << "-V -O";
        // The ad runs in the short player while the target is the video player, so an ad playing
        // in another section also holds back the request.
        QTest::newRow("ad playing") << int(P::VideoPlayer) << false << true << "-S -O";
    }
    void focusHandOver() {
        QFETCH(int, target);
        QFETCH(bool, videoFullscreen);
        QFETCH(bool, adPlaying);
        RootController root{nullptr};
        QStringList calls;
        // Builds hooks that write into one shared list, which preserves the order of calls across
        // sections. The tag is captured by value because it is gone when this lambda returns.
        auto hooksFor = [&](const QString& tag, bool ad) {
            return RootController::SectionHooks{.requestFocus = [&calls, tag] { calls.append(QLatin1Char('+') + tag); },
                                                .releaseFocus = [&calls, tag] { calls.append(QLatin1Char('-') + tag); },
                                                .isPlayingAd = [ad] { return ad; }};
        };
        root.setSectionHooks(P::VideoPlayer, hooksFor(QStringLiteral("V"), false));
        root.setSectionHooks(P::ShortPlayer, hooksFor(QStringLiteral("S"), adPlaying));
        root.setSectionHooks(P::ShortVodOverview, hooksFor(QStringLiteral("O"), false));
        root.setVideoFullscreenQuery([=] { return videoFullscreen; });
        // The target is passed in directly, so neither onInit nor a page change is needed and
        // nothing else can add calls to the list.
        root.requestFocusForCurrentPlayer(static_cast<RootPageIndex>(target));
        QTEST(calls.join(QLatin1Char(' ')), "expected");
    }

    void onReadyRunsStepsInOrderThenFollowsPage() {
        RootController root{nullptr};
        QStringList order;
        root.setReadySteps({
            .uploadCrashes = [&]() -> QCoro::Task<> {
                order.append(QStringLiteral("crash"));
                throw std::runtime_error("upload failed");
                // Never reached, but it makes the lambda a coroutine. The exception is therefore
                // stored in the returned task and thrown when that task is awaited, not during the
                // call itself.
                co_return;
            },
            .enterApp = [&]() -> QCoro::Task<> {
                // Finishes about 30 ms later, so the popups would be recorded before enterApp if
                // onReady did not wait for each step.
                QTimer timer;
                timer.start(30);
                co_await timer;
                order.append(QStringLiteral("enterApp"));
            },
            .scheduleActivityPopups = [&]() -> QCoro::Task<> {
                order.append(QStringLiteral("popups"));
                co_return;
            },
        });
        int focusRequests = 0;
        root.setSectionHooks(P::VideoPlayer, {.requestFocus = [&] { ++focusRequests; }});
        root.onInit();
        root.selectVideoPlayer();
        test::await(root.onReady());
        // The first step fails, yet the other two still run and in order: a failed crash upload
        // must not stop the app from starting.
        QCOMPARE(order, (QStringList{QStringLiteral("crash"), QStringLiteral("enterApp"), QStringLiteral("popups")}));
        QTRY_COMPARE(focusRequests, 1); // after the next frame
        // Leaves the page so that the next selection is a real page change. Category has no focus
        // hook here and adds nothing to the count.
        root.selectCategory();
        root.selectVideoPlayer();
        QCOMPARE(focusRequests, 2); // every page change
    }

    void textForms() {
        QCOMPARE(rootPageIndexName(P::ShortVodOverview), QStringLiteral("RootPageIndex.shortVodOverview"));
        QCOMPARE(pipSourceName(PipSource::ShortPlayer), QStringLiteral("PipSource.shortPlayer"));
    }

    // Traces a list of route names through the observer calls. The current route is the last name
    // and the referrer is the one before it.
    void routeObserver() {
        // The list is shared by the whole process and not owned by this test, so it is cleared
        // first.
        QStringList& h = AppPages::history();
        h.clear();
        RouteObservers& o = AppPages::observer();
        o.didPush(QStringLiteral("/root"));
        o.didPush(QStringLiteral("/login"));
        o.didPush(QString()); // a dialog without a name
        QCOMPARE(h, (QStringList{QStringLiteral("/root"), QStringLiteral("/login")}));
        QCOMPARE(AppPages::currentRoute(), QStringLiteral("/login"));
        QCOMPARE(AppPages::referrerRoute(), QStringLiteral("/root"));
        // The replaced name stands at index 1, so the new one takes its place and the length stays
        // two.
        o.didReplace(QStringLiteral("/register"), QStringLiteral("/login"));
        QCOMPARE(h, (QStringList{QStringLiteral("/root"), QStringLiteral("/register")}));
        // Replacing the first entry, or one not in the list, appends.
        o.didReplace(QStringLiteral("/auth"), QStringLiteral("/root"));
        o.didReplace(QStringLiteral("/about"), QStringLiteral("/nowhere"));
        // A replacement without a name changes nothing, so "/about" stays in the list.
        o.didReplace(QString(), QStringLiteral("/about"));
        QCOMPARE(h, (QStringList{QStringLiteral("/root"), QStringLiteral("/register"), QStringLiteral("/auth"),
                                 QStringLiteral("/about")}));
        // The route is removed by its name even though it stands in the middle, and the order of
        // the remaining names is kept.
        o.didPop(QStringLiteral("/register"));
        o.didRemove(QStringLiteral("/about"));
        QCOMPARE(h, (QStringList{QStringLiteral("/root"), QStringLiteral("/auth")}));
        o.didPop(QStringLiteral("/auth"));
        o.didPop(QStringLiteral("/root"));
        // After both names are popped the current route is an empty string, while the referrer
        // falls back to "/root".
        QCOMPARE(AppPages::currentRoute(), QString());
        QCOMPARE(AppPages::referrerRoute(), QStringLiteral("/root"));
    }

    void routeTable() {
        // Pins the number of routes and the two ends of the table, so adding, removing or
        // reordering entries there means updating these checks too.
        QCOMPARE(AppPages::routes().size(), 22);
        QCOMPARE(AppPages::routes().first().name, QStringLiteral("/message"));
        QCOMPARE(AppPages::routes().last().name, QStringLiteral("/root"));
        QCOMPARE(AppPages::typeFor(QStringLiteral("/video_player")), QStringLiteral("VideoPlayerPage"));
    }

    void windowFullscreen() {
        FullscreenService service{nullptr};
        bool window = false;
        QList<bool> sets;
        // Stands in for a real window: the bool holds its state, and the list records each call,
        // so that a needless call shows up even if it would not change the state.
        service.setWindow({.isFullScreen = [&] { return window; },
                           .setFullScreen = [&](bool on) { sets.append(on); window = on; }});
        service.toggleWindowFullscreen();
        QVERIFY(service.isFullscreen());
        service.enterWindowFullscreen(); // already: no second call
        service.toggleWindowFullscreen();
        QVERIFY(!service.isFullscreen());
        QCOMPARE(sets, (QList<bool>{true, false}));

        // A failing window keeps the last value.
        service.setWindow({.isFullScreen = []() -> bool { throw std::runtime_error("no window"); },
                           .setFullScreen = [](bool) {}});
        // With isFullScreen throwing, both calls must return normally and keep the false left by
        // the earlier toggle.
        service.toggleWindowFullscreen();
        service.refreshFullscreen();
        QVERIFY(!service.isFullscreen());
    }

    // Video fullscreen takes the window with it and gives it back; leaving hands the keyboard
    // back after a frame; leaving when not in it (Escape on the normal view) does nothing.
    void videoFullscreenTakesTheWindowAndRestoresFocus() {
        FullscreenService service{nullptr};
        bool window = false;
        QList<bool> sets;
        service.setWindow({.isFullScreen = [&] { return window; },
                           .setFullScreen = [&](bool on) { sets.append(on); window = on; }});
        int restored = 0;
        // Counts how often the keyboard focus is handed back, which lets the test tell both when
        // and how often it happens.
        service.setFocusRestorer([&] { ++restored; });

        service.exitVideoFullscreen();
        // The restorer runs with a delay, so checking at once would prove nothing. The wait gives
        // a wrongly scheduled call time to arrive.
        QTest::qWait(20);
        QCOMPARE(restored, 0);
        QVERIFY(sets.isEmpty());

        service.toggleVideoFullscreen();
        QVERIFY(service.isVideoFullscreen());
        QVERIFY(service.isFullscreen());
        service.enterVideoFullscreen(); // already: nothing more
        service.toggleVideoFullscreen();
        QVERIFY(!service.isVideoFullscreen());
        QVERIFY(!service.isFullscreen());
        QCOMPARE(sets, (QList<bool>{true, false}));
        // Still 0 right after leaving, since the restorer must not run within the call itself; the
        // next line waits for the single delayed call.
        QCOMPARE(restored, 0);
        QTRY_COMPARE(restored, 1);
    }

    // The window keeps inside the page: offsets from the bottom-right corner, clamped at every
    // edge; a drag moves it with the pointer.
    void pipWindowStaysInsideThePage_data() {
        // Offsets grow to the left and upwards. The rows imply a window of 500 by 280, so on a
        // page of 1400 by 800 the largest offsets are 900 and 520.
        QTest::addColumn<QPointF>("stored");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QPointF>("shown");
        QTest::newRow("inside") << QPointF(20, 20) << QSizeF(1400, 800) << QPointF(20, 20);
        QTest::newRow("past left") << QPointF(2000, 20) << QSizeF(1400, 800) << QPointF(900, 20);
        QTest::newRow("past top") << QPointF(20, 900) << QSizeF(1400, 800) << QPointF(20, 520);
        QTest::newRow("past right") << QPointF(-30, 20) << QSizeF(1400, 800) << QPointF(0, 20);
        QTest::newRow("past bottom") << QPointF(20, -5) << QSizeF(1400, 800) << QPointF(20, 0);
        // An offset that fitted a larger page is clamped to the new limits: 1000 minus 500 gives
        // 500, and 600 minus 280 gives 320.
        QTest::newRow("page shrank") << QPointF(800, 400) << QSizeF(1000, 600) << QPointF(500, 320);
        // Here the page is smaller than the window and the limits would be negative, 400 minus 500
        // being -100. The offset must then be 0 and not the negative limit.
        QTest::newRow("page smaller than the window") << QPointF(50, 50) << QSizeF(400, 200) << QPointF(0, 0);
    }
    void pipWindowStaysInsideThePage() {
        QFETCH(QPointF, stored);
        QFETCH(QSizeF, page);
        QFETCH(QPointF, shown);
        RootController root{nullptr};
        // Storing takes no page size, so the clamping to a page is checked on the value that
        // pipPositionIn returns.
        root.updatePipPosition(stored);
        QCOMPARE(root.pipPositionIn(page.width(), page.height()), shown);
    }
    void pipWindowFollowsADrag() {
        RootController root{nullptr};
        root.updatePipPosition({20, 20});
        // The drag is subtracted from the offset, because the pointer moves right and down while
        // the offset is measured from the opposite corner: 20 + 100 = 120 and 20 + 50 = 70.
        root.dragPipBy(-100, -50, 1400, 800); // left and up: further from the bottom-right corner
        QCOMPARE(root.pipPosition(), QPointF(120, 70));
        // 120 - 500 gives -380, which is clamped to 0. The clamped value is the one stored, so the
        // next drag starts from 0 and not from the overshoot.
        root.dragPipBy(500, 0, 1400, 800); // right past the edge
        QCOMPARE(root.pipPosition(), QPointF(0, 70));
        root.dragPipBy(-5000, -5000, 1400, 800); // past the top-left corner
        QCOMPARE(root.pipPosition(), QPointF(900, 520));
    }
};

// The generated moc source is included below because classes with Q_OBJECT are defined in this
// .cpp and not in a header.
VELMORO_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
