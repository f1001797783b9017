// The channel column built for real: every channel and sub-channel row reaches its delegate (a
// role the rows lack fails the delegate, which the engine reports as a warning), the selected
// row follows the selection and the flyout lists the sub-channels. Then driven with the mouse
// beside a content area whose tap opens a ranking, as a board card does.
#include "common/models/channel.h"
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
using test::centreOf;
using test::named;
using test::shown;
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

// The side bar over a content area; the flyout opens over the content as in the root page.
const char* kScene = "import QtQuick\nimport Velmoro\n"
                     "Item {\n"
                     "    width: 640; height: 600\n"
                     "    Rectangle {\n"
                     "        objectName: 'content'\n"
                     "        x: 160; width: 480; height: parent.height; color: 'black'\n"
                     "        TapHandler { onTapped: RootController.selectRank(7) }\n"
                     "    }\n"
                     "    SideBarPage { z: 1; width: 160; height: parent.height }\n"
                     "}\n";

// A fresh root controller and side bar with canned answers, shown in a window.
struct Scene {
    SideBarController* bar = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> page;
    QList<QQmlError> warnings;
    QPoint pointer{600, 580};

    explicit Scene(const char* qml) {
        Registry::remove<SideBarController>();
        Registry::remove<RootController>();
        Registry::put(std::make_unique<RootController>(nullptr)).onInit();
        bar = &Registry::put(std::make_unique<SideBarController>(nullptr));
        bar->setRequests({
            .channels = []() -> QCoro::Task<ApiResult> {
                co_return ok(R"([{"pid":1,"name":"电影"},{"pid":2,"name":"电视剧"},{"pid":16,"name":"短剧"},)"
                             R"({"pid":3,"name":"综艺"},{"pid":4,"name":"动漫"}])");
            },
            .microChannels = []() -> QCoro::Task<ApiResult> {
                co_return ok(R"([{"channel_name":"都市","related_types":{"micro_type":3}},)"
                             R"({"channel_name":"古装","related_types":{"micro_type":4}}])");
            },
            .pickWebCode = {},
        });
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) { warnings << w; });
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/side_bar_page_test.qml")));
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!page) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window.resize(int(page->width()), int(page->height()));
        page->setParentItem(window.contentItem());
        window.show();
    }
    ~Scene() {
        page.reset();
        Registry::remove<SideBarController>();
        Registry::remove<RootController>();
    }
    bool clean() {
        for (const QQmlError& e : warnings) qWarning().noquote() << e.toString();
        return warnings.isEmpty();
    }

    QQuickItem* item(const QString& name) const { return named(page.get(), name); }
    QPoint centre(const QString& name) const { return centreOf(item(name)); }
    // In and still: fully faded in and slid to its place.
    bool flyoutOpen() const {
        QQuickItem* flyout = item(QStringLiteral("shortDramaFlyout"));
        return shown(flyout) && flyout->opacity() == 1 && flyout->x() == 160;
    }
    bool flyoutGone() const { return !shown(item(QStringLiteral("shortDramaFlyout"))) && !bar->flyoutPresent(); }

    // The pointer travels in small steps, as a hand moves it.
    void glide(QPoint to) {
        const QPoint from = pointer;
        const int steps = std::max(1, (to - from).manhattanLength() / 8);
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(&window, from + (to - from) * i / steps, 4);
        pointer = to;
    }
};

const RootController& rootController() { return RootController::to(); }

