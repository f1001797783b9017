// Swiping through a short-drama channel with the whole client against the local service: the
// real window and overview page, HTTPS to the service, five libmpv players.
// - a swipe to the next clip: from the moment the players rotate to the next frame the window
//   presents, and whether the new current clip had a frame already (it was preloaded paused);
// - that no player is made or destroyed while swiping (the five stay the same objects);
// - resident memory over N swipes (forward to the end of the channel and back, repeatedly), with
//   the heap in use and the heap the allocator holds;
// - CPU of the whole client at rest with five clips loaded and all paused, and with the current
//   one playing.
// Usage: bench_short_swipe [swipes] [seconds at rest]; needs the local service (scripts/run's
// ports) and a display.
//        bench_short_swipe engines USE [clip URL]: what engines of one use (content, advert,
//        short) cost, one loaded paused, five loaded paused, one of them playing, all gone.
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
#include "engine/engine.h"
#include "platform/memory.h"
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
#include <malloc.h>
#include <memory>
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

struct MemorySample {
    double rss = 0, inUse = 0, held = 0; // MB
};

MemorySample memoryNow() {
    const struct mallinfo2 heap = mallinfo2();
    return {rssKb() / 1024.0, double(heap.uordblks + heap.hblkhd) / 1048576.0, double(heap.arena + heap.hblkhd) / 1048576.0};
}

// Heap in use against what the allocator holds: buffers grow the first, the allocator the second.
// keepMappings: VELMORO_BENCH_SMAPS=dir keeps the mappings of each stage.
MemorySample memoryLine(const char* what) {
    bench::keepMappings();
    const MemorySample m = memoryNow();
    std::printf("%-52s RSS %5.0f MB  heap in use %5.0f MB  heap held %5.0f MB\n", what, m.rss, m.inUse, m.held);
    std::fflush(stdout);
    return m;
}

