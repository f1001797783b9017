// From a click on a poster to the first video frame on screen, with the whole client against the
// local service: the real window and pages, HTTPS to the service, libmpv decoding and drawing.
// Each run goes back to the discover board (the player stops), then selects a different title the
// way a poster does and waits for the first frame of it to be presented.
// Then one title plays on for a while (default 20 s): frames drawn, CPU and resident memory.
// Usage: bench_player_first_frame [runs] [seconds of playing]; needs the local service (scripts/run's ports) and a display.
#include "../support/bench_support.h"
#include "common/apis/api.h"
#include "common/apis/run_mode.h"
#include "common/utils/registry.h"
#include "engine/player.h"
#include "crash_guard.h"
#include "engine/video_output.h"
#include "global.h"
#include "my_app.h"
#include "pages/root/root_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "platform/tls.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickView>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>

using namespace velmoro;
using bench::collectVodIds;
using bench::spin;

namespace {
qint64 rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void report(const char* what, QList<double> ms) {
    if (ms.isEmpty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.1f ms  worst %7.1f ms  best %7.1f ms  (n=%lld)\n", what, ms.at(ms.size() / 2),
                ms.last(), ms.first(), static_cast<long long>(ms.size()));
}
} // namespace

int main(int argc, char** argv) {
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QQuickView window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    Platform::install(&window);
    RunModeHolder::setMode(RunMode::production);
    Tls::installExtraAuthorities();
    CrashGuard::install(); // also the app's timed log lines

    bool started = false;
    QStringList ids;
    auto boot = [&]() -> QCoro::Task<> {
        co_await Global::init();
        MyApp::start(window);
        for (int pid : {1, 2, 3, 4}) {
            const ApiResult r = co_await Api::categoryList(pid);
            collectVodIds(r.data, ids);
        }
        started = true;
    };
    auto task = boot();
    while (!started) spin(50);
    spin(1500); // the first pages settle
    const qint64 idleRss = rssKb();
    if (ids.size() < runs + 1) {
        std::fprintf(stderr, "the service listed %lld titles, %d needed\n", static_cast<long long>(ids.size()), runs + 1);
        return 1;
    }

    auto& root = RootController::to();
    // The first click of a session also builds the player page and its controller.
    QElapsedTimer first;
    first.start();
    root.selectVideoPlayer(QVariantMap{{"id", ids.last()}, {"entrance", QStringLiteral("bench")}});
    while (first.elapsed() < 15000 &&
           !(VideoPlayerController::isRegistered() && VideoPlayerController::to().videoOutput()->frameNumber() > 0))
        spin(1);
    const double firstMs = first.nsecsElapsed() / 1e6;
    if (!VideoPlayerController::isRegistered()) {
        std::fprintf(stderr, "the player page never came up\n");
        return 1;
    }
    VideoOutput* output = VideoPlayerController::to().videoOutput();
    QList<double> toFrame, toScreen;
    for (int i = 0; i < runs; ++i) {
        root.selectDiscover();
        spin(600); // the player stops and the last frames drain

        bool framed = false, shown = false;
        QElapsedTimer t;
        const auto onFrame = QObject::connect(output, &VideoOutput::frameReady, [&] {
            // The page showing again redraws the stopped player's picture: not the new title's.
            if (framed || VideoPlayerController::to().player()->duration() <= 0) return;
            framed = true;
            toFrame << t.nsecsElapsed() / 1e6;
        });
        const auto onSwap = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
            if (!framed || shown) return;
            shown = true;
            toScreen << t.nsecsElapsed() / 1e6;
        });
        t.start();
        root.selectVideoPlayer(QVariantMap{{"id", ids.at(i)}, {"entrance", QStringLiteral("bench")}});
        while (!shown && t.elapsed() < 15000) spin(1);
        QObject::disconnect(onFrame);
        QObject::disconnect(onSwap);
        if (!shown) std::fprintf(stderr, "title %s: no frame within 15 s\n", qPrintable(ids.at(i)));
    }
    std::printf("%d runs, %s\n", runs, output->usesTexture() ? "OpenGL texture path" : "software path");
    std::printf("%-40s %7.1f ms (page built, to the first decoded frame)\n", "first click of the session", firstMs);
    report("click to first decoded frame", toFrame);
    report("click to first frame on screen", toScreen);

    // Then one title keeps playing: resident memory and CPU of the whole client while it does.
    const int holdSeconds = argc > 2 ? atoi(argv[2]) : 20;
    if (holdSeconds > 0) {
        root.selectVideoPlayer(QVariantMap{{"id", ids.at(0)}, {"entrance", QStringLiteral("bench")}});
        spin(3000);
        const QSize size = output->videoSize();
        const auto cpuTicks = [] {
            QFile f(QStringLiteral("/proc/self/stat"));
            f.open(QIODevice::ReadOnly);
            const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
            return fields.at(12).toLongLong() + fields.at(13).toLongLong(); // utime + stime
        };
        const qint64 ticks0 = cpuTicks();
        const quint64 frames0 = output->frameNumber();
        QElapsedTimer wall;
        wall.start();
        qint64 peakRss = 0;
        while (wall.elapsed() < holdSeconds * 1000) {
            spin(500);
            peakRss = std::max(peakRss, rssKb());
        }
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = (cpuTicks() - ticks0) / double(sysconf(_SC_CLK_TCK)) / seconds * 100;
        std::printf("playing %dx%d for %.0f s: %.0f frames/s drawn, CPU %.0f%% of one core, RSS %lld MB (peak; "
                    "%lld MB on the discover board before any video)\n",
                    size.width(), size.height(), seconds, (output->frameNumber() - frames0) / seconds, cpu,
                    peakRss / 1024, idleRss / 1024);
    }
    root.selectDiscover();
    spin(300);
    Registry::clear();
    return toScreen.size() == runs ? 0 : 1;
}