// The sections of the history, oldest first.
QList<RootPageIndex> sections() {
    QList<RootPageIndex> out;
    for (const auto& entry : rootController().history()) out << entry.pageIndex;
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
    }

    void cleanupTestCase() { Registry::clear(); }

    void rowsFollowTheListsAndTheSelection() {
        Scene s("import QtQuick\nimport Velmoro\nItem { width: 600; height: 700\n"
                "    SideBarPage { width: 160; height: 700 } }\n");
        QVERIFY(s.page);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        SideBarController& bar = *s.bar;
        QQuickItem* page = s.page.get();

        test::await(bar.fetchChannels());
        QTRY_COMPARE(rows(page, "sideBarChannel"), (QStringList{"电影", "电视剧", "短剧", "综艺", "动漫"}));
        // The short-drama row, once built, fetched the sub-channels.
        QTRY_COMPARE(bar.microChannels().size(), 2);

        bar.onSelectChannelAt(1);
        QTRY_COMPARE(rows(page, "sideBarChannel"), (QStringList{"电影", "电视剧*", "短剧", "综艺", "动漫"}));

        bar.onSelectChannelAt(2); // opens the flyout
        QQuickItem* flyout = named(page, "shortDramaFlyout");
        QTRY_VERIFY(shown(flyout));
        QCOMPARE(flyout->height(), 2 * named(page, "microChannel0")->height() + 16);
        QCOMPARE(rows(page, "microChannel"), (QStringList{"都市", "古装"}));

        bar.onSelectMicroChannelAt(1);
        QTRY_COMPARE(rows(page, "microChannel"), (QStringList{"都市", "古装*"}));
        QCOMPARE(rows(page, "sideBarChannel"), (QStringList{"电影", "电视剧", "短剧*", "综艺", "动漫"}));

        bar.onTokenChanged(QString()); // signed out: no rows
        QTRY_COMPARE(rows(page, "sideBarChannel"), QStringList());
        QCOMPARE(rows(page, "microChannel"), QStringList());

        QTest::qWait(50);
        QVERIFY(s.clean());
    }

    // However the pointer gets to a sub-channel, its click shows that sub-channel's overview
    // and nothing else: not the short-drama channel's page, not what lies under the flyout.
    void subChannelClickShowsOnlyTheOverview_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("micro");
        QTest::newRow("hovered in, clicked") << "hover" << 0;
        QTest::newRow("pressed, held, released") << "hold" << 0;
        QTest::newRow("down over the rows, then in") << "below" << 1;
        QTest::newRow("short-drama row clicked first") << "row click" << 0;
        QTest::newRow("opened and closed three times first") << "again" << 0;
    }
    void subChannelClickShowsOnlyTheOverview() {
        QFETCH(QString, way);
        QFETCH(int, micro);
        Scene s(kScene);
        QVERIFY(s.page);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        test::await(s.bar->fetchChannels());
        QTRY_VERIFY(s.item("sideBarChannel4"));
        QTRY_COMPARE(s.bar->microChannels().size(), 2);
        QList<RootPageIndex> before{RootPageIndex::Discover};
        const QPoint entry = s.centre("sideBarChannel2");
        QTest::mouseMove(&s.window, s.pointer);

        // Onto the short-drama row: the flyout opens, and stays while the pointer moves into
        // it and rests there past the close delay.
        auto hoverIn = [&] {
            s.glide(entry);
            QTRY_VERIFY(s.flyoutOpen());
            const QPoint target = s.centre("microChannel" + QString::number(micro));
            s.glide({entry.x(), target.y()});
            s.glide(target);
            QTest::qWait(SideBarController::kFlyoutCloseDelayMs + 150);
            QVERIFY2(s.flyoutOpen(), "closed under the pointer");
        };
        if (way == "below") {
            // Past the rows under the short-drama row, then right into the flyout in time.
            s.glide(s.centre("sideBarChannel0"));
            s.glide(entry);
            QTRY_VERIFY(s.flyoutOpen());
            s.glide(s.centre("sideBarChannel4"));
            s.glide(s.centre("sideBarChannel3"));
            s.glide(s.centre("microChannel1"));
            QTest::qWait(SideBarController::kFlyoutCloseDelayMs + 150);
            QVERIFY2(s.flyoutOpen(), "closed under the pointer");
        } else if (way == "row click") {
            s.glide(entry);
            QTest::mouseClick(&s.window, Qt::LeftButton, Qt::NoModifier, entry);
            QTRY_COMPARE(rootController().pageIndex(), RootPageIndex::Category);
            before << RootPageIndex::Category;
            hoverIn();
        } else if (way == "again") {
            for (int round = 0; round < 3 && !QTest::currentTestFailed(); ++round) {
                hoverIn();
                // Straight back onto the row: still open; away over the content: closed and removed.
                s.glide({entry.x(), s.pointer.y()});
                QTest::qWait(SideBarController::kFlyoutCloseDelayMs + 150);
                QVERIFY2(s.flyoutOpen(), qPrintable(QStringLiteral("closed on the row, round %1").arg(round)));
                s.glide({entry.x(), 560});
                s.glide({400, 560});
                QTRY_VERIFY(s.flyoutGone());
            }
            hoverIn();
        } else {
            hoverIn();
        }
        if (QTest::currentTestFailed()) return;

        const QPoint target = s.centre("microChannel" + QString::number(micro));
        QCOMPARE(s.pointer, target);
        if (way == "hold") {
            QTest::mousePress(&s.window, Qt::LeftButton, Qt::NoModifier, target);
            QTest::qWait(1200); // past a long press
            QTest::mouseRelease(&s.window, Qt::LeftButton, Qt::NoModifier, target);
        } else {
            QTest::mouseClick(&s.window, Qt::LeftButton, Qt::NoModifier, target);
        }

        QTRY_COMPARE(rootController().pageIndex(), RootPageIndex::ShortVodOverview);
        QTRY_VERIFY(s.flyoutGone());
        QCOMPARE(sections(), before + QList<RootPageIndex>{RootPageIndex::ShortVodOverview});
        QCOMPARE(rootController().historyPosition(), before.size());
        const QVariant shown = rootController().history().constLast().args;
        QVERIFY(shown.canConvert<MicroChannel>());
        QCOMPARE(shown.value<MicroChannel>().type, micro + 3);
        QVERIFY(!s.bar->selectedChannel());
        QCOMPARE(s.bar->selectedMicroChannelIndex(), micro);
        QCOMPARE(rows(s.page.get(), "sideBarChannel"), (QStringList{"电影", "电视剧", "短剧*", "综艺", "动漫"}));
        QVERIFY(s.clean());
    }

    // The open flyout keeps every click on it, also between its rows; on its way out it takes
    // none: what the viewer sees under it gets it.
    void flyoutTakesClicksOnlyWhileIn() {
        Scene s(kScene);
        QVERIFY(s.page);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        test::await(s.bar->fetchChannels());
        QTRY_COMPARE(s.bar->microChannels().size(), 2);
        QTest::mouseMove(&s.window, s.pointer);
        s.glide(s.centre("sideBarChannel2"));
        QTRY_VERIFY(s.flyoutOpen());
        QQuickItem* flyout = s.item(QStringLiteral("shortDramaFlyout"));
        const QPoint padding = flyout->mapToScene(QPointF(flyout->width() / 2, 3)).toPoint();
        s.glide(padding);
        QTest::mouseClick(&s.window, Qt::LeftButton, Qt::NoModifier, padding);
        QTest::qWait(50);
        QCOMPARE(sections(), QList<RootPageIndex>{RootPageIndex::Discover});
        QVERIFY(s.flyoutOpen());

        const QPoint subChannel = s.centre("microChannel0");
        s.bar->hideExpandedOverlay();
        QVERIFY(s.bar->flyoutPresent()); // fading out for a while
        QTest::mouseClick(&s.window, Qt::LeftButton, Qt::NoModifier, subChannel);
        QTRY_COMPARE(rootController().pageIndex(), RootPageIndex::Rank);
        QVERIFY(!s.bar->selectedMicroChannel());
        QCOMPARE(sections(), (QList<RootPageIndex>{RootPageIndex::Discover, RootPageIndex::Rank}));
        QTRY_VERIFY(s.flyoutGone());
        QVERIFY(s.clean());
    }
};

VELMORO_TEST_MAIN(TestSideBarPage)
#include "tst_side_bar_page.moc"
