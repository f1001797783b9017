// The one-game page with a real web view, in a process started as the client starts on a machine
// without a hardware OpenGL (software renderer, no shared OpenGL context made at start): the web
// engine enters the process only when the page shows an address, the view is given that
// address, and the engine finds the shared context it needs (without it, it crashed the client).
#include "common/models/web_code.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/one_game/one_game_controller.h"
#include "platform/rendering.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QFile>
#include <QOpenGLContext>
#include <QScopeGuard>

using namespace velmoro;

namespace {
bool webEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}
} // namespace

class TestOneGameWeb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // the tests run as root
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }
    void cleanupTestCase() { Registry::clear(); }
    void cleanup() { Registry::remove<OneGameController>(); }

    void webEngineComesWithTheFirstAddress() {
        OneGameController& c = Registry::put(std::make_unique<OneGameController>(nullptr));
        test::ShownPage page("OneGamePage", QSize(900, 600));
        QVERIFY(page.item);
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QTest::qWait(50);
        QVERIFY(!webEngineLoaded());
        QVERIFY(!QOpenGLContext::globalShareContext());

        QJsonObject rule;
        rule.insert(QStringLiteral("domain"), QStringLiteral("http://127.0.0.1:9/game"));
        c.init(WebCode::fromJson(rule));
        QQuickItem* loader = test::named(page.item.get(), "oneGameWebLoader");
        QTRY_COMPARE(loader->property("status").toInt(), 1); // Loader.Ready
        QVERIFY(webEngineLoaded());
        QQuickItem* view = test::named(page.item.get(), "oneGameWebView");
        QVERIFY(view);
        QCOMPARE(view->property("url").toUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/game")));
        QVERIFY(test::shown(view));
    }

    // Another section shown: the game is muted and frozen, the same view keeps its page; back
    // on its section it runs and sounds again.
    void hiddenGameIsMutedAndFrozen() {
        OneGameController& c = Registry::put(std::make_unique<OneGameController>(nullptr));
        test::ShownPage page("OneGamePage", QSize(900, 600));
        QVERIFY(page.item);
        auto warnings = qScopeGuard([&page] { page.clean(); }); // shown also when a check fails
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QJsonObject rule;
        rule.insert(QStringLiteral("domain"), QStringLiteral("http://127.0.0.1:9/game"));
        c.init(WebCode::fromJson(rule));
        QTRY_VERIFY(test::named(page.item.get(), "oneGameWebView"));
        QQuickItem* view = test::named(page.item.get(), "oneGameWebView");
        QCOMPARE(view->property("audioMuted").toBool(), false);
        QCOMPARE(view->property("lifecycleState").toInt(), 0); // Active

        page.item->setVisible(false); // as the root stack hides a section
        QTRY_COMPARE(view->property("audioMuted").toBool(), true);
        QTRY_COMPARE(view->property("lifecycleState").toInt(), 1); // Frozen, not Discarded

        page.item->setVisible(true);
        QTRY_COMPARE(view->property("lifecycleState").toInt(), 0);
        QCOMPARE(view->property("audioMuted").toBool(), false);
        QCOMPARE(test::named(page.item.get(), "oneGameWebView"), view);
        QCOMPARE(view->property("url").toUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/game")));
        QVERIFY(page.clean());
    }
};

int main(int argc, char** argv) {
    test::isolateHome();
    qputenv("VELMORO_RENDERING", "software");
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    Rendering::choose();
    TestOneGameWeb tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    Registry::clear();
    return rc;
}
#include "tst_one_game_web.moc"
