// The channel page and the discover board built for real over canned answers: every row the
// controllers hand over reaches its delegate (a role the rows lack fails the delegate, which the
// engine reports as a warning), clicks carry the row's place, and a new answer replaces the rows.
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/category/category_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/root/root_controller.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
using test::shown;
const QString kPicture = QStringLiteral("qrc:/assets/images/img_default_rank_cover.jpg");

ApiResult ok(const QJsonObject& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

QJsonObject video(const QString& id, const QString& name, const QString& score, qint64 updated = 0) {
    QJsonObject v{{"vod_id", id}, {"vod_name", name}, {"vod_scroe", score}, {"vod_pic", kPicture},
                  {"tags", QJsonArray{"剧情", QJsonValue(), "爱情"}}};
    if (updated) v.insert("update_time", updated);
    return v;
}

// Channel 1: two banners (the first playable) and two shelves; channel 2: one shelf, no banner.
QJsonObject categoryFor(int pid) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (pid == 2)
        return {{"banner", QJsonArray{}},
                {"list", QJsonArray{QJsonObject{{"type", "综艺精选"}, {"list", QJsonArray{video("v9", "片九", "7.0")}}}}}};
    return {{"banner", QJsonArray{QJsonObject{{"type", 1}, {"title", "大片一"}, {"slide_pic", kPicture}, {"vod_id", 11}},
                                  QJsonObject{{"type", 2}, {"title", "大片二"}, {"slide_pic", kPicture}}}},
            {"list", QJsonArray{QJsonObject{{"type", "热播"},
                                            {"list", QJsonArray{video("v1", "片一", "8.5", now), video("v2", "片二", "6.0")}}},
                                QJsonObject{{"type", "新片"},
                                            {"show_id", 7},
                                            {"list", QJsonArray{video("v3", "片三", "5.0"), video("v4", "片四", "9.1")}}}}}};
}

// A section of two cards and a ranking of one.
QJsonObject board() {
    const auto rank = [](int id, const QString& name) {
        return QJsonObject{{"vod_id", id}, {"t_id", 1}, {"name", name}, {"vod_pic", kPicture}};
    };
    const QJsonObject hot{{"name", "热门"},
                          {"list", QJsonArray{QJsonObject{{"cate_id", 7}, {"name", "热播榜"},
                                                          {"list_vod", QJsonArray{rank(1, "第一部"), rank(2, "第二部"), rank(4, "第四部")}}},
                                              QJsonObject{{"cate_id", 8}, {"name", "新片榜"}, {"list_vod", QJsonArray{}}}}}};
    const QJsonObject total{
        {"name", "总榜"},
        {"list", QJsonArray{QJsonObject{{"cate_id", 9}, {"name", "口碑榜"}, {"list_vod", QJsonArray{rank(3, "第三部")}}}}}};
    return {{"section", QJsonArray{hot}}, {"rank", QJsonArray{total}}};
}

QList<QQuickItem*> withText(QQuickItem* root, const QString& text) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) found << child;
        found << withText(child, text);
    }
    return found;
}
int countShown(QQuickItem* root, const QString& text) { return int(withText(root, text).size()); }

QList<QQuickItem*> named(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) found << child;
        found << named(child, name);
    }
    return found;
}

QQuickItem* ofType(QQuickItem* root, const char* qmlType) {
    for (QQuickItem* child : root->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith(qmlType) && shown(child)) return child;
        if (QQuickItem* found = ofType(child, qmlType)) return found;
    }
    return nullptr;
}

using test::centreOf;

// Tall enough that every shelf is inside the window.
struct Page : test::ShownPage {
    explicit Page(const QByteArray& type, int width = 1280) : ShownPage(type, {width, 1800}) {}
};

QQuickItem* cardOf(QQuickItem* item) {
    while (item && !QByteArray(item->metaObject()->className()).startsWith("DiscoverCard")) item = item->parentItem();
    return item;
}
} // namespace

