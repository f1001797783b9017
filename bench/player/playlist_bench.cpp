// A 2000-episode play list: from the answer's bytes to the episode grid on screen. Each run
// decodes the answer, loads it into the page controller (tile width measured over every name)
// and lays out the grid until the next frame is presented. Also: one grid relayout on a width
// change (the window being resized).
// Usage: bench_player_playlist [runs] ; run under Xvfb or a real display.
#include "common/apis/api_result.h"
#include "common/utils/registry.h"
#include "pages/video_player/video_player_controller.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>

using namespace velmoro;

namespace {
QByteArray answerBytes(int episodes) {
    QJsonArray urls;
    for (int i = 1; i <= episodes; ++i)
        urls << QJsonObject{{"name", QStringLiteral("第%1集").arg(i)}, {"vurl_id", 1000 + i}, {"sort", i},
                            {"resolution", "1080P"}, {"url", ""}};
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"},
                                     {"data", QJsonObject{{"page", "1"}, {"pageSize", "2000"}, {"urls", urls}}}})
        .toJson(QJsonDocument::Compact);
}

QCoro::Task<ApiResult> decoded(QByteArray bytes) {
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    ApiResult r;
    r.code = o.value("code").toInt();
    r.data = o.value("data");
    co_return r;
}

QCoro::Task<ApiResult> failed() { co_return ApiResult::failure(QStringLiteral("none")); }

void report(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  (n=%lld)\n", what, ms.at(ms.size() / 2), ms.last(),
                static_cast<long long>(ms.size()));
}

void waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QObject::disconnect(c);
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QByteArray bytes = answerBytes(2000);
    std::printf("answer: %lld bytes, 2000 episodes\n", static_cast<long long>(bytes.size()));

    auto& c = Registry::put(std::make_unique<VideoPlayerController>(VideoPlayerController::PlayerFactory()));
    PlayerCoreController::Environment env;
    env.toast = [](const QString&) {};
    env.pushEvent = [](const QString&, const QJsonObject&) {};
    env.remoteHistory = []() -> QCoro::Task<QList<History>> { co_return QList<History>(); };
    env.pipMode = [] { return false; };
    c.setEnvironment(env);
    VideoPlayerController::Requests r;
    r.vodInfo = [](QString) { return failed(); };
    r.comments = [](QString) { return failed(); };
    r.playList = [&bytes](QString) { return decoded(bytes); };
    r.detail = [](QString, qint64) { return failed(); };
    r.resources = [](qint64) { return failed(); };
    c.setRequests(r);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The grid in a scroller as on the page: it builds the rows in view.
    component.setData("import QtQuick\nimport Velmoro\n"
                      "Flickable { id: f; width: 900; height: 800; contentHeight: g.implicitHeight\n"
                      "  VideoEpisodeGrid { id: g; objectName: \"grid\"; width: f.width;"
                      " controller: VideoPlayerController; viewport: f } }\n",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* scroller = qobject_cast<QQuickItem*>(object.get());
    auto* grid = scroller->findChild<QQuickItem*>(QStringLiteral("grid"));
    QQuickWindow window;
    window.resize(940, 800);
    scroller->setParentItem(window.contentItem());
    window.show();
    waitForFrame(window);

    QList<double> decode, load, total, relayout;
    for (int i = 0; i < runs; ++i) {
        // The reset empties the grid, so every run lays all 2000 tiles out again.
        QCoro::waitFor(c.reset());
        waitForFrame(window);

        QElapsedTimer t;
        t.start();
        const VideoPlayList list = VideoPlayList::fromJson(QJsonDocument::fromJson(bytes).object().value("data").toObject());
        QStringList names;
        for (const auto& e : list.urls) names << e.name.value_or(QString());
        const int width = VideoPlayerController::tileWidthFor(names);
        decode << t.nsecsElapsed() / 1e6;
        Q_UNUSED(width);

        t.restart();
        QCoro::waitFor(c.init(QVariantMap{{"id", QStringLiteral("v%1").arg(i)}}));
        load << t.nsecsElapsed() / 1e6;
        waitForFrame(window);
        total << t.nsecsElapsed() / 1e6;
        if (grid->implicitHeight() < 1000) {
            std::fprintf(stderr, "grid not laid out (height %f)\n", grid->implicitHeight());
            return 1;
        }

        t.restart();
        scroller->setWidth(i % 2 ? 900 : 700);
        waitForFrame(window);
        relayout << t.nsecsElapsed() / 1e6;
    }
    report("decode + tile width (2000 names)", decode);
    report("controller init (decode, episode, measure)", load);
    report("init to grid on screen (next frame)", total);
    report("grid relayout on a width change", relayout);

    // Scrolling through the whole list: one frame per step of 200 px.
    QList<double> scroll;
    const qreal bottom = grid->implicitHeight() - scroller->height();
    for (qreal y = 0; y <= bottom; y += 200) {
        QElapsedTimer t;
        t.start();
        scroller->setProperty("contentY", y);
        waitForFrame(window);
        scroll << t.nsecsElapsed() / 1e6;
    }
    report("scroll step of 200 px to the next frame", scroll);

    // For scale: a frame with nothing changed on this display.
    QList<double> idle;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        waitForFrame(window);
        idle << t.nsecsElapsed() / 1e6;
    }
    report("a frame with nothing changed (reference)", idle);
    object.reset(); // the view goes before the controller it binds to
    Registry::clear();
    return 0;
}
