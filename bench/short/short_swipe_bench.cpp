// Swiping through a short-drama channel with the whole client against the local service: the
// real window and overview page, HTTPS to the service, five libmpv players.
// - a swipe to the next clip: from the moment the players rotate to the next frame the window
//   presents, and whether the new current clip had a frame already (it was preloaded paused);
// - that no player is made or destroyed while swiping (the five stay the same objects);
// - resident memory over N swipes (forward to the end of the channel and back, repeatedly);
// - CPU of the whole client at rest with five clips loaded and all paused, and with the current
//   one playing.
// Usage: bench_short_swipe [swipes] [seconds at rest]; needs the local service (scripts/run's
// ports) and a display.
#include "../support/bench_support.h"
#include "common/models/channel.h"
#include "common/apis/run_mode.h"
#include "common/utils/registry.h"
#include "crash_guard.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "global.h"
#include "my_app.h"
#include "pages/root/root_controller.h"
#include "pages/short_vod_overview/short_vod_overview_controller.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "platform/tls.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>

using namespace velmoro;
using bench::spin;

namespace {
qint64 rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

qint64 cpuTicks() {
    QFile f(QStringLiteral("/proc/self/stat"));
    f.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
    return fields.at(12).toLongLong() + fields.at(13).toLongLong(); // utime + stime
}

double cpuPercentOver(int seconds) {
    const qint64 t0 = cpuTicks();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    return (cpuTicks() - t0) / double(sysconf(_SC_CLK_TCK)) / (wall.nsecsElapsed() / 1e9) * 100;
}

void report(const char* what, QList<double> ms) {
    if (ms.isEmpty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.1f ms  p90 %6.1f ms  worst %6.1f ms  (n=%lld)\n", what, ms.at(ms.size() / 2),
                ms.at(ms.size() * 9 / 10), ms.last(), static_cast<long long>(ms.size()));
}
} // namespace

int main(int argc, char** argv) {
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose();
    const int swipes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int restSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    QQuickView window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    Platform::install(&window);
    RunModeHolder::setMode(RunMode::production);
    Tls::installExtraAuthorities();
    CrashGuard::install();

    bool started = false;
    auto boot = [&]() -> QCoro::Task<> {
        co_await Global::init();
        MyApp::start(window);
        started = true;
    };
    auto task = boot();
    while (!started) spin(50);
    spin(1500);

    auto& root = RootController::to();
    auto& overview = ShortVodOverviewController::to();
    ShortPlayerCore* core = overview.core();
    Player* players[ShortPlayerCore::kPlayers];
    for (int i = 0; i < ShortPlayerCore::kPlayers; ++i) players[i] = core->player(i);

    root.selectShortVodOverview(QVariant::fromValue(MicroChannel{.type = 1, .name = QStringLiteral("都市"), .displayButtonText = {}}));
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 15000 && !(core->currentIndex() == 0 && core->videoControllerCurrent()->frameNumber() > 0))
        spin(5);
    if (core->currentIndex() != 0) {
        std::fprintf(stderr, "the channel never showed its first clip\n");
        return 1;
    }
    spin(2000); // the neighbours preload

    // Every swipe: the players rotate (slots change), then the window presents a frame.
    QList<double> rotateToScreen;
    int preloaded = 0, counted = 0;
    bool rotated = false, shown = false;
    QElapsedTimer t;
    QObject::connect(core, &ShortPlayerCore::slotsChanged, [&] {
        rotated = true;
        ++counted;
        if (core->videoControllerCurrent()->frameNumber() > 0) ++preloaded;
        t.start();
    });
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (!rotated || shown) return;
        shown = true;
        rotateToScreen << t.nsecsElapsed() / 1e6;
    });

    const qint64 rssBefore = rssKb();
    qint64 rssAfterFirstPass = 0;
    bool forward = true;
    for (int i = 0; i < swipes; ++i) {
        const int length = overview.itemCount();
        if (forward && core->currentIndex() + 1 >= length && overview.noMoreData()) forward = false;
        if (!forward && core->currentIndex() == 0) forward = true;
        rotated = shown = false;
        const int target = core->currentIndex() + (forward ? 1 : -1);
        auto jump = core->jumpToIndex(target);
        QElapsedTimer guard;
        guard.start();
        while ((core->jumping() || !shown) && guard.elapsed() < 5000) spin(1);
        spin(150); // a viewer sees the clip start
        if (i == std::min(swipes, 40) - 1) rssAfterFirstPass = rssKb();
    }
    const qint64 rssAfter = rssKb();
    bool sameObjects = true;
    for (int i = 0; i < ShortPlayerCore::kPlayers; ++i) sameObjects = sameObjects && players[i] == core->player(i);

    std::printf("%d swipes, %s\n", swipes, core->videoControllerCurrent()->usesTexture() ? "OpenGL texture path" : "software path");
    report("players rotated to the next presented frame", rotateToScreen);
    std::printf("new current clip already had a frame: %d of %d rotations\n", preloaded, counted);
    std::printf("players made or destroyed while swiping: %s\n", sameObjects ? "none (the same five objects)" : "YES");
    std::printf("RSS: %lld MB before, %lld MB after the first 40 swipes, %lld MB after %d (%+.1f %% since the first 40)\n",
                rssBefore / 1024, rssAfterFirstPass / 1024, rssAfter / 1024, swipes,
                rssAfterFirstPass > 0 ? (rssAfter - rssAfterFirstPass) * 100.0 / rssAfterFirstPass : 0.0);

    spin(1000);
    const double playingCpu = cpuPercentOver(restSeconds);
    core->playerCurrent()->pause();
    spin(1000);
    const double restCpu = cpuPercentOver(restSeconds);
    std::printf("CPU of the client, current clip playing: %.1f %% of one core\n", playingCpu);
    std::printf("CPU of the client at rest, five clips loaded, all paused: %.1f %% of one core\n", restCpu);

    root.selectDiscover();
    spin(300);
    Registry::clear();
    return 0;
}
