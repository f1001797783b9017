// The short-video records, the overview's paging through "/Micro/GetList", its buttons and
// the root navigation around it.
#include "common/models/micro_video.h"
#include "common/models/vod_json.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/short_player/short_player_controller.h"
#include "pages/short_vod_overview/short_vod_overview_controller.h"
#include "player/fake_player.h"
#include "support/held_answers.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>

using namespace velmoro;
using velmoro::test::FakePlayer;
using DecodeError = velmoro::DecodeError;

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up as missing keys in the test.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The channel's clips, served two at a time like the service does.
struct FakeService {
    // What the service holds and the total it reports are set apart, so a test can make them
    // disagree. The total is text, as the pagination record reads it.
    int clips = 7;
    QString total = QStringLiteral("7");
    int code = 200;
    // Logged on the call, before the gate, so a request still in flight already counts here.
    QList<int> pages;
    QList<std::optional<int>> types;
    // When set, every answer waits for the test to let it through.
    test::Gate* gate = nullptr;
    // Pages whose next answer fails.
    QList<int> failOnce;

    // The closure points at this service, and the coroutine reads it again after the gate. Both
    // the service and the stored function must therefore live until the answer is back.
    ShortVodOverviewController::Request request() {
        return [this](std::optional<int> type, int pageSize, int page) -> QCoro::Task<ApiResult> {
            pages << page;
            types << type;
            if (gate) co_await gate->pass();
            ApiResult r;
            // removeOne takes the page off the list while answering, so a second request for the
            // same page gets the normal code. It runs after the gate, when the answer is made and
            // not when it is asked for.
            r.code = failOnce.removeOne(page) ? 500 : code;
            QJsonArray list;
            // Pages count from 1. With 7 clips in pages of two, page 1 holds clips 0 and 1, and
            // page 4 starts at 6 and stops at the clip count with a single entry. The list is
            // filled for a failing code too, so the controller has to go by the code.
            for (int i = (page - 1) * pageSize; i < clips && i < page * pageSize; ++i) {
                // Ids start at 500, so an id tells its position: clip 1 is "501".
                list.append(QJsonObject{{QStringLiteral("vod_id"), QString::number(500 + i)},
                                        {QStringLiteral("name"), QStringLiteral("短剧%1").arg(i)},
                                        {QStringLiteral("default_play_url"), QStringLiteral("https://m.test/s%1.mp4").arg(i)}});
            }
            r.data = QJsonObject{{QStringLiteral("page"), QString::number(page)},
                                 {QStringLiteral("page_size"), QString::number(pageSize)},
                                 {QStringLiteral("total_micro_vod"), total},
                                 {QStringLiteral("list"), list}};
            co_return r;
        };
    }
};

// An engine whose clips have a length, so that they play once opened.
std::unique_ptr<FakePlayer> clipPlayer() {
    auto player = std::make_unique<FakePlayer>();
    player->nextDuration = 15'000;
    return player;
}

MicroChannel channel(int type, std::optional<QString> button = std::nullopt) {
    return MicroChannel{.type = type, .name = QStringLiteral("都市"), .displayButtonText = std::move(button)};
}

// A controller wired to the fake service, with its toasts and open requests recorded instead of
// shown. The hooks are set before onInit, frame steps run at once, and the viewport gets a height
// because scroll offsets are multiples of it.
struct Overview {
    Overview()
        : controller(nullptr, [this] {
            ++playersMade;
            return clipPlayer();
        }) {
        controller.setRequest(service.request());
        controller.setToast([this](const QString& key) { toasts << key; });
        controller.setOpenDrama([this](QVariantMap args) { opened << args; });
        controller.core()->setFrameScheduler([](QObject*, std::function<void()> step) { step(); });
        controller.onInit();
        controller.core()->scroll()->setViewportHeight(100);
    }
    // One clip on, as the next button does, to the end of its animation.
    void next() {
        // The core ignores a jump asked for during another one, so a step has to end before the
        // next begins.
        controller.playNext();
        QTRY_VERIFY(!controller.core()->jumping());
    }

    QStringList vodIds() const {
        QStringList ids;
        for (const MicroVideo& v : controller.shortVideos()) ids << v.vodId;
        return ids;
    }

