// Shared widgets: the image disk cache behind every poster, the side scrollbar's thumb and the
// alert dialogs' answers.
#include "apis/https_test_server.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/widgets/alert_utils.h"
#include "common/widgets/global_loading.h"
#include "common/widgets/loading.h"
#include "common/widgets/scrollbar_math.h"
#include "platform/image_cache.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace velmoro;

namespace {
QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int filesUnder(const QString& directory) {
    int n = 0;
    for (QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

// The file of `url`'s entry under a disk cache folder.
QString entryFileOf(const QString& directory, const QUrl& url) {
    QNetworkDiskCache reader;
    reader.setCacheDirectory(directory);
    for (QDirIterator it(directory, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (reader.fileMetaData(file).url() == url) return file;
    }
    return {};
}

struct Fetched {
    QByteArray body;
    bool fromCache = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Fetched fetch(QNetworkAccessManager& manager, const QUrl& url) {
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished()) finished.wait(10000);
    return {reply->readAll(), reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(),
            reply->error()};
}
} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
    test::TestAuthority m_authority;
    std::unique_ptr<test::HttpsTestServer> m_server;
    QByteArray m_png = pngOf(QSize(40, 60), Qt::red);

    QUrl imageUrl(const QString& name) const {
        return QUrl(QStringLiteral("https://%1/img/%2.png").arg(m_server->host(), name));
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        // What Tls::installExtraAuthorities does with the deployment's CA file.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(m_authority.ca());
        QSslConfiguration::setDefaultConfiguration(config);
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        m_server->setHandler([this](const test::HttpRequest&) {
            return test::HttpResponse{200, "OK", m_png, false};
        });
        // The controls' texts go through the translation table.
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }

    void cleanupTestCase() { Registry::clear(); }

    void init() { m_server->clearRequests(); }

    // Two managers of the factory, as QML makes them for its threads: the second finds the
    // picture the first stored, on disk under the cache location, and asks the server nothing.
    void secondLoadComesFromDisk() {
        ImageCacheFactory factory;
        QCOMPARE(factory.directory(),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
        QVERIFY(factory.directory().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"))));
        const QUrl url = imageUrl(QStringLiteral("poster-a"));

        std::unique_ptr<QNetworkAccessManager> first(factory.create(nullptr));
        const Fetched a = fetch(*first, url);
        QCOMPARE(a.error, QNetworkReply::NoError); // the local CA is trusted through the defaults
        QCOMPARE(a.body, m_png);
        QVERIFY(!a.fromCache);
        QCOMPARE(m_server->requests().size(), 1);
        first.reset();
        QVERIFY(filesUnder(factory.directory()) > 0);

        std::unique_ptr<QNetworkAccessManager> second(factory.create(nullptr));
        const Fetched b = fetch(*second, url);
        QCOMPARE(b.error, QNetworkReply::NoError);
        QCOMPARE(b.body, m_png);
        QVERIFY(b.fromCache);
        QCOMPARE(m_server->requests().size(), 1);

        // Another picture still goes to the server.
        QCOMPARE(fetch(*second, imageUrl(QStringLiteral("poster-b"))).body, m_png);
        QCOMPARE(m_server->requests().size(), 2);
    }

    // Through QML as the client uses it: a poster shown by one engine and then by a fresh one
    // (a later run) is fetched once. cache: false keeps QML's in-memory pixmap cache out of it.
    void qmlImagesGoThroughTheDiskCache() {
        const QUrl url = imageUrl(QStringLiteral("poster-qml"));
        for (int run = 0; run < 2; ++run) {
            QQmlEngine engine;
            ImageCacheFactory::install(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nImage { cache: false; asynchronous: true }\n", QUrl());
            std::unique_ptr<QObject> image(component.create());
            QVERIFY2(image, qPrintable(component.errorString()));
            image->setProperty("source", url);
            QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
            QCOMPARE(image->property("sourceSize").toSize(), QSize(40, 60));
        }
        QCOMPARE(m_server->requests().size(), 1);
    }

    // A page of posters as the client lays it out: the same few pictures in many boxes, some at
    // once from disk, and boxes resized while their pictures load (Qt 6.4 leaves an image whose
    // decode size changes mid-load waiting forever). Every one ends shown.
    void manyBoxesOfTheSamePicturesAllLoad() {
        for (int run = 0; run < 3; ++run) {
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            ImageCacheFactory::install(engine);
            QQmlComponent component(&engine);
            component.setData(QByteArray("import QtQuick\nimport Velmoro\n"
                                         "Item { property string base; property real grow: 0\n"
                                         "  Repeater { model: 40; NetImageCached {\n"
                                         "    width: 40 + (index % 5) * 8 + grow; height: width * 4 / 3\n"
                                         "    url: base + (index % 4) + '.png' } } }\n"),
                              QUrl());
            std::unique_ptr<QObject> page(component.create());
            QVERIFY2(page, qPrintable(component.errorString()));
            page->setProperty("base", imageUrl(QStringLiteral("shelf-%1-").arg(run % 2)).toString().chopped(4));
            QTest::qWait(5);
            page->setProperty("grow", 6); // the layout settles while the first answers are on their way
            QList<QQuickItem*> images;
            for (QQuickItem* box : qobject_cast<QQuickItem*>(page.get())->childItems())
                if (!box->childItems().isEmpty()) images << box->childItems().first();
            QCOMPARE(images.size(), 40);
            const auto states = [&] {
                QStringList out;
                for (QQuickItem* i : images) out << QString::number(i->property("status").toInt());
                return out.join(u' ');
            };
            QTRY_VERIFY2_WITH_TIMEOUT(!states().contains(u'0') && !states().contains(u'2') && !states().contains(u'3'),
                                      qPrintable(QStringLiteral("run %1: ").arg(run) + states()), 10000);
            QCOMPARE(images.first()->property("sourceSize").toSize(), QSize(46, 61)); // decoded at the final size
        }
    }

    // An entry damaged on disk (cut short by a kill or a power cut, garbled) is never shown: the
    // poster is fetched again, shown whole and stored whole.
    void tornEntryIsFetchedAgain_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("cut into the header") << "half";
        QTest::newRow("emptied") << "empty";
        QTest::newRow("one byte garbled") << "garble";
    }
    void tornEntryIsFetchedAgain() {
        QFETCH(QString, damage);
        const QUrl url = imageUrl(QStringLiteral("poster-torn-") + damage);
        ImageCacheFactory factory;
        {
            std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
            QCOMPARE(fetch(*manager, url).body, m_png);
        }
        const QString file = entryFileOf(factory.directory(), url);
        QVERIFY(!file.isEmpty());
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadWrite));
        const qint64 size = entry.size();
        if (damage == QLatin1String("cut")) QVERIFY(entry.resize(size - 40));
        else if (damage == QLatin1String("half")) QVERIFY(entry.resize(size / 4));
        else if (damage == QLatin1String("empty")) QVERIFY(entry.resize(0));
        else {
            QVERIFY(entry.seek(size - 30));
            const char byte = entry.peek(1).at(0);
            entry.write(QByteArray(1, char(byte ^ 0x5a)));
        }
        entry.close();

        // Through QML as the client shows it: a whole picture, asked of the server again.
        QQmlEngine engine;
        ImageCacheFactory::install(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { cache: false; asynchronous: true }\n", QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setProperty("source", url);
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(image->property("sourceSize").toSize(), QSize(40, 60));
        QCOMPARE(m_server->requests().size(), 2);

        // Stored whole again: the next load is the whole picture, from disk.
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        const Fetched again = fetch(*manager, url);
        QCOMPARE(again.body, m_png);
        QVERIFY(again.fromCache);
        QCOMPARE(m_server->requests().size(), 2);
    }

    // A failed answer is not what a poster is shown from afterwards.
    void failedAnswerIsAskedForAgain_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        QTest::newRow("503") << 503;
    }
    void failedAnswerIsAskedForAgain() {
        QFETCH(int, status);
        ImageCacheFactory factory;
        const QUrl url = imageUrl(QStringLiteral("poster-flaky-%1").arg(status));
        bool fail = true;
        m_server->setHandler([&](const test::HttpRequest&) {
            return fail ? test::HttpResponse{status, "Failed", "oops", false} : test::HttpResponse{200, "OK", m_png, false};
        });
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        QVERIFY(fetch(*manager, url).error != QNetworkReply::NoError);
        fail = false;
        const Fetched second = fetch(*manager, url);
        QCOMPARE(second.body, m_png);
        QVERIFY(!second.fromCache);
        const Fetched third = fetch(*manager, url);
        QCOMPARE(third.body, m_png);
        QVERIFY(third.fromCache);
        QCOMPARE(m_server->requests().size(), 2);
        m_server->setHandler([this](const test::HttpRequest&) { return test::HttpResponse{200, "OK", m_png, false}; });
    }

    void untrustedServerIsRefused() {
        test::HttpsTestServer stranger(m_authority.stranger());
        QTemporaryDir folder;
        ImageCacheFactory factory(folder.path());
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        const Fetched f = fetch(*manager, QUrl(QStringLiteral("https://%1/x.png").arg(stranger.host())));
        QVERIFY(f.error != QNetworkReply::NoError);
        QVERIFY(f.body.isEmpty());
    }

    void thumbStaysOnTheTrack_data() {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<double>("thumb");
        QTest::newRow("half the content shown") << 400.0 << 400.0 << 200.0;
        QTest::newRow("long content: minimum") << 400.0 << 100000.0 << 32.0;
        QTest::newRow("content shorter than the view") << 400.0 << 0.0 << 400.0;
        QTest::newRow("negative extent") << 400.0 << -20.0 << 400.0;
        QTest::newRow("view shorter than the minimum") << 20.0 << 5000.0 << 20.0;
        QTest::newRow("not measured yet") << 0.0 << 500.0 << 40.0;
    }
    void thumbStaysOnTheTrack() {
        QFETCH(double, viewport);
        QFETCH(double, maxExtent);
        QFETCH(double, thumb);
        const double height = ScrollbarMath::thumbHeight(viewport, maxExtent);
        QCOMPARE(height, thumb);
        if (viewport <= 0) return;
        // Offsets beyond both ends (overscroll) keep the thumb inside the track.
        for (double offset : {-300.0, 0.0, maxExtent / 3, maxExtent, maxExtent + 500}) {
            const double top = ScrollbarMath::thumbTop(offset, maxExtent, viewport, height);
            QVERIFY2(top >= 0 && top + height <= viewport,
                     qPrintable(QStringLiteral("offset %1 top %2").arg(offset).arg(top)));
        }
        if (maxExtent > 0 && viewport > height) {
            QCOMPARE(ScrollbarMath::thumbTop(0, maxExtent, viewport, height), 0.0);
            QCOMPARE(ScrollbarMath::thumbTop(maxExtent, maxExtent, viewport, height), viewport - height);
        }
    }

    void draggingTheThumb_data() {
        QTest::addColumn<double>("pointerDelta");
        QTest::addColumn<QVariant>("offset");
        // viewport 400, extent 1200: thumb 100, free track 300, thumb starts at top 150.
        QTest::newRow("down to the end") << 150.0 << QVariant(1200.0);
        QTest::newRow("up to the start") << -150.0 << QVariant(0.0);
        QTest::newRow("a little") << 30.0 << QVariant(720.0);
        QTest::newRow("past the end") << 151.0 << QVariant();
        QTest::newRow("past the start") << -151.0 << QVariant();
    }
    void draggingTheThumb() {
        QFETCH(double, pointerDelta);
        QFETCH(QVariant, offset);
        const double height = ScrollbarMath::thumbHeight(400, 1200);
        QCOMPARE(height, 100.0);
        const QVariant got = ScrollbarMath::dragOffset(150, 500, 500 + pointerDelta, 400, height, 1200);
        QCOMPARE(got.isValid(), offset.isValid());
        if (offset.isValid()) QCOMPARE(got.toDouble(), offset.toDouble());
    }

    void noDragWithoutAFreeTrack() {
        QVERIFY(!ScrollbarMath::dragOffset(0, 100, 105, 400, 400, 0).isValid());
    }

    // The information block's texts: up to three whole lines show, a longer one scrolls inside a
    // three-line box, and laying it out in a column never loops.
    void scrollableTextShowsThreeWholeLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one line") << QStringLiteral("简介：短") << 1 << false;
        QTest::newRow("three lines") << QStringLiteral("一\n二\n三") << 3 << false;
        QTest::newRow("ten lines") << QStringLiteral("行\n").repeated(9) + QStringLiteral("末") << 3 << true;
    }
    void scrollableTextShowsThreeWholeLines() {
        QFETCH(QString, text);
        QFETCH(int, shown);
        QFETCH(bool, scrolls);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Bb]inding loop")));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Layouts\nimport Velmoro\n"
                          "ColumnLayout { width: 300; property alias box: box\n"
                          "  ScrollableText { id: box; Layout.fillWidth: true; pixelSize: 16 } }\n",
                          QUrl());
        std::unique_ptr<QObject> column(component.create());
        QVERIFY2(column, qPrintable(component.errorString()));
        auto* box = column->property("box").value<QQuickItem*>();
        QQuickItem* label = nullptr;
        for (QQuickItem* item : box->findChildren<QQuickItem*>())
            if (item->property("lineCount").isValid() && item->isVisible() && item->parentItem() != box) label = item;
        QVERIFY(label);
        box->setProperty("text", QStringLiteral("一"));
        const double oneLine = label->implicitHeight();
        box->setProperty("text", text);
        QTRY_COMPARE(box->property("overflows").toBool(), scrolls);
        const int lines = label->property("lineCount").toInt();
        // The step from one line to the next as the label lays them out.
        const double step = lines > 1 ? (label->implicitHeight() - oneLine) / (lines - 1) : oneLine;
        // No window lays the column out here: the box's own height is what the column gives it.
        const double height = box->implicitHeight();
        const QByteArray seen = QStringLiteral("box %1 px, %2 lines %3 px apart, all %4 px")
                                    .arg(height).arg(lines).arg(step).arg(label->implicitHeight()).toUtf8();
        if (scrolls) {
            QVERIFY2(height >= shown * step - 0.5 && height < (shown + 0.5) * step, seen.constData());
        } else {
            QCOMPARE(lines, shown);
            QVERIFY2(height >= label->implicitHeight() - 0.5, seen.constData()); // nothing cut off
        }
    }

    void confirmAnswers_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("left button") << 0 << false;
        QTest::newRow("right button") << 1 << true;
        QTest::newRow("replaced by another dialog") << 2 << false;
    }
    void confirmAnswers() {
        QFETCH(int, how);
        QFETCH(bool, expected);
        AlertUtils& alerts = AlertUtils::instance();
        std::optional<bool> answer;
        // Named, so that the captures outlive the suspended coroutine.
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await AlertUtils::show(QStringLiteral("取消"), QStringLiteral("确定"),
                                               QStringLiteral("确定要退出吗？"));
        };
        QCoro::Task<> waiting = ask();
        QVERIFY(alerts.confirmVisible());
        QCOMPARE(alerts.cancelText(), QStringLiteral("取消"));
        QCOMPARE(alerts.confirmText(), QStringLiteral("确定"));
        QCOMPARE(alerts.message(), QStringLiteral("确定要退出吗？"));
        QVERIFY(!answer);
        std::optional<bool> second;
        if (how == 2) {
            auto askAgain = [&]() -> QCoro::Task<> {
                second = co_await AlertUtils::show(QString(), QString(), QStringLiteral("另一个"));
            };
            QCoro::Task<> next = askAgain();
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, expected);
            QVERIFY(alerts.confirmVisible()); // the new one stays open
            alerts.answer(true);
            QTRY_COMPARE(second, std::optional<bool>(true));
            test::await(std::move(next));
        } else {
            alerts.answer(how == 1);
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, expected);
        }
        test::await(std::move(waiting));
        QVERIFY(!alerts.confirmVisible());
        // A stray second click after closing changes nothing.
        QSignalSpy answered(&alerts, &AlertUtils::answered);
        alerts.answer(true);
        QCOMPARE(answered.size(), 0);
    }

    // A click on a control over other clickable content reaches the control alone: the ad
    // dialog's "关闭" over a board card opened the card's ranking as well.
    void clickStaysOnTheControl_data() {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("target");
        QTest::newRow("icon button") << QByteArray("IconButton { icon: \"close\"; onClicked: hits++ }") << "control";
        QTest::newRow("ad close chip") << QByteArray("AdToolbar { showClose: true; onDismiss: hits++ }") << "adCloseButton";
        QTest::newRow("pill tab") << QByteArray("PillTab { tabs: [\"a\", \"b\"]; onTabTapped: hits++ }") << "control";
        QTest::newRow("tool bar shortcut") << QByteArray("HoverSvgIconLabelAnimation { icon: \"history\"; label: \"x\"; onClicked: hits++ }") << "control";
        QTest::newRow("hover text") << QByteArray("HoverText { width: 120; height: 40; text: \"x\"; onClicked: hits++ }") << "control";
        QTest::newRow("submit button") << QByteArray("SubmitButton { width: 120; text: \"ok\"; onClicked: hits++ }") << "control";
    }

    void clickStaysOnTheControl() {
        QFETCH(QByteArray, control);
        QFETCH(QString, target);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // Beneath the control, content that takes clicks both ways the pages do.
        const QByteArray qml = "import QtQuick\nimport Velmoro\nItem {\n"
                               "    width: 400; height: 200\n"
                               "    property int hits: 0\n"
                               "    property int beneath: 0\n"
                               "    MouseArea { anchors.fill: parent; onClicked: beneath++ }\n"
                               "    Item { anchors.fill: parent; TapHandler { onTapped: beneath++ } }\n" +
                               control.replace("{ ", "{ objectName: \"control\"; x: 20; y: 20; ") + "\n}\n";
        component.setData(qml, QUrl(QStringLiteral("qrc:/click_through_test.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(400, 200);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* item = root->findChild<QQuickItem*>(target);
        QVERIFY(item);
        QTRY_VERIFY(item->width() > 0 && item->height() > 0);
        // Pill tabs: the first tab.
        const QPointF local = target == "control" && control.startsWith("PillTab") ? QPointF(10, 10)
                                                                                   : QPointF(item->width() / 2, item->height() / 2);
        const QPoint at = item->mapToScene(local).toPoint();

        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(root->property("hits").toInt(), 1);
        // A press held a while still clicks.
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(1000);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(root->property("hits").toInt(), 2);
        QTest::qWait(50);
        QCOMPARE(root->property("beneath").toInt(), 0);
    }

    void customAlertOpensAndCloses() {
        AlertUtils& alerts = AlertUtils::instance();
        QVERIFY(!alerts.customVisible());
        AlertUtils::showCustom(QStringLiteral("图片太大"));
        QVERIFY(alerts.customVisible());
        QCOMPARE(alerts.customMessage(), QStringLiteral("图片太大"));
        QVERIFY(!alerts.confirmVisible()); // not the confirm dialog
        alerts.closeCustom();
        QVERIFY(!alerts.customVisible());
    }

    // The modal spinner stays while anyone still holds it: an older request ending first does
    // not uncover a newer one still on its way.
    void spinnerCountsItsHolders() {
        GlobalLoading& spinner = GlobalLoading::instance();
        QVERIFY(!spinner.isVisible());
        Loading::show(); // an older request
        Loading::show(); // a newer one
        Loading::dismiss();
        QVERIFY(spinner.isVisible());
        Loading::dismiss();
        QVERIFY(!spinner.isVisible());
        // A release without a hold leaves nothing owed for the next one.
        Loading::dismiss();
        Loading::show();
        QVERIFY(spinner.isVisible());
        Loading::dismiss();
        QVERIFY(!spinner.isVisible());
    }

    // A toast stands on its own: the spinner going does not take it away.
    void dismissingTheSpinnerKeepsTheToast_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("toast") << int(Loading::Toast);
        QTest::newRow("success") << int(Loading::Success);
        QTest::newRow("error") << int(Loading::Error);
    }
    void dismissingTheSpinnerKeepsTheToast() {
        QFETCH(int, kind);
        Loading::show();
        const QString text = QStringLiteral("已添加收藏");
        if (kind == Loading::Toast) Loading::toast(text);
        else if (kind == Loading::Success) Loading::success(text);
        else Loading::error(text);
        Loading::dismiss();
        QVERIFY(!GlobalLoading::instance().isVisible());
        QVERIFY(Loading::instance().isVisible());
        QCOMPARE(Loading::instance().text(), text);
        QTRY_VERIFY_WITH_TIMEOUT(!Loading::instance().isVisible(), Loading::kToastMs * 3);
    }

    // A refusal without a reason still tells the viewer that it failed; a plain toast without
    // text stays silent.
    void errorWithoutTextSaysItFailed() {
        Loading::error(QString());
        QVERIFY(Loading::instance().isVisible());
        QCOMPARE(Loading::instance().kind(), int(Loading::Error));
        QCOMPARE(Loading::instance().text(), QStringLiteral("操作失败，请稍后重试"));
        QTRY_VERIFY_WITH_TIMEOUT(!Loading::instance().isVisible(), Loading::kToastMs * 3);
        Loading::toast(QString());
        QVERIFY(!Loading::instance().isVisible());
        // In the other language as well.
        LocalizationService& languages = LocalizationService::to();
        test::await(languages.updateLocale(QStringLiteral("zh_TW")));
        auto back = qScopeGuard([&languages] { test::await(languages.updateLocale(QStringLiteral("zh_CN"))); });
        Loading::error(QString());
        QCOMPARE(Loading::instance().text(), QStringLiteral("操作失敗，請稍後重試"));
        QTRY_VERIFY_WITH_TIMEOUT(!Loading::instance().isVisible(), Loading::kToastMs * 3);
    }
};

VELMORO_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
