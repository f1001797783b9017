// The channel column built for real: every channel and sub-channel row reaches its delegate (a
// role the rows lack fails the delegate, which the engine reports as a warning), the selected
// row follows the selection and the flyout lists the sub-channels.
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace velmoro;

namespace {
using test::shown;
using test::named;
ApiResult ok(const char* json) {
    ApiResult r;
    r.code = 200;
    r.data = QJsonDocument::fromJson(json).array();
    return r;
}

// The names of the rows called `prefix`0, 1, ... and which of them look chosen ("*").
QStringList rows(QQuickItem* root, const QString& prefix) {
    QStringList out;
    for (int i = 0; QQuickItem* row = named(root, prefix + QString::number(i)); ++i)
        out << row->property("text").toString() + (row->property("selected").toBool() ? "*" : "");
    return out;
}
} // namespace

class TestSideBarPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
    }

    void cleanupTestCase() { Registry::clear(); }

    void rowsFollowTheListsAndTheSelection() {
        auto& bar = Registry::put(std::make_unique<SideBarController>(nullptr));
        bar.setRequests({
            .channels = []() -> QCoro::Task<ApiResult> {
                co_return ok(R"([{"pid":1,"name":"电影"},{"pid":2,"name":"电视剧"},{"pid":16,"name":"短剧"}])");
            },
            .microChannels = []() -> QCoro::Task<ApiResult> {
                co_return ok(R"([{"channel_name":"甜宠","related_types":{"micro_type":3}},)"
                             R"({"channel_name":"逆袭","related_types":{"micro_type":4}}])");
            },
            .pickWebCode = {},
        });

        QQmlEngine engine;
        QList<QQmlError> warnings;
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& w) { warnings << w; });
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\nSideBarPage { width: 160; height: 700 }\n",
                          QUrl(QStringLiteral("qrc:/side_bar_page_test.qml")));
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(600, 700); // room for the flyout beside the column
        page->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        test::await(bar.fetchChannels());
        QTRY_COMPARE(rows(page.get(), "sideBarChannel"), (QStringList{"电影", "电视剧", "短剧"}));
        // The short-drama row, once built, fetched the sub-channels.
        QTRY_COMPARE(bar.microChannels().size(), 2);

        bar.onSelectChannelAt(1);
        QTRY_COMPARE(rows(page.get(), "sideBarChannel"), (QStringList{"电影", "电视剧*", "短剧"}));

        bar.onSelectChannelAt(2); // opens the flyout
        QQuickItem* flyout = named(page.get(), "shortDramaFlyout");
        QTRY_VERIFY(shown(flyout));
        QCOMPARE(flyout->height(), 2 * named(page.get(), "microChannel0")->height() + 16);
        QCOMPARE(rows(page.get(), "microChannel"), (QStringList{"甜宠", "逆袭"}));

        bar.onSelectMicroChannelAt(1);
        QTRY_COMPARE(rows(page.get(), "microChannel"), (QStringList{"甜宠", "逆袭*"}));
        QCOMPARE(rows(page.get(), "sideBarChannel"), (QStringList{"电影", "电视剧", "短剧*"}));

        bar.onTokenChanged(QString()); // signed out: no rows
        QTRY_COMPARE(rows(page.get(), "sideBarChannel"), QStringList());
        QCOMPARE(rows(page.get(), "microChannel"), QStringList());

        QTest::qWait(50);
        page.reset();
        for (const QQmlError& e : warnings) qWarning().noquote() << e.toString();
        QVERIFY(warnings.isEmpty());
    }
};

VELMORO_TEST_MAIN(TestSideBarPage)
#include "tst_side_bar_page.moc"
