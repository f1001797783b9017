// Sizes the screens are drawn at, read from the built items by objectName: shared widgets, the
// discover board's cards and the channel page (the player's own are in tst_player_page). Each
// row names the item and what it must measure; a row fails when a size drifts from its rule.
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/category/category_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/root/root_controller.h"
#include "support/api_answers.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
const QString kPicture = QStringLiteral("qrc:/assets/images/img_default_rank_cover.jpg");

// Channel 1 has two banners and a shelf; any other channel has nothing.
QJsonObject categoryFor(int pid) {
    if (pid != 1) return {{"banner", QJsonArray{}}, {"list", QJsonArray{}}};
    const QJsonObject video{{"vod_id", "v1"}, {"vod_name", "片一"}, {"vod_pic", kPicture}};
    return {{"banner", QJsonArray{QJsonObject{{"type", 1}, {"title", "大片一"}, {"slide_pic", kPicture}, {"vod_id", 11}},
                                  QJsonObject{{"type", 2}, {"title", "大片二"}, {"slide_pic", kPicture}}}},
            {"list", QJsonArray{QJsonObject{{"type", "热播"}, {"list", QJsonArray{video}}}}}};
}

QColor pixel(const QImage& shot, QPointF logical, qreal dpr) { return shot.pixelColor((logical * dpr).toPoint()); }
} // namespace

