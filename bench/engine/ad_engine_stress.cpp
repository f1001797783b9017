// Ad starts and reopens as the in-player ads make them, many times over, on the three ad players
// at once: open paused (preload), play, the start check, stop and open again, pause at the end,
// and now and then a player that plays while another opens. An open that has not answered within
// the limit is a stuck engine: the bench prints every thread's stack (gdb) and stops.
// Usage: bench_ad_engine_stress URL [iterations] [open limit in s] [longest wait before playing, s]
//   URL: an ad video, a file or the local service's HTTPS address (its CA from the build).
#include "../support/bench_support.h"
#include "engine/engine.h"
#include "engine/mpv_player.h"
#include "platform/rendering.h"
#include "platform/tls.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace velmoro;

namespace {
QCoro::Task<> sleepMs(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

void dumpStacks() {
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::ForwardedChannels);
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(getpid()), QStringLiteral("-batch"),
                                      QStringLiteral("-ex"), QStringLiteral("thread apply all bt 25")});
    gdb.waitForFinished(120000);
}
} // namespace

int main(int argc, char** argv) {
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [iterations] [open limit s]\n", argv[0]);
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int iterations = argc > 2 ? std::max(1, atoi(argv[2])) : 300;
    const int limitS = argc > 3 ? std::max(1, atoi(argv[3])) : 20;
    // A preloaded ad waits paused until its placement comes, minutes at times: the server may
    // have dropped the connection by then.
    const int waitS = argc > 4 ? std::max(0, atoi(argv[4])) : 0;
    Tls::installExtraAuthorities();
    Engine::initialize();

    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 3; ++i) players.push_back(Engine::createPlayer(PlayerUse::advert));

    int result = 0;
    int opens = 0;
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    auto timedOpen = [&](Player& p, bool play) -> QCoro::Task<bool> {
        QElapsedTimer t;
        t.start();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            std::printf("STUCK: an open has not answered for %d s (open %d)\n", limitS, opens);
            std::fflush(stdout);
            dumpStacks();
            result = 1;
        });
        watchdog.start(limitS * 1000);
        const bool ok = co_await p.open(url, play);
        watchdog.stop();
        ++opens;
        slowest = std::max(slowest, t.elapsed());
        co_return ok;
    };
    auto run = [&]() -> QCoro::Task<> {
        QRandomGenerator rng(7);
        for (int n = 0; n < iterations && result == 0; ++n) {
            Player& p = *players[rng.bounded(3)];
            Player& other = *players[rng.bounded(3)];
            // Preload paused, as the ad service does, sometimes while another plays.
            if (&other != &p && rng.bounded(2)) other.play();
            if (!co_await timedOpen(p, false)) std::printf("open failed at %d\n", n);
            if (waitS > 0) co_await sleepMs(static_cast<int>(rng.bounded(waitS * 1000)));
            p.seek(0);
            p.play();
            co_await sleepMs(static_cast<int>(rng.bounded(100, 1000)));
            switch (rng.bounded(4)) {
            case 0: // the start check found it not playing: stop and open again
                p.stop();
                if (!co_await timedOpen(p, false)) std::printf("reopen failed at %d\n", n);
                p.seek(0);
                p.play();
                co_await sleepMs(static_cast<int>(rng.bounded(50, 400)));
                break;
            case 1: // reopened at once, with no stop between
                if (!co_await timedOpen(p, false)) std::printf("reopen failed at %d\n", n);
                p.play();
                break;
            case 2: // played to a pause, as an ad dismissed
                p.pause();
                break;
            default:
                p.stop();
                break;
            }
            other.pause();
            if (n % 25 == 0) {
                std::printf("%d iterations, %d opens, slowest open %lld ms, %.0f s\n", n, opens,
                            static_cast<long long>(slowest), total.elapsed() / 1000.0);
                std::fflush(stdout);
            }
        }
        std::printf("done: %d opens, slowest %lld ms, %s\n", opens, static_cast<long long>(slowest),
                    result ? "STUCK" : "no engine stuck");
        QCoreApplication::exit(result);
    };
    QTimer::singleShot(0, [&] { static auto task = run(); });
    return app.exec();
}
