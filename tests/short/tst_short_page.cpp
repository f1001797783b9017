// The short-video overview page built for real over fake engines: a channel from the root
// navigation, the overlay following the clip, the wheel and drags moving through the clips,
// a short drag snapping back, the pill opening the full drama, and nothing drawing at rest.
#include "common/services/localization_service.h"
#include "common/utils/animation_audit.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/short_vod_overview/short_vod_overview_controller.h"
#include "player/fake_player.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QTest>
#include <QWheelEvent>

using namespace velmoro;
using velmoro::test::FakePlayer;
using velmoro::test::named;
using velmoro::test::shown;

namespace {
constexpr int kClips = 7;

ShortVodOverviewController::Request fiveClipsAPage(QList<int>& pages) {
    return [&pages](std::optional<int>, int pageSize, int page) -> QCoro::Task<ApiResult> {
        pages << page;
        QJsonArray list;
        for (int i = (page - 1) * pageSize; i < kClips && i < page * pageSize; ++i) {
            list.append(QJsonObject{{QStringLiteral("vod_id"), QString::number(500 + i)},
                                    {QStringLiteral("name"), QStringLiteral("短剧%1").arg(i)},
                                    {QStringLiteral("default_play_url"), QStringLiteral("https://m.test/s%1.mp4").arg(i)}});
        }
        ApiResult r;
        r.code = 200;
        r.data = QJsonObject{{QStringLiteral("total_micro_vod"), QString::number(kClips)}, {QStringLiteral("list"), list}};
        co_return r;
    };
}
} // namespace

class TestShortPage : public QObject {
    Q_OBJECT
    QList<int> m_pages;
    QList<QVariantMap> m_opened;
    QStringList m_toasts;

    ShortVodOverviewController& overview() { return ShortVodOverviewController::to(); }
    ShortPlayerCore* core() { return overview().core(); }

    static QString title(QQuickItem* page) { return named(page, QStringLiteral("shortTitle"))->property("text").toString(); }

    void wheel(test::ShownPage& p, int angle) {
        const QPointF at = test::centreOf(named(p.item.get(), QStringLiteral("shortDragArea")));
        QWheelEvent event(at, p.window.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&p.window, &event);
    }

    // A vertical drag over the swipe area by `fraction` of its height (negative: upwards).
    void drag(test::ShownPage& p, double fraction) {
        QQuickItem* area = named(p.item.get(), QStringLiteral("shortDragArea"));
        const QPoint from = test::centreOf(area) + QPoint(0, fraction < 0 ? int(area->height() / 3) : -int(area->height() / 3));
        const int distance = int(area->height() * fraction);
        QTest::mousePress(&p.window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(&p.window, from + QPoint(0, distance * step / 10), 5);
        QTest::mouseRelease(&p.window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, distance), 5);
    }

    void settled() {
        QTRY_VERIFY(!core()->jumping() && !core()->scroll()->animating());
        QTRY_COMPARE(core()->scroll()->offset(), core()->currentIndex() * core()->scroll()->viewportHeight());
    }

private slots:
    void initTestCase() {
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        auto& o = Registry::put(std::make_unique<ShortVodOverviewController>(nullptr, [] {
            auto player = std::make_unique<FakePlayer>();
            player->nextDuration = 15'000; // its clips play once opened
            return player;
        }));
        o.setRequest(fiveClipsAPage(m_pages));
        o.setToast([this](const QString& key) { m_toasts << key; });
        o.setOpenDrama([this](QVariantMap args) { m_opened << args; });
        o.onInit();
        RootPageSetup::connectShortVodOverview(root, o);
    }
    void cleanupTestCase() { Registry::clear(); }