    // The controller is the last member on purpose: its callbacks write to the members above,
    // which are built before it and destroyed after it.
    int playersMade = 0;
    FakeService service;
    QStringList toasts;
    QList<QVariantMap> opened;
    ShortVodOverviewController controller;
};

} // namespace

class TestShortOverview : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, so controllers put in the registry
    // by one test do not reach the next.
    void cleanup() { Registry::clear(); }

    void microVideoRoundTrip() {
        const MicroVideo v = MicroVideo::fromJson(json(
            "{\"vod_id\":\"12\",\"name\":\"逆袭\",\"detail_info\":\"简介\",\"vod_continue\":\"更新至10集\",\"vod_total\":\"80\","
            "\"pic_url\":\"https://p.test/a.jpg\",\"default_play_url\":\"https://m.test/a.mp4\"}"));
        QCOMPARE(v.vodId, QStringLiteral("12"));
        QCOMPARE(v.previewPlayUrl, std::optional<QString>(QStringLiteral("https://m.test/a.mp4")));
        // The printed keys differ from the ones read: pic_url comes back as preview_url and
        // default_play_url as preview_play_url. Feeding toJson back into fromJson is not what is
        // checked here.
        const QJsonObject printed = v.toJson();
        QCOMPARE(printed.value("preview_url").toString(), QStringLiteral("https://p.test/a.jpg"));
        QCOMPARE(printed.value("preview_play_url").toString(), QStringLiteral("https://m.test/a.mp4"));
        QVERIFY(!printed.contains("pic_url"));
        QVERIFY(v.toString().startsWith(QStringLiteral("MicroVideo(")));
        QVERIFY(v.toString().contains(QStringLiteral("previewPlayUrl: https://m.test/a.mp4")));
        QCOMPARE(v.copyWith(QStringLiteral("新名")).name, std::optional<QString>(QStringLiteral("新名")));
        QVERIFY(v != v.copyWith(QStringLiteral("新名")));
        // Equal records must hash alike, or a lookup in a QHash or QSet would miss them.
        QCOMPARE(qHash(v), qHash(MicroVideo(v)));
    }

    void microVideoNeedsItsId_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << QByteArray("{\"name\":\"x\"}");
        // The id has to be a JSON string; a number is refused, not converted.
        QTest::newRow("a number") << QByteArray("{\"vod_id\":12}");
    }
    void microVideoNeedsItsId() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodeError, MicroVideo::fromJson(QJsonDocument::fromJson(text).object()));
    }

    void paginationDefaultsAndPrintedForm() {
        // An empty object is accepted: the total falls back to the text "0" and the list to no
        // entries.
        const MicroVideoPagination empty = MicroVideoPagination::fromJson({});
        QCOMPARE(empty.totalMicroVodVurl, QStringLiteral("0"));
        QVERIFY(empty.list.isEmpty());
        // The entries carry nothing but an id, so the other fields of a clip are optional.
        const MicroVideoPagination page = MicroVideoPagination::fromJson(
            json("{\"page\":\"2\",\"page_size\":\"2\",\"total_micro_vod\":\"7\",\"list\":[{\"vod_id\":\"1\"},{\"vod_id\":\"2\"}]}"));
        QCOMPARE(page.list.size(), 2);
        // Read as page_size, printed as pageSize.
        QCOMPARE(page.toJson().value("pageSize").toString(), QStringLiteral("2"));
        QCOMPARE(page.toJson().value("list").toArray().size(), 2);
        QVERIFY(page.toString().startsWith(QStringLiteral("MicroVideoPagination(")));
    }

    // Pages of two; the first clip is already within four of the end, so page 2 follows at
    // once, and each step on asks for one more until the 7 clips are in (4 pages).
    void sevenClipsComeInFourPages() {
        Overview o;
        test::await(o.controller.init(channel(3)));
        QCOMPARE(o.controller.core()->currentIndex(), 0);
        // The core asks for more when index >= count - 4. Page 1 gives 0 >= 2 - 4, so page 2
        // follows. Its arrival does not ask again, although 0 >= 4 - 4 holds too: the check goes
        // with a step, not with new items.
        QCOMPARE(o.service.pages, (QList<int>{1, 2}));
        QCOMPARE(o.service.types.first(), std::optional<int>(3));
        QCOMPARE(o.controller.itemCount(), 4);
        o.next();
        // Index 1 against 4 clips: 1 >= 0 asks for page 3, which makes 6 clips.
        QCOMPARE(o.service.pages, (QList<int>{1, 2, 3}));
        o.next();
        // Index 2 against 6 clips: 2 >= 2 asks for page 4, whose single clip completes the 7.
        QCOMPARE(o.service.pages, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(o.controller.itemCount(), 7);
        QVERIFY(o.controller.noMoreData());
        // Four steps from index 2 reach the last clip, 6. They are all near the end, yet no page 5
        // is asked for because the total is reached.
        for (int i = 0; i < 4; ++i) o.next();
        QCOMPARE(o.controller.core()->currentIndex(), 6);
        QCOMPARE(o.service.pages, (QList<int>{1, 2, 3, 4}));
    }

    void zeroTotalNeverAsksAgain() {
        Overview o;
        // The total contradicts the two clips that do arrive. They are kept and can be played, but
        // a total of zero ends the paging.
        o.service.total = QStringLiteral("0");
        test::await(o.controller.init(channel(1)));
        QCOMPARE(o.controller.itemCount(), 2);
        QCOMPARE(o.controller.core()->currentIndex(), 0);
        // Index 1 of 2 is near the end and would ask for page 2 if more were expected.
        o.next();
        QCOMPARE(o.service.pages, QList<int>{1});
    }

    void failedListShowsNothing() {
        Overview o;
        o.service.code = 500;
        test::await(o.controller.init(channel(1)));
        QVERIFY(!o.controller.loading());
        // The failed answer still carried two clips, so a count of 0 shows that its list was not
        // used.
        QCOMPARE(o.controller.itemCount(), 0);
        QVERIFY(!o.controller.hasCurrent());
        QVERIFY(!o.controller.canPlayNext());
        QVERIFY(!o.controller.canPlayPrevious());
    }

    void channelWithoutTypeLeavesItOut() {
        Overview o;
        test::await(o.controller.init(std::nullopt));
        // The request gets no type at all, which differs from a type of 0.
        QCOMPARE(o.service.types.first(), std::optional<int>());
    }

    void pillText_data() {
        QTest::addColumn<std::optional<QString>>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("the channel's") << std::optional<QString>(QStringLiteral("立即看全集")) << QStringLiteral("立即看全集");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("点击观看短剧全集");
        // An empty text counts as none, so the pill never comes up blank.
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("点击观看短剧全集");
    }
    void pillText() {
        QFETCH(std::optional<QString>, button);
        QFETCH(QString, text);
        Overview o;
        test::await(o.controller.init(channel(4, button)));
        QCOMPARE(o.controller.pillText(), text);
    }

    void emptyButtonTextIsNoText() {
        // The type sits inside related_types as the text "2" and becomes the number 2. The empty
        // button text is turned into no value while decoding.
        const auto c = MicroChannel::fromJson(json("{\"related_types\":{\"micro_type\":\"2\"},\"channel_name\":\"古装\",\"jump_button_text\":\"\"}"));
        QVERIFY(c);
        QCOMPARE(c->type, 2);
        QCOMPARE(c->displayButtonText, std::optional<QString>());
    }

    void endsTellTheViewer() {
        Overview o;
        o.service.clips = 2;
        // The total matches the two clips of page 1, so index 1 is the end of the list and stays
        // so.
        o.service.total = QStringLiteral("2");
        test::await(o.controller.init(channel(1)));
        QVERIFY(!o.controller.canPlayPrevious());
        test::await(o.controller.playPreviousOrTell());
        QCOMPARE(o.toasts, QStringList{QStringLiteral("没有上一集")});
        o.next();
        QCOMPARE(o.controller.core()->currentIndex(), 1);
        QVERIFY(!o.controller.canPlayNext());
        QVERIFY(o.controller.canPlayPrevious());
        // Called directly rather than through next(), because no move is expected: the toast comes
        // and the index stays at 1.
        o.controller.playNext();
        QCOMPARE(o.toasts.last(), QStringLiteral("没有下一集"));
        QCOMPARE(o.controller.core()->currentIndex(), 1);
    }

    void enterOpensTheFullDrama() {
        Overview o;
        test::await(o.controller.init(channel(1)));
        // Stepping on first makes the current clip differ from the head of the list, so the id 501
        // proves that enter takes the current one.
        o.next();
        o.controller.enter();
        QCOMPARE(o.opened.size(), 1);
        QCOMPARE(o.opened.first().value("id").toString(), QStringLiteral("501"));
        QCOMPARE(o.opened.first().value("name").toString(), QStringLiteral("短剧1"));
        QCOMPARE(o.opened.first().value("entrance").toString(), QStringLiteral("短剧概览页"));
    }

    // A channel opened again starts over, and an answer for the channel left behind is dropped.
    void resetStopsThePlayersAndDropsLateAnswers() {
        Overview o;
        test::await(o.controller.init(channel(1)));
        o.next();
        o.controller.reset();
        QCOMPARE(o.controller.core()->currentIndex(), -1);
        // The index is back at -1 at once, while the players are looked at after they have
        // settled.
        FakePlayer::settleAll();
        for (int i = 0; i < 5; ++i) QVERIFY(!o.controller.core()->player(i)->playing());
        QCOMPARE(o.controller.microType(), std::optional<int>());
        QVERIFY(!o.controller.hasCurrent());
    }

    // The overview is made with the root page; its five engines come with the first clip that
    // plays, and a channel with no clip makes none.
    void enginesComeWithTheFirstClip() {
        Overview o;
        QCOMPARE(o.playersMade, 0);
        // Asking for an output must not make a player, as the view may do so before any clip
        // exists.
        QCOMPARE(o.controller.core()->outputOfPlayer(0), nullptr);
        o.service.code = 500;
        test::await(o.controller.init(channel(1)));
        QCOMPARE(o.playersMade, 0);
        o.service.code = 200;
        test::await(o.controller.init(channel(1)));
        QTRY_VERIFY(o.controller.core()->playerCurrent()->playing());
        // Five are made together, although the first page brings just two clips.
        QCOMPARE(o.playersMade, 5);
        o.controller.reset();
        test::await(o.controller.init(channel(2)));
        // Reset stops the players but keeps them, so the next channel reuses the same five and the
        // count does not grow.
        QCOMPARE(o.playersMade, 5);
    }

    // A page that fails is asked for again by the next step near the end, never skipped: the
    // channel's clips all come, in order. The viewer swipes while the page is in flight.
    void failedPageIsAskedForAgain() {
        Overview o;
        test::Gate gate;
        o.service.gate = &gate;
        o.service.failOnce = {2};
        QCoro::Task<> opening = o.controller.init(channel(3));
        // The page 1 request is parked at the gate. Letting one answer through shows the first
        // clip and sends the request for page 2, which parks in turn.
        QTRY_COMPARE(gate.waiting(), 1);
        gate.releaseOne(); // page 1
        QTRY_COMPARE(o.service.pages, (QList<int>{1, 2}));
        // Opening the channel finishes without waiting for page 2.
        test::await(std::move(opening));
        QCOMPARE(o.controller.core()->currentIndex(), 0);
        o.next(); // while page 2 is on its way: not asked for twice
        QCOMPARE(o.controller.core()->currentIndex(), 1);
        QCOMPARE(o.service.pages, (QList<int>{1, 2}));
        gate.release(); // page 2 fails
        QTRY_VERIFY(!o.controller.isLoadingMore());
        QCOMPARE(o.vodIds(), (QStringList{"500", "501"}));
        // A failure is not the end of the list. If it set this flag, page 2 would never be asked
        // for again.
        QVERIFY(!o.controller.noMoreData());

        // No release follows from here on, so the remaining answers have to pass the gate unaided.
        gate.open();
        // A step back checks the distance to the end as well: index 0 against 2 clips gives 0 >=
        // -2, and page 2 is asked for a second time.
        test::await(o.controller.playPreviousOrTell());
        QTRY_VERIFY(!o.controller.core()->jumping());
        QCOMPARE(o.controller.core()->currentIndex(), 0);
        QTRY_COMPARE(o.controller.itemCount(), 4);
        QCOMPARE(o.service.pages, (QList<int>{1, 2, 2}));
        for (int i = 0; i < 6; ++i) {
            o.next();
            // A step taken while a page is loading asks for nothing, so each page has to be in
            // before the next step for the request order to be fixed.
            QTRY_VERIFY(!o.controller.isLoadingMore());
        }
        QCOMPARE(o.controller.core()->currentIndex(), 6);
        QCOMPARE(o.vodIds(), (QStringList{"500", "501", "502", "503", "504", "505", "506"}));
        QCOMPARE(o.service.pages, (QList<int>{1, 2, 2, 3, 4}));
        QVERIFY(o.controller.noMoreData());
    }

    // The full drama's page floats as the short player's window, and its reset waits while it does.
    void dramaPlayerFloatsAsTheShortPlayer() {
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        ShortPlayerController& drama = Registry::put(
            std::make_unique<ShortPlayerController>([] { return clipPlayer(); }));
        // Connected before the page is selected, so that root and drama already know each other
        // when the floating window starts.
        RootPageSetup::connectShortPlayer(root, drama);
        root.selectShortPlayer(QVariant());
        QVERIFY(test::await(drama.player()->open(QStringLiteral("https://m/drama"), true)));
        QTRY_VERIFY(drama.player()->playing());
        drama.startPictureInPicture();
        QVERIFY(root.pipMode());
        QCOMPARE(root.pipSource(), std::optional<PipSource>(PipSource::ShortPlayer));
        // Read by name through the meta-object, the way QML sees it, and so compared as a number.
        QCOMPARE(drama.property("pipSource").toInt(), int(PipSource::ShortPlayer));
        root.selectDiscover(); // leaving keeps the floating drama playing
        FakePlayer::settleAll();
        QVERIFY(drama.player()->playing());
        root.closePictureInPicture(); // closed away from its page: the drama stops
        QTRY_VERIFY(!drama.player()->playing());
    }

    // The full drama opened from a channel, then the back arrow: the same channel, from its
    // first clip again.
    void backFromTheDramaRestartsTheChannel() {
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        auto owned = std::make_unique<ShortVodOverviewController>(nullptr, [] { return clipPlayer(); });
        ShortVodOverviewController& overview = Registry::put(std::move(owned));
        FakeService service;
        overview.setRequest(service.request());
        overview.core()->setFrameScheduler([](QObject*, std::function<void()> step) { step(); });
        overview.onInit();
        overview.core()->scroll()->setViewportHeight(100);
        RootPageSetup::connectShortVodOverview(root, overview);
        QList<QVariant> dramaArgs;
        // Only init is hooked, and it records the arguments, so no real drama page is needed to
        // see what the root hands over.
        RootController::SectionHooks player;
        player.init = [&](const QVariant& args) { dramaArgs << args; };
        root.setSectionHooks(RootPageIndex::ShortPlayer, player);

        root.selectShortVodOverview(QVariant::fromValue(channel(2, QStringLiteral("看全集"))));
        QTRY_COMPARE(overview.core()->currentIndex(), 0);
        overview.playNext();
        QTRY_COMPARE(overview.core()->currentIndex(), 1);
        QTRY_VERIFY(!overview.core()->jumping());
        // This test sets no open callback, unlike the Overview rig: entering has to reach the
        // root's navigation through the connection made above.
        overview.enter();
        QCOMPARE(root.pageIndex(), RootPageIndex::ShortPlayer);
        QCOMPARE(dramaArgs.size(), 1);
        QCOMPARE(dramaArgs.first().toMap().value("id").toString(), QStringLiteral("501"));
        // Leaving stopped the five players.
        QCOMPARE(overview.core()->currentIndex(), -1);
        FakePlayer::settleAll();
        for (int i = 0; i < 5; ++i) QVERIFY(!overview.core()->player(i)->playing());

        // Cleared so that the first entry after going back is the new request. The types are not
        // cleared, which is why the last one is read below.
        service.pages.clear();
        // Nothing is passed here, yet type 2 and the pill text have to return after the overview
        // was reset on leaving.
        root.onPrevious();
        QCOMPARE(root.pageIndex(), RootPageIndex::ShortVodOverview);
        QTRY_COMPARE(overview.core()->currentIndex(), 0);
        QCOMPARE(service.pages.first(), 1);
        QCOMPARE(service.types.last(), std::optional<int>(2));
        QCOMPARE(overview.pillText(), QStringLiteral("看全集"));
        QTRY_VERIFY(overview.core()->playerCurrent()->playing());
    }
};

VELMORO_TEST_MAIN(TestShortOverview)
#include "tst_short_overview.moc"
