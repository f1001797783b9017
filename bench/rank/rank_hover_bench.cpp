// The pointer sweeping over the rank page's posters: each poster it crosses starts its preview
// clip, each it leaves stops it. Measured on the GUI thread, which runs every engine call the
// controller makes: the longest stall (the largest gap between two turns of the event loop)
// and the time the enter and leave calls themselves take.
// Rows: the rank controller as it is (one preview player for the page), and engines made on
// entering and destroyed on leaving each poster (how the page previewed before).
// Usage: bench_rank_hover CLIP [posters, default 20] [ms over each poster, default 150]
#include "../support/bench_support.h"
#include "common/apis/api_result.h"
#include "crash_guard.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "pages/rank/rank_controller.h"
#include "platform/memory.h"
#include "platform/rendering.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

using namespace velmoro;
using bench::spin;

namespace {

// The largest gap between two turns of the event loop while it runs.
class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0) m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_last = -1;
        m_clock.start();
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

struct Sweep {
    double longestStallMs = 0;
    double longestCallMs = 0;
    double meanCallMs = 0;
};

// Crosses `posters` posters, `dwellMs` over each: enter, stay, leave.
Sweep sweep(int posters, int dwellMs, const std::function<void(int)>& enter,
            const std::function<void(int)>& leave) {
    StallWatch watch;
    QElapsedTimer call;
    double longestCall = 0, total = 0;
    auto timed = [&](const std::function<void(int)>& f, int i) {
        call.start();
        f(i);
        const double ms = call.nsecsElapsed() / 1e6;
        longestCall = std::max(longestCall, ms);
        total += ms;
    };
    watch.start();
    for (int i = 0; i < posters; ++i) {
        timed(enter, i);
        spin(dwellMs);
        timed(leave, i);
    }
    spin(500); // what the last leave left to do
    return {watch.stop(), longestCall, total / (2 * posters)};
}

void print(const char* what, const Sweep& s) {
    std::printf("%-52s longest stall %7.1f ms  longest call %7.1f ms  mean call %6.2f ms\n", what,
                s.longestStallMs, s.longestCallMs, s.meanCallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Memory::tuneAllocator();
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_rank_hover CLIP [posters] [ms over each]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int posters = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    const int dwellMs = argc > 3 ? std::max(1, atoi(argv[3])) : 150;
    std::printf("%d posters, %d ms over each, clip %s\n", posters, dwellMs, qPrintable(clip));

    // The ranking: one page of `posters` entries, each with the clip as its preview.
    RankController controller(nullptr);
    controller.setRequest([posters, clip](int, int, int) -> QCoro::Task<ApiResult> {
        QJsonArray list;
        for (int i = 0; i < posters; ++i)
            list.append(QJsonObject{
                {"vod_id", i + 1}, {"title", QStringLiteral("片%1").arg(i)}, {"pre_video", clip}});
        ApiResult r;
        r.code = 200;
        r.data = QJsonObject{{"list", list}, {"total", posters}, {"name", "榜"}};
        co_return r;
    });
    controller.onInit();
    bool loaded = false;
    auto load = [&]() -> QCoro::Task<> {
        co_await controller.init(1);
        loaded = true;
    };
    auto task = load();
    while (!loaded)
        spin(10);
    if (controller.itemCount() != posters) {
        std::fprintf(stderr, "the ranking has %d entries\n", controller.itemCount());
        return 1;
    }
    spin(500);

    // Twice each, the first warming the libraries and the file cache.
    for (int round = 0; round < 2; ++round) {
        print("one preview player for the page",
              sweep(
                  posters, dwellMs, [&](int i) { controller.enterPreview(i); },
                  [&](int i) { controller.leavePreview(i); }));
        controller.reset(); // the section left: its player goes

        std::unique_ptr<Player> perHover;
        print("a player made and destroyed per poster",
              sweep(
                  posters, dwellMs,
                  [&](int) {
                      perHover = Engine::createPlayer(PlayerUse::shortClip);
                      CrashGuard::spawn([player = QPointer<Player>(perHover.get()), clip]() -> QCoro::Task<> {
                          if (player) co_await player->open(clip, true);
                      });
                  },
                  [&](int) {
                      perHover->stop();
                      perHover.reset();
                  }));
    }
    return 0;
}