    void swipingThroughAChannel() {
        test::ShownPage p("ShortVodOverviewPage", QSize(1280, 900));
        QVERIFY(p.item);
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        QQuickItem* page = p.item.get();
        RootController::to().selectShortVodOverview(
            QVariant::fromValue(MicroChannel{.type = 3, .name = QStringLiteral("都市"), .displayButtonText = {}}));
        QTRY_COMPARE(core()->currentIndex(), 0);
        QTRY_VERIFY(shown(named(page, QStringLiteral("shortTitle"))));
        // The box is 16:9 of the page's width less its margins, and the core swipes by its height.
        QQuickItem* box = named(page, QStringLiteral("shortSwipeBox"));
        QCOMPARE(box->height(), box->width() * 9 / 16);
        QCOMPARE(core()->scroll()->viewportHeight(), box->height());
        QCOMPARE(title(page), QStringLiteral("短剧0"));
        QVERIFY(!shown(named(page, QStringLiteral("shortPrevious"))));
        QVERIFY(shown(named(page, QStringLiteral("shortNext"))));
        QCOMPARE(named(page, QStringLiteral("shortPill"))->childItems().first()->property("text").toString(),
                 QStringLiteral("点击观看短剧全集"));
        QTRY_VERIFY(core()->playerCurrent()->playing());

        // One notch of the wheel down: the next clip.
        wheel(p, -120);
        QTRY_COMPARE(core()->currentIndex(), 1);
        settled();
        QCOMPARE(title(page), QStringLiteral("短剧1"));
        QVERIFY(shown(named(page, QStringLiteral("shortPrevious"))));

        // A drag past the half moves on; a short one snaps back.
        drag(p, -0.7);
        QTRY_COMPARE(core()->currentIndex(), 2);
        settled();
        QCOMPARE(title(page), QStringLiteral("短剧2"));
        drag(p, -0.2);
        settled();
        QCOMPARE(core()->currentIndex(), 2);
        drag(p, 0.7);
        QTRY_COMPARE(core()->currentIndex(), 1);
        settled();
        QTRY_VERIFY(core()->playerCurrent()->playing());
        FakePlayer::settleAll();
        for (ShortPlayerCore::Role role : {ShortPlayerCore::PrevPrev, ShortPlayerCore::Prev, ShortPlayerCore::Next})
            QVERIFY(!core()->playerFor(role)->playing());

        // At rest nothing keeps the window drawing.
        QStringList running;
        QTRY_VERIFY2_WITH_TIMEOUT((running = AnimationAudit::running(page)).isEmpty(), qPrintable(running.join(u'\n')), 3000);

        // The pill opens the full drama of the clip shown.
        p.click(named(page, QStringLiteral("shortPill")));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().value("id").toString(), QStringLiteral("501"));
        QCOMPARE(m_opened.first().value("entrance").toString(), QStringLiteral("短剧概览页"));
        QVERIFY(m_toasts.isEmpty());
        QVERIFY(p.clean());
    }

    // The keys of the players do nothing outside the swipe area while it has the keyboard.
    void playerKeysStayInTheSwipeArea() {
        // The page inside a scope that counts what reaches it (the size the helper appends is
        // commented out: the outer item has its own).
        test::ShownPage p("FocusScope { width: 1280; height: 900; property int passed: 0; Keys.onPressed: passed++; "
                          "ShortVodOverviewPage { objectName: \"page\"; anchors.fill: parent; focus: true } } //",
                          QSize(1280, 900));
        QVERIFY(p.item);
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        RootController::to().selectShortVodOverview(
            QVariant::fromValue(MicroChannel{.type = 3, .name = QStringLiteral("都市"), .displayButtonText = QStringLiteral("看全集")}));
        QTRY_COMPARE(core()->currentIndex(), 0);
        QQuickItem* layer = named(p.item.get(), QStringLiteral("shortSwipeLayer"));
        overview().requestFocus();
        QTRY_VERIFY(layer->hasActiveFocus());
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_F,
                            Qt::Key_J, Qt::Key_I, Qt::Key_MediaNext})
            QTest::keyClick(&p.window, key);
        QCOMPARE(p.item->property("passed").toInt(), 0);
        QCOMPARE(core()->currentIndex(), 0);
        QTest::keyClick(&p.window, Qt::Key_A);
        QCOMPARE(p.item->property("passed").toInt(), 1);
        QCOMPARE(named(p.item.get(), QStringLiteral("shortPill"))->childItems().first()->property("text").toString(),
                 QStringLiteral("看全集"));
        QVERIFY(p.clean());
    }
};

VELMORO_TEST_MAIN(TestShortPage)
#include "tst_short_page.moc"