class TestCataloguePages : public QObject {
    Q_OBJECT
    int m_pid = 1;

private Q_SLOTS:
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }

    void init() {
        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
        auto& category = Registry::put(std::make_unique<CategoryController>(nullptr));
        category.setSelectedPid([this] { return std::optional<int>(m_pid); });
        category.setRequest([](std::optional<int> pid) -> QCoro::Task<ApiResult> { co_return ok(categoryFor(pid.value_or(0))); });
        category.setRotationInterval(600000); // the banner moves only when the test moves it
        Registry::put(std::make_unique<DiscoverController>(nullptr))
            .setRequest([]() -> QCoro::Task<ApiResult> { co_return ok(board()); });
    }

    void cleanup() {
        CategoryController::to().onClose();
        Registry::remove<CategoryController>();
        Registry::remove<DiscoverController>();
        Registry::remove<RootController>();
    }

    void cleanupTestCase() { Registry::clear(); }

    void channelPageShowsEveryRow() {
        m_pid = 1;
        Page page("CategoryPage");
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        CategoryController& controller = CategoryController::to();
        test::await(controller.fetchCategoryList());
        QQuickItem* root = page.item.get();

        // Banner: caption of the first, its play pill, and one thumbnail each.
        QTRY_COMPARE(countShown(root, QStringLiteral("大片一")), 1);
        QVERIFY(shown(named(root, QStringLiteral("playNowButton")).value(0)));
        // Shelves with their cards, built between frames.
        QCOMPARE(countShown(root, QStringLiteral("热播")), 1);
        QCOMPARE(countShown(root, QStringLiteral("新片")), 1);
        QTRY_COMPARE(countShown(root, QStringLiteral("片四")), 1);
        for (const char* text : {"片一", "片二", "片三", "8.5", "9.1", "今日上新"})
            QVERIFY2(countShown(root, QString::fromUtf8(text)) == 1, text);
        QCOMPARE(countShown(root, QStringLiteral("剧情,爱情")), 4);

        // Another banner: its caption, and no play pill for a banner that does not play.
        controller.onClickMiniBanner(1);
        QTRY_COMPARE(countShown(root, QStringLiteral("大片二")), 1);
        QCOMPARE(countShown(root, QStringLiteral("大片一")), 0);
        QVERIFY(!shown(named(root, QStringLiteral("playNowButton")).value(0)));

        // A card's click names its shelf and place; "更多" names its shelf.
        page.click(withText(root, QStringLiteral("片四")).value(0));
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::VideoPlayer);
        QCOMPARE(RootController::to().history().last().args.toMap().value("id").toString(), QStringLiteral("v4"));
        const QList<QQuickItem*> more = named(root, QStringLiteral("moreButton"));
        QCOMPARE(more.size(), 2);
        page.click(more.at(1));
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Search);
        QCOMPARE(RootController::to().history().last().args.toMap().value("moreTitle").toString(), QStringLiteral("新片"));

        // Another channel replaces every row.
        m_pid = 2;
        test::await(controller.fetchCategoryList());
        QTRY_COMPARE(countShown(root, QStringLiteral("片九")), 1);
        QCOMPARE(countShown(root, QStringLiteral("综艺精选")), 1);
        for (const char* text : {"热播", "新片", "片一", "片四", "大片二"})
            QVERIFY2(countShown(root, QString::fromUtf8(text)) == 0, text);
        page.click(withText(root, QStringLiteral("片九")).value(0));
        QCOMPARE(RootController::to().history().last().args.toMap().value("id").toString(), QStringLiteral("v9"));
        QTest::qWait(50);
        QVERIFY(page.clean());
    }

    void boardShowsEveryCard() {
        Page page("DiscoverPage");
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QQuickItem* root = page.item.get();
        QTRY_VERIFY(!DiscoverController::to().loading());

        QCOMPARE(countShown(root, QStringLiteral("热门")), 1);
        QCOMPARE(countShown(root, QStringLiteral("总榜")), 1);
        // Cards are built between frames; a ranking card shows its name, a section card does not.
        QTRY_COMPARE(countShown(root, QStringLiteral("第三部")), 1);
        for (const char* text : {"第一部", "第二部", "口碑榜"})
            QVERIFY2(countShown(root, QString::fromUtf8(text)) == 1, text);
        QCOMPARE(countShown(root, QStringLiteral("热播榜")), 0);

        // Pointing at the ranking card lifts a copy with the card's own texts.
        QQuickItem* name = withText(root, QStringLiteral("口碑榜")).value(0);
        QVERIFY(name);
        QTest::mouseMove(&page.window, centreOf(name));
        QQuickItem* copy = nullptr;
        QTRY_VERIFY((copy = ofType(root, "DiscoverOverlayCopy")));
        QTRY_COMPARE(countShown(copy, QStringLiteral("口碑榜")), 1);
        QCOMPARE(countShown(copy, QStringLiteral("第三部")), 1);

        // The lifted card stays in the grid, see-through, and takes the click.
        QTest::mouseClick(&page.window, Qt::LeftButton, Qt::NoModifier, centreOf(name));
        QCOMPARE(RootController::to().pageIndex(), RootPageIndex::Rank);
        QCOMPARE(RootController::to().history().last().args.toInt(), 9);
        QTest::mouseMove(&page.window, QPoint(5, 5));
        QTest::qWait(DiscoverHoverState::kLeaveDelayMs + DiscoverHoverState::kAnimationMs + 50);
        QVERIFY(page.clean());
    }

    // Narrow boards (a small window, a large scale factor) give small cards: the three title
    // rows of a section card still lie inside it, none cut off at its bottom.
    void titleRowsFitOnSmallCards_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow, four columns") << 760;
        QTest::newRow("four columns") << 840;
        QTest::newRow("wide") << 1600;
    }
    void titleRowsFitOnSmallCards() {
        QFETCH(int, width);
        Page page("DiscoverPage", width);
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QQuickItem* root = page.item.get();
        QTRY_COMPARE(countShown(root, QStringLiteral("第四部")), 1);
        QQuickItem* last = withText(root, QStringLiteral("第四部")).value(0);
        QQuickItem* card = cardOf(last);
        QVERIFY(card);
        QVERIFY2(card->width() < 200 || width == 1600, "the board gives small cards");
        const QRectF row = last->mapRectToItem(card, QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(row.bottom() <= card->height(), qPrintable(QStringLiteral("row ends at %1 in a card of %2")
                                                                 .arg(row.bottom()).arg(card->height())));
        QVERIFY(row.top() > 0);
        QVERIFY(page.clean());
    }
};

VELMORO_TEST_MAIN(TestCataloguePages)
#include "tst_catalogue_pages.moc"
