// Pieces drawn as shapes, rendered by Qt Quick's software renderer (the path this client takes on
// machines without a hardware OpenGL) at fractional and double scale factors: a layer there was
// cut off, leaving fragments of the medal digits on the discover board.
#include "support/test_support.h"

#include <QQmlComponent>
#include <climits>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
// The digit's painted pixels and the rows they span.
struct Ink {
    int total = 0;
    int top = INT_MAX;
    int bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

Ink inkOf(const QImage& shot, QRect box, QColor background) {
    Ink ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) < 60)
                continue;
            ++ink.total;
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}
} // namespace

class TestScaledRendering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void medalDigitsAreWhole() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(import QtQuick
import Velmoro
Rectangle {
    width: 120; height: 60
    color: "#101014"
    DiscoverPlaceNumber { objectName: "digit"; x: 20; y: 10; place: 1; pixelSize: 30 }
})",
                          QUrl(QStringLiteral("qrc:/scaled_rendering_test.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(item, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(120, 60);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        QCOMPARE(window.devicePixelRatio(), 1.5);

        auto* digit = item->findChild<QQuickItem*>(QStringLiteral("digit"));
        QVERIFY(digit);
        QImage shot;
        QTRY_VERIFY((shot = window.grabWindow(), !shot.isNull()));
        const qreal dpr = window.devicePixelRatio();
        const QRectF logical = digit->mapRectToScene(QRectF(0, 0, digit->width(), digit->height()));
        const QRect box(QPointF(logical.topLeft() * dpr).toPoint(), QPointF(logical.bottomRight() * dpr).toPoint());
        const Ink ink = inkOf(shot, box.intersected(shot.rect()), QColor("#101014"));
        // A whole "1" of 30 px stands about 21 px tall; the cut-off one kept only its foot.
        QVERIFY2(ink.height() >= 18 * dpr, qPrintable(QStringLiteral("ink over %1 rows").arg(ink.height())));
    }
};

int main(int argc, char** argv) {
    velmoro::test::isolateHome();
    qputenv("QT_SCALE_FACTOR", "1.5");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestScaledRendering tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    velmoro::Registry::clear();
    return rc;
}
#include "tst_scaled_rendering.moc"