class TestGeometry : public QObject {
    Q_OBJECT
    int m_pid = 1;
    bool m_emptyBoard = false;

private Q_SLOTS:
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
        auto& category = Registry::put(std::make_unique<CategoryController>(nullptr));
        category.setSelectedPid([this] { return std::optional<int>(m_pid); });
        category.setRequest([](std::optional<int> pid) -> QCoro::Task<ApiResult> { co_return test::answer(200, categoryFor(pid.value_or(0))); });
        category.setRotationInterval(600000);
        Registry::put(std::make_unique<DiscoverController>(nullptr)).setRequest([]() -> QCoro::Task<ApiResult> {
            co_return test::answer(200, QJsonObject{});
        });
    }
    void cleanupTestCase() {
        CategoryController::to().onClose();
        Registry::clear();
    }

    // Item -> size in logical pixels.
    void sizes_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("y");

        // The posters of a section card sit 90 below its top, whatever the card's size.
        const QByteArray card = "DiscoverCard { width: 240; height: 336; posters: [\"\", \"\", \"\"]; titles: [\"一\", \"二\", \"三\"] }";
        QTest::newRow("section card 240x336: space above the posters")
            << card << "cardPosters" << QSizeF(212, (212 - 20) / 3.0 * 4 / 3) << 90.0;
        const QByteArray large = "DiscoverCard { width: 330; height: 460; posters: [\"\", \"\", \"\"]; titles: [\"一\", \"二\", \"三\"] }";
        QTest::newRow("section card 330x460: space above the posters")
            << large << "cardPosters" << QSizeF(302, (302 - 20) / 3.0 * 4 / 3) << 90.0;
        // Channel page: thumbnails of the banner strip.
        QTest::newRow("banner thumbnail") << QByteArray("CategoryPage { width: 1400; height: 864 }") << "miniBannerThumb"
                                          << QSizeF(94, 130) << -1.0;
        QTest::newRow("banner thumbnail picture") << QByteArray("CategoryPage { width: 1400; height: 864 }")
                                                  << "miniBannerThumb/miniBannerPicture" << QSizeF(94, 130) << 0.0;
        QTest::newRow("app bar") << QByteArray("IAppBar { width: 600; title: \"求片\" }") << "" << QSizeF(600, 56) << 0.0;
    }
    void sizes() {
        QFETCH(QByteArray, qml);
        QFETCH(QString, item);
        QFETCH(QSizeF, size);
        QFETCH(qreal, y);
        m_pid = 1;
        test::ShownPage built(test::QmlSnippet{qml}, {1400, 864});
        QVERIFY(built.item);
        QVERIFY(QTest::qWaitForWindowExposed(&built.window));
        if (qml.startsWith("CategoryPage")) test::await(CategoryController::to().fetchCategoryList());
        QQuickItem* found = nullptr;
        QTRY_VERIFY2((found = item.isEmpty() ? built.item.get() : built.find(item)), qPrintable(item));
        QCOMPARE(QSizeF(found->width(), found->height()), size);
        if (y >= 0) QCOMPARE(found->y(), y);
        for (const QQmlError& e : built.warnings) qWarning().noquote() << e.toString();
        QVERIFY(built.warnings.isEmpty());
    }

    // Item -> text size (pixels), weight and colour where the rule gives one.
    void textSizes_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("colour");

        QTest::newRow("app bar title") << QByteArray("IAppBar { width: 600; title: \"求片\" }") << "appBarTitle" << 20
                                       << int(QFont::Medium) << "#ff000000";
        QTest::newRow("compact empty state") << QByteArray("EmptyWidget { width: 600; height: 400; compact: true }")
                                             << "emptyText" << 14 << -1 << "";
        QTest::newRow("empty state") << QByteArray("EmptyWidget { width: 600; height: 400; text: \"暂无\" }") << "emptyText"
                                     << 22 << -1 << "";
        QTest::newRow("empty board") << QByteArray("DiscoverPage { width: 1400; height: 864 }") << "discoverEmpty/emptyText"
                                     << 14 << -1 << "";
        QTest::newRow("empty channel") << QByteArray("CategoryPage { width: 1400; height: 864 }") << "categoryEmpty/emptyText"
                                       << 14 << -1 << "";
        QTest::newRow("ranking card title") << QByteArray("DiscoverCard { width: 240; height: 336; rankStyle: true; name: \"热播榜\" }")
                                            << "rankCardTitle" << 18 << -1 << "";
        QTest::newRow("ranking card title, lifted copy")
            << QByteArray("DiscoverCard { width: 240; height: 336; rankStyle: true; overlay: true; name: \"热播榜\" }")
            << "rankCardTitle" << 18 << -1 << "";
    }
    void textSizes() {
        QFETCH(QByteArray, qml);
        QFETCH(QString, item);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(QString, colour);
        m_pid = 2; // a channel with nothing in it
        test::ShownPage built(test::QmlSnippet{qml}, {1400, 864});
        QVERIFY(built.item);
        QVERIFY(QTest::qWaitForWindowExposed(&built.window));
        if (qml.startsWith("CategoryPage")) test::await(CategoryController::to().fetchCategoryList());
        QQuickItem* text = nullptr;
        QTRY_VERIFY2((text = built.find(item)) && test::shown(text), qPrintable(item));
        const QFont font = text->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), pixelSize);
        if (weight >= 0) QCOMPARE(font.weight(), QFont::Weight(weight));
        if (!colour.isEmpty()) QCOMPARE(text->property("color").value<QColor>().name(QColor::HexArgb), colour);
        QVERIFY(built.warnings.isEmpty());
    }

    // The enabled submit button runs its gradient corner to corner, not across.
    void submitButtonGradientIsDiagonal() {
        test::ShownPage built(test::QmlSnippet{"SubmitButton { width: 320; height: 48; text: \"提交\" }"}, {320, 48});
        QVERIFY(built.item);
        QObject* fill = built.item->findChild<QObject*>(QStringLiteral("submitGradientFill"));
        QVERIFY(fill);
        QCOMPARE(fill->property("x1").toReal(), 0.0);
        QCOMPARE(fill->property("y1").toReal(), 0.0);
        QCOMPARE(fill->property("x2").toReal(), 320.0);
        QCOMPARE(fill->property("y2").toReal(), 48.0);
        QVERIFY(test::shown(built.find(QStringLiteral("submitGradient"))));
        built.item->setEnabled(false);
        QVERIFY(!test::shown(built.find(QStringLiteral("submitGradient")))); // flat when disabled
    }

    // A row bold under the pointer when asked (the side bar's short-drama row), plain otherwise.
    void hoverTextTurnsBoldWhenAsked_data() {
        QTest::addColumn<bool>("boldOnHover");
        QTest::newRow("short-drama row") << true;
        QTest::newRow("channel row") << false;
    }
    void hoverTextTurnsBoldWhenAsked() {
        QFETCH(bool, boldOnHover);
        test::ShownPage built(test::QmlSnippet{QByteArray("HoverText { width: 160; height: 44; text: \"短剧\"; boldOnHover: ") +
                                   (boldOnHover ? "true" : "false") + " }"},
                        {300, 100});
        QVERIFY(built.item);
        QVERIFY(QTest::qWaitForWindowExposed(&built.window));
        QQuickItem* label = built.find(QStringLiteral("hoverTextLabel"));
        QVERIFY(label);
        QTest::mouseMove(&built.window, QPoint(10, 90)); // the pointer starts away from the row
        QTRY_VERIFY(!built.item->property("hovered").toBool());
        QCOMPARE(label->property("font").value<QFont>().bold(), false);
        QTest::mouseMove(&built.window, QPoint(80, 22));
        QTRY_VERIFY(built.item->property("hovered").toBool());
        QCOMPARE(label->property("font").value<QFont>().bold(), boldOnHover);
        QTest::mouseMove(&built.window, QPoint(250, 80));
        QTRY_VERIFY(!built.item->property("hovered").toBool());
        QCOMPARE(label->property("font").value<QFont>().bold(), false);
    }

    // The rounded picture leaves its corners to what lies behind it and fills the rest, on the
    // software renderer too (no shader, no mask colour).
    void roundedPictureShowsTheBackgroundAtItsCorners() {
        const QByteArray qml = R"(Rectangle {
    width: 140; height: 180
    color: "#ff0000"
    RoundedImage { objectName: "picture"; x: 20; y: 20; width: 94; height: 130; radius: 8; source: "qrc:/assets/images/img_default_rank_cover.jpg" }
})";
        test::ShownPage built(test::QmlSnippet{qml}, {140, 180});
        QVERIFY(built.item);
        QVERIFY(QTest::qWaitForWindowExposed(&built.window));
        QTRY_COMPARE(built.find(QStringLiteral("picture"))->property("status").toInt(), 1); // Image.Ready
        const qreal dpr = built.window.devicePixelRatio();
        const QColor red(255, 0, 0);
        // The bands load from the image cache once the picture is in.
        QImage shot;
        QTRY_VERIFY((shot = built.window.grabWindow(), !shot.isNull() && pixel(shot, QPointF(67, 85), dpr) != red));
        // Corner pixels: the red ground; just inside each corner's arc and the middle: the picture.
        for (QPointF corner : {QPointF(20.5, 20.5), QPointF(113.5, 20.5), QPointF(20.5, 149.5), QPointF(113.5, 149.5)})
            QCOMPARE(pixel(shot, corner, dpr), red);
        for (QPointF inside : {QPointF(67, 85), QPointF(24, 85), QPointF(67, 21.5), QPointF(30, 22.5)})
            QVERIFY2(pixel(shot, inside, dpr) != red, qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    }
};

int main(int argc, char** argv) {
    velmoro::test::isolateHome();
    // The renderer of machines without a hardware OpenGL: what it draws is what is checked.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestGeometry tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    velmoro::Registry::clear();
    return rc;
}
#include "tst_geometry.moc"