void report(const char* what, QList<double> ms) {
    if (ms.isEmpty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.1f ms  p90 %6.1f ms  worst %6.1f ms  (n=%lld)\n", what, ms.at(ms.size() / 2),
                ms.at(ms.size() * 9 / 10), ms.last(), static_cast<long long>(ms.size()));
}
// Engines of one use on a clip: made one by one, each opened paused and waited for its first frame
// (as the overview preloads its neighbours), then one of them playing, then all destroyed.
int engines(const QString& useName, const QString& clip) {
    PlayerUse use = PlayerUse::content;
    if (useName == QLatin1String("advert")) use = PlayerUse::advert;
    else if (useName == QLatin1String("short")) use = PlayerUse::shortClip;
    else if (useName != QLatin1String("content")) {
        std::fprintf(stderr, "unknown use %s\n", qPrintable(useName));
        return 2;
    }
    std::printf("engines of use %s, clip %s\n", qPrintable(useName), qPrintable(clip));
    spin(1000);
    const MemorySample none = memoryLine("no engine");
    std::vector<std::unique_ptr<Player>> players;
    // A waiting ad decodes no picture until it plays (only its audio is loaded); the others
    // show their first frame.
    const bool pictureOnPlay = use == PlayerUse::advert;
    const auto loaded = [&](Player* p) { return pictureOnPlay ? p->duration() > 0 : p->videoOutput()->frameNumber() > 0; };
    auto loadPaused = [&]() -> bool {
        players.push_back(Engine::createPlayer(use));
        Player* p = players.back().get();
        bool done = false;
        auto open = [&]() -> QCoro::Task<> {
            co_await p->open(clip, false);
            done = true;
        };
        auto task = open();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 15000 && !(done && loaded(p))) spin(10);
        spin(2000); // the read-ahead fills
        return loaded(p);
    };
    if (!loadPaused()) {
        std::fprintf(stderr, "the clip showed no frame\n");
        return 1;
    }
    const MemorySample one = memoryLine("one engine, clip loaded paused");
    for (int i = 1; i < ShortPlayerCore::kPlayers; ++i)
        if (!loadPaused()) return 1;
    const MemorySample five = memoryLine("five engines, clips loaded paused");
    {
        const quint64 before = players.front()->videoOutput()->frameNumber();
        QElapsedTimer started;
        started.start();
        players.front()->play();
        while (started.elapsed() < 5000 && players.front()->videoOutput()->frameNumber() == before) spin(1);
        std::printf("    play to the next frame drawn: %lld ms\n", static_cast<long long>(started.elapsed()));
    }
    spin(8000);
    const MemorySample playing = memoryLine("five engines, one playing 8 s");
    const quint64 frames0 = players.front()->videoOutput()->frameNumber();
    spin(2000);
    std::printf("    the playing one drew %.1f frames/s\n", (players.front()->videoOutput()->frameNumber() - frames0) / 2.0);
    players.front()->pause();
    spin(2000);
    memoryLine("five engines, all paused again");
    players.clear();
    spin(2000);
    const MemorySample gone = memoryLine("all engines destroyed");
    malloc_trim(0);
    memoryLine("after malloc_trim(0)");
    std::printf("per engine, paused with its clip: %.0f MB RSS (heap in use %.0f MB); the first %.0f MB\n",
                (five.rss - none.rss) / ShortPlayerCore::kPlayers, (five.inUse - none.inUse) / ShortPlayerCore::kPlayers,
                one.rss - none.rss);
    std::printf("playing over paused: %+.0f MB RSS (heap in use %+.0f MB); left after destroying: %+.0f MB RSS\n",
                playing.rss - five.rss, playing.inUse - five.inUse, gone.rss - none.rss);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    // As the client's main does (GLIBC_TUNABLES or MALLOC_ARENA_MAX set in the environment win).
    Memory::tuneAllocator();
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose();
    if (argc > 1 && qstrcmp(argv[1], "engines") == 0) {
        Tls::installExtraAuthorities();
        const QString clip = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                      : QStringLiteral("https://127.0.0.1:18440/media/shorts/short_1.mp4");
        return engines(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("content"), clip);
    }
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
    memoryLine("started, no short-video engine yet");
    Player* players[ShortPlayerCore::kPlayers];
    for (int i = 0; i < ShortPlayerCore::kPlayers; ++i) players[i] = core->player(i);
    spin(1000);
    memoryLine("five engines made, nothing loaded");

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

    const MemorySample before = memoryLine("channel open, one playing, four loaded paused");
    MemorySample afterFirstPass;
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
        if (i == std::min(swipes, 40) - 1) {
            spin(1500); // and watches it a moment, as before the first swipe
            afterFirstPass = memoryLine("after the first 40 swipes");
        }
    }
    spin(1500);
    const MemorySample after = memoryLine(qPrintable(QStringLiteral("after %1 swipes").arg(swipes)));
    bool sameObjects = true;
    for (int i = 0; i < ShortPlayerCore::kPlayers; ++i) sameObjects = sameObjects && players[i] == core->player(i);

    std::printf("%d swipes, %s\n", swipes, core->videoControllerCurrent()->usesTexture() ? "OpenGL texture path" : "software path");
    report("players rotated to the next presented frame", rotateToScreen);
    std::printf("new current clip already had a frame: %d of %d rotations\n", preloaded, counted);
    std::printf("players made or destroyed while swiping: %s\n", sameObjects ? "none (the same five objects)" : "YES");
    std::printf("RSS: %.0f MB before, %.0f MB after the first 40 swipes, %.0f MB after %d (%+.1f %% since the first 40, "
                "%+.1f %% since before)\n",
                before.rss, afterFirstPass.rss, after.rss, swipes,
                afterFirstPass.rss > 0 ? (after.rss - afterFirstPass.rss) * 100.0 / afterFirstPass.rss : 0.0,
                (after.rss - before.rss) * 100.0 / before.rss);

    spin(1000);
    const double playingCpu = cpuPercentOver(restSeconds);
    core->playerCurrent()->pause();
    spin(1000);
    const double restCpu = cpuPercentOver(restSeconds);
    std::printf("CPU of the client, current clip playing: %.1f %% of one core\n", playingCpu);
    std::printf("CPU of the client at rest, five clips loaded, all paused: %.1f %% of one core\n", restCpu);

    // What the five engines hold with their clips, against the rest of the client after swiping.
    spin(1500);
    const MemorySample loaded = memoryLine("five clips loaded, all paused");
    for (int i = 0; i < ShortPlayerCore::kPlayers; ++i) core->player(i)->stop();
    spin(2000);
    const MemorySample unloaded = memoryLine("five engines, nothing loaded");
    std::printf("the five engines' clips hold %.0f MB RSS (heap in use %.0f MB)\n", loaded.rss - unloaded.rss,
                loaded.inUse - unloaded.inUse);
    malloc_trim(0);
    memoryLine("five engines, nothing loaded, heap trimmed");

    root.selectDiscover();
    spin(300);
    Registry::clear();
    return 0;
}
