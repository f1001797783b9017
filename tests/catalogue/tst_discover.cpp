/*
 * Checks the discover board from its JSON to what the page shows: decoding into models, loading
 * through a controller, the grid's column arithmetic and the enlarged copy of a hovered card. The
 * controller tests put a coroutine with a prepared answer in place of the real request, and it has
 * to be set before a load starts. The controller turns that answer into section and rank models,
 * whose rows in turn hold a model of cards. The hover tests drive a state object with enter and
 * leave and wait on real timers, so their waits are built from its own delay and animation
 * constants.
 */
#include "common/models/discover.h"
#include "common/models/vod_json.h"
#include "pages/discover/discover_controller.h"
#include "pages/discover/discover_hover_state.h"
#include "pages/root/root_controller.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <stdexcept>
#include <QSignalSpy>

using namespace velmoro;

namespace {
// Malformed text gives a null document and so an empty object, not an error. A typo in a literal
// therefore decodes like "{}", which is a valid board without any lists.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestDiscover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("ranks");
        QTest::newRow("both lists missing") << QByteArray("{}") << true << 0 << 0;
        QTest::newRow("both lists null") << QByteArray(R"({"section":null,"rank":null})") << true << 0 << 0;
        QTest::newRow("section without list") << QByteArray(R"({"section":[{"name":"热门"}]})") << true << 1 << 0;
        // A missing list is tolerated in the row above, a missing name is not. In the rows marked
        // false the two counts are placeholders, because decoding throws before they are compared.
        QTest::newRow("section without name") << QByteArray(R"({"section":[{"list":[]}]})") << false << 0 << 0;
        QTest::newRow("item without cate_id")
            << QByteArray(R"({"rank":[{"name":"榜","list":[{"name":"x"}]}]})") << false << 0 << 0;
        QTest::newRow("cate_id as text is not an int")
            << QByteArray(R"({"rank":[{"name":"榜","list":[{"cate_id":"3"}]}]})") << false << 0 << 0;
        QTest::newRow("rank entry without t_id")
            << QByteArray(R"({"rank":[{"name":"榜","list":[{"cate_id":3,"list_vod":[{"vod_id":1}]}]}]})") << false << 0 << 0;
        // Read as an int it would be another title (7).
        QTest::newRow("vod_id past 32 bits")
            << QByteArray(R"({"rank":[{"name":"榜","list":[{"cate_id":3,"list_vod":[{"vod_id":4294967303,"t_id":1}]}]}]})")
            << false << 0 << 0;
        // Null is accepted for name, pic and list_vod, whereas the ids are present at both levels.
        // Together with the failing rows above this marks the line between optional and required
        // keys.
        QTest::newRow("full")
            << QByteArray(R"({"section":[{"name":"a","list":[{"cate_id":1,"name":null,"pic":null,"list_vod":null}]}],)"
                          R"("rank":[{"name":"b","list":[{"cate_id":2,"list_vod":[{"vod_id":5,"t_id":1,"name":null,"vod_pic":"p"}]}]}]})")
            << true << 1 << 1;
    }
    // Both outcomes pass through one body. A row expected to fail has to leave by DecodeError: if
    // decoding returns instead, the check of valid right after it fails the row. Any other
    // exception type is not caught here.
    void decoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(int, sections);
        QFETCH(int, ranks);
        try {
            const Discover d = Discover::fromJson(QJsonDocument::fromJson(json).object());
            QVERIFY(valid);
            QCOMPARE(d.section.size(), sections);
            QCOMPARE(d.rank.size(), ranks);
        } catch (const DecodeError&) {
            QVERIFY(!valid);
        }
    }

    // Explicit nulls in the text fields must come out as empty strings, at the level of the item
    // and of the titles inside it, so that the view needs no null case.
    void nullsBecomeEmptyTexts() {
        const Discover d = Discover::fromJson(parse(
            R"({"rank":[{"name":"b","list":[{"cate_id":2,"name":null,"pic":null,"list_vod":[{"vod_id":5,"t_id":1,"name":null,"vod_pic":null}]}]}]})"));
        const DiscoverItem& item = d.rank.at(0).list.at(0);
        QCOMPARE(item.backgroundUrl, QString()); // the page shows the built-in cover
        QCOMPARE(item.name, QString());
        QCOMPARE(item.ranks.at(0).vodName, QString());
        QCOMPARE(item.ranks.at(0).vodPic, QString());
        // Only the beginning of the text is compared, up to the opening bracket, so the form of
        // the nested entries stays free to change.
        QVERIFY(item.toString().startsWith(QStringLiteral("DiscoverItem(cateId: 2, name: , backgroundUrl: , ranks: [")));
        // The item is read from cate_id but written as cateId, so the output of toJson uses other
        // keys than the service's answer.
        QCOMPARE(item.toJson().value(QStringLiteral("cateId")).toInt(), 2);
    }

    // What a card shows: three poster slots (empty where the ranking is short or the address
    // is empty) and a place on the board that no other card shares.
    void cardsForTheView_data() {
        QTest::addColumn<QByteArray>("listVod");
        QTest::addColumn<QStringList>("posters");
        QTest::newRow("two entries") << QByteArray(R"([{"vod_id":1,"t_id":1,"vod_pic":"a"},{"vod_id":2,"t_id":1,"vod_pic":"b"}])")
                                     << QStringList{"a", "b", ""};
        // Only the first three entries count. The empty second poster keeps its slot: the result
        // is a, empty, c, and the fourth entry's d does not move up to fill the gap.
        QTest::newRow("ten entries, an empty poster")
            << QByteArray(R"([{"vod_id":1,"t_id":1,"vod_pic":"a"},{"vod_id":2,"t_id":1,"vod_pic":""},{"vod_id":3,"t_id":1,"vod_pic":"c"},)"
                          R"({"vod_id":4,"t_id":1,"vod_pic":"d"},{"vod_id":5,"t_id":1},{"vod_id":6,"t_id":1},{"vod_id":7,"t_id":1},)"
                          R"({"vod_id":8,"t_id":1},{"vod_id":9,"t_id":1},{"vod_id":10,"t_id":1}])")
            << QStringList{"a", "", "c"};
        QTest::newRow("no entries") << QByteArray("[]") << QStringList{"", "", ""};
    }
    void cardsForTheView() {
        QFETCH(QByteArray, listVod);
        QFETCH(QStringList, posters);
        DiscoverController controller{nullptr};
        // One module holds two cards with the same ranking. It is used twice as a section and once
        // as a rank, so three modules with six cards come out, and only their places can tell the
        // cards apart.
        const QByteArray module = R"({"name":"m","list":[{"cate_id":1,"list_vod":)" + listVod +
                                  R"(},{"cate_id":2,"list_vod":)" + listVod + "}]}";
        ApiResult answer;
        answer.code = 200;
        answer.data =
            QJsonDocument::fromJson(R"({"section":[)" + module + "," + module + R"(],"rank":[)" + module + "]}").object();
        // The answer is captured by value. Captures live in the lambda object and not in the
        // coroutine's frame, so that object has to exist for as long as the task runs.
        controller.setRequest([answer]() -> QCoro::Task<ApiResult> { co_return answer; });
        test::await(controller.load());
        QSet<int> places;
        // Sections come first, so index 2 is the rank module. The check of rankStyle in the loop
        // depends on this order.
        const QList<DiscoverSectionView> modules = controller.sectionsModel()->rows() + controller.ranksModel()->rows();
        QCOMPARE(modules.size(), 3);
        for (qsizetype m = 0; m < modules.size(); ++m) {
            // The cast is unchecked, so the row type named here must be exactly the one the
            // controller builds its card models with.
            const auto* cards = static_cast<GadgetListModel<DiscoverCardView>*>(modules[m].cards);
            QCOMPARE(cards->count(), 2);
            for (const DiscoverCardView& card : cards->rows()) {
                QCOMPARE(card.posters, posters);
                QCOMPARE(card.rankStyle, m == 2);
                places.insert(card.cardIndex);
            }
        }
        // A set drops duplicates, so six places from 3 modules of 2 cards means that no index was
        // given twice, not even between sections and ranks.
        QCOMPARE(places.size(), 6);
    }

    // Walks one controller through three answers in order: a good one from onReady, then a failure
    // and an undecodable one from two explicit loads. The board of the first must survive the
    // other two.
    void boardLoadsOnceAndKeepsItselfOnFailure() {
        DiscoverController controller{nullptr};
        QList<ApiResult> answers;
        ApiResult good;
        good.code = 200;
        good.data = parse(R"({"rank":[{"name":"b","list":[{"cate_id":9,"name":"榜"}]}]})");
        ApiResult broken; // a required key missing: treated as a failure
        broken.code = 200;
        broken.data = parse(R"({"rank":[{"list":[]}]})");
        answers << good << ApiResult::failure(QStringLiteral("请求失败"), 500) << broken;
        int requests = 0;
        // Each call takes the next answer. Past the end, value() returns a default ApiResult
        // instead of asserting, so a surplus request shows up in the count and not as a crash.
        controller.setRequest([&]() -> QCoro::Task<ApiResult> { co_return answers.value(requests++); });
        // Loading is already true before the first request, so the page can open with its spinner.
        QVERIFY(controller.loading());
        controller.onReady();
        controller.onReady(); // no reload while the page lives
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(requests, 1);
        QCOMPARE(controller.rank().at(0).list.at(0).cateId, 9);
        const auto* cards = static_cast<GadgetListModel<DiscoverCardView>*>(controller.ranksModel()->rows().at(0).cards);
        // The answer's item has no pic. The model leaves that empty, and the card built from it
        // carries the default cover.
        QCOMPARE(cards->rows().at(0).backgroundUrl, QString::fromLatin1(DiscoverController::kDefaultCover));
        test::await(controller.load());
        test::await(controller.load());
        QCOMPARE(controller.rank().size(), 1);
        QVERIFY(!controller.loading());
    }

    // A request that throws is passed on, and the board is no longer shown as loading.
    void aThrowingRequestEndsTheSpinner() {
        DiscoverController controller{nullptr};
        controller.setRequest([]() -> QCoro::Task<ApiResult> {
            throw std::runtime_error("offline");
            // Never reached, but needed: co_return is what makes the lambda a coroutine. Without
            // it the exception would leave the call itself instead of being stored in the task and
            // rethrown where it is awaited.
            co_return ApiResult();
        });
        QVERIFY(controller.loading());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(controller.load()));
        QVERIFY(!controller.loading());
    }

    // The click must reach the root controller through the registry, as the discover controller is
    // given no reference to it. The card's id travels as the argument of the newest history entry.
    void clickingACardOpensItsRanking() {
        auto root = std::make_unique<RootController>(nullptr);
        root->onInit();
        RootController& r = Registry::put(std::move(root));
        DiscoverController controller{nullptr};
        controller.onClickItem(12);
        QCOMPARE(r.pageIndex(), RootPageIndex::Rank);
        QCOMPARE(r.history().last().args.toInt(), 12);
        Registry::clear();
    }

    // The expected counts agree with the width divided by 220, rounded up and capped at five: 300
    // gives 1.36 and so 2, 660 gives exactly 3, and 3000 gives 13.6 and so 5.
    void gridColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 300.0 << 2;     // M = 220
        QTest::newRow("exactly one card") << 220.0 << 1;
        QTest::newRow("1000") << 1000.0 << 5;     // M = 220, ceil(4.5)
        QTest::newRow("wide caps at five") << 3000.0 << 5;
        QTest::newRow("660") << 660.0 << 3;
    }
    void gridColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(DiscoverGrid::columns(width), columns);
        const double card = DiscoverGrid::cardWidth(width);
        // Cards and the gaps between them must fill the width exactly. At 660 with three columns
        // that is three cards and two gaps. The tolerance only absorbs floating point rounding.
        QVERIFY(qAbs(card * columns + DiscoverGrid::kSpacing * (columns - 1) - width) < 1e-6);
    }

    void switchingToANeighbourHandsOver() {
        DiscoverHoverState state;
        state.enter(0, 10, QStringLiteral("a"));
        QCOMPARE(state.hoveredIndex(), 0);
        QVERIFY(state.isHiddenInGrid(0));
        // Leave and the next enter follow without returning to the event loop, so the leave delay
        // cannot have run out when card 1 takes over.
        state.leave(0, 10, QStringLiteral("a"));
        state.enter(1, 11, QStringLiteral("b"));
        // Both copies stand while the first shrinks.
        QCOMPARE(state.hoveredIndex(), 1);
        QCOMPARE(state.exitingIndex(), 0);
        // isExiting speaks of the hovered card alone. The card that was handed over is tracked by
        // exitingIndex, which is why the two can differ here.
        QVERIFY(!state.isExiting());
        QTRY_COMPARE(state.exitingIndex(), -1);
        QCOMPARE(state.hoveredIndex(), 1);
        // The earlier leave of card 0 never touches card 1.
        QTest::qWait(DiscoverHoverState::kLeaveDelayMs + DiscoverHoverState::kAnimationMs + 50);
        QCOMPARE(state.hoveredIndex(), 1);
        QVERIFY(!state.isExiting());
    }

    void reenteringWithinTheDelayNeverShrinks() {
        DiscoverHoverState state;
        QList<bool> exitingSeen;
        // Records the flag at every change. A shrink that started and was cancelled would leave no
        // trace in the final state, but it would in this list.
        connect(&state, &DiscoverHoverState::changed, [&] { exitingSeen << state.isExiting(); });
        state.enter(3, 7, QStringLiteral("榜"));
        state.leave(3, 7, QStringLiteral("榜"));
        // Must stay shorter than kLeaveDelayMs, otherwise the shrink would rightly begin before
        // the card is entered again.
        QTest::qWait(20);
        state.enter(3, 7, QStringLiteral("榜"));
        QTest::qWait(DiscoverHoverState::kLeaveDelayMs + DiscoverHoverState::kAnimationMs + 50);
        QCOMPARE(state.hoveredIndex(), 3);
        QVERIFY(!exitingSeen.contains(true));
    }

    // Follows the two phases after a leave: once the delay is over the copy shrinks, and when the
    // animation ends no card is hovered any more.
    void leavingShrinksThenClears() {
        DiscoverHoverState state;
        state.enter(2, 1, QStringLiteral("x"));
        state.leave(2, 1, QStringLiteral("x"));
        QTRY_VERIFY(state.isExiting());
        QVERIFY(!state.isHiddenInGrid(2)); // the grid card shows again while the copy shrinks
        QTRY_COMPARE(state.hoveredIndex(), -1);
        QVERIFY(!state.isExiting());
    }

    void leavingAnotherCardIsIgnored() {
        DiscoverHoverState state;
        state.enter(2, 1, QStringLiteral("x"));
        state.leave(5, 9, QStringLiteral("y"));
        // Waits for the delay and the animation together, so that a leave wrongly accepted for
        // card 5 would have had time to clear card 2.
        QTest::qWait(DiscoverHoverState::kLeaveDelayMs + DiscoverHoverState::kAnimationMs + 50);
        QCOMPARE(state.hoveredIndex(), 2);
    }

    // The copy is 1.4 times a 200 by 240 card, so it reaches 40 and 48 beyond each side. On a 1000
    // by 1000 board the position is held between (40, 48) and (1000 - 200 - 40, 1000 - 240 - 48) =
    // (760, 712).
    void overlayStaysInsideTheBoard_data() {
        QTest::addColumn<QPointF>("card");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("middle stays") << QPointF(400, 300) << QPointF(400, 300);
        QTest::newRow("top-left moves in") << QPointF(0, 0) << QPointF(40, 48);
        QTest::newRow("bottom-right moves in") << QPointF(800, 900) << QPointF(760, 712);
    }
    void overlayStaysInsideTheBoard() {
        QFETCH(QPointF, card);
        QFETCH(QPointF, expected);
        const QSizeF size(200, 240);
        const QSizeF board(1000, 1000);
        const QPointF at = DiscoverHoverState::overlayPosition(card, size, board);
        QCOMPARE(at, expected);
        // The 1.4x copy about its centre is inside.
        QVERIFY(at.x() - 0.2 * size.width() >= 0 && at.x() + 1.2 * size.width() <= board.width());
        QVERIFY(at.y() - 0.2 * size.height() >= 0 && at.y() + 1.2 * size.height() <= board.height());
    }

    // The upper limit is 100 - 200 - 40 = -140 here, below the lower limit of 40. The lower one
    // has to win, so std::clamp, which is undefined for crossed limits, cannot be used on them
    // directly.
    void overlayOnABoardTooSmallKeepsTheLowerBound() {
        QCOMPARE(DiscoverHoverState::overlayPosition(QPointF(10, 10), QSizeF(200, 200), QSizeF(100, 100)),
                 QPointF(40, 40));
    }
};

VELMORO_TEST_MAIN(TestDiscover)
#include "tst_discover.moc"
