// What the whole client costs at rest and while playing, beside mpv alone on the same clip in the
// same run. The client runs in this process against the local service (real window, pages, HTTPS,
// libmpv); mpv runs as a child process. For each state: CPU over a window (% of one core),
// resident memory, frames the window presented, and the animations still running.
// Usage: bench_rest [seconds per state, default 10] [settle seconds after start, default 25]
//        bench_rest viewing [minutes of content, default 60]: episodes one after another at 4x,
//        resident memory each minute (growth from one episode to the next and over the hour).
// Needs the local service (scripts/run's ports), a display, and mpv for the reference rows.
// The client draws as it would on this machine (software renderer on a software OpenGL);
// VELMORO_RENDERING=opengl or =software forces a path (mpv then draws with --vo=gpu or --vo=x11).
#include "../support/bench_support.h"
#include "common/apis/api.h"
#include "common/apis/run_mode.h"
#include "common/utils/animation_audit.h"
#include "common/utils/registry.h"
#include "crash_guard.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "global.h"
#include "my_app.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "platform/tls.h"

#include <QCoro/QCoroTask>
#include <QCursor>
#include <QScreen>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <functional>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

using namespace velmoro;
using bench::collectVodIds;
using bench::spin;

namespace {
qint64 ticksOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
    return fields.value(12).toLongLong() + fields.value(13).toLongLong(); // utime + stime
}

qint64 rssMbOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return 0;
}

struct Sample {
    double cpu = 0;
    qint64 rssMb = 0;
    qint64 frames = -1;
    QStringList running; // animations seen running at any of the samples
};

std::atomic<qint64> g_swaps{0};

QQuickWindow* g_window = nullptr;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

Sample measure(qint64 pid, int seconds) {
    const qint64 t0 = ticksOf(pid);
    const qint64 f0 = g_swaps;
    QElapsedTimer wall;
    wall.start();
    Sample s;
    // The audit walks the whole scene each time: its own CPU is the bench's, not the client's.
    double auditSeconds = 0;
    while (wall.elapsed() < seconds * 1000) {
        spin(250);
        s.rssMb = std::max(s.rssMb, rssMbOf(pid));
        if (pid == getpid()) {
            const double before = threadCpuSeconds();
            for (const QString& r : AnimationAudit::running(g_window))
                if (!s.running.contains(r)) s.running << r;
            auditSeconds += threadCpuSeconds() - before;
        }
    }
    s.cpu = ((ticksOf(pid) - t0) / double(sysconf(_SC_CLK_TCK)) - auditSeconds) / (wall.nsecsElapsed() / 1e9) * 100;
    if (pid == getpid()) {
        s.frames = g_swaps - f0;
        bench::keepMappings();
    }
    return s;
}

// VELMORO_BENCH_SHOTS=dir keeps a picture of the window per state: what was on screen while measured.
void shot(const char* state) {
    const QString dir = qEnvironmentVariable("VELMORO_BENCH_SHOTS");
    if (dir.isEmpty() || !g_window) return;
    QString name = QString::fromUtf8(state);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    g_window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
}

void row(const char* state, const Sample& s) {
    if (s.frames >= 0) shot(state);
    std::printf("%-44s CPU %6.1f %%  RSS %5lld MB", state, s.cpu, static_cast<long long>(s.rssMb));
    if (s.frames >= 0) std::printf("  frames %5lld", static_cast<long long>(s.frames));
    std::printf("\n");
    for (const QString& r : s.running) std::printf("    seen running: %s\n", qPrintable(r));
    std::fflush(stdout);
}

// mpv alone on the clip, in a window of the size the page gives the video. `clip` is a file, or
// the service's URL with `caFile` the authority to trust for it.
Sample mpvAlone(const QString& clip, QSize size, bool paused, bool software, int seconds, const QString& caFile = {}) {
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty() || (caFile.isEmpty() && !QFile::exists(clip))) return {-1, 0, -1, {}};
    QProcess p;
    QStringList args{QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), QStringLiteral("--loop-file=inf"),
                     QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"),
                     QStringLiteral("--geometry=%1x%2").arg(size.width()).arg(size.height()),
                     QStringLiteral("--autofit=%1x%2").arg(size.width()).arg(size.height())};
    args << (software ? QStringLiteral("--vo=x11") : QStringLiteral("--vo=gpu"));
    // GLX contexts fail on Xvfb here; EGL gives the same llvmpipe OpenGL.
    if (!software) args << QStringLiteral("--gpu-api=opengl") << QStringLiteral("--gpu-context=x11egl");
    if (paused) args << QStringLiteral("--pause");
    if (!caFile.isEmpty()) args << QStringLiteral("--tls-verify=yes") << QStringLiteral("--tls-ca-file=") + caFile;
    args << clip;
    p.start(mpv, args);
    if (!p.waitForStarted()) return {-1, 0, -1, {}};
    spin(3000);
    Sample s = measure(p.processId(), seconds);
    p.kill();
    p.waitForFinished();
    return s;
}

// Episodes one after another at 4x (the page's own next-episode; another title after a last
// episode) until `minutes` of content have played; resident memory each wall minute.
int viewing(const QStringList& ids, int minutes) {
    auto& root = RootController::to();
    const qint64 self = getpid();
    int title = 0;
    auto openTitle = [&] {
        root.selectVideoPlayer(QVariantMap{{"id", ids.at(title % ids.size())}, {"entrance", QStringLiteral("bench")}});
        ++title;
    };
    openTitle();
    QElapsedTimer wall;
    wall.start();
    double contentMs = 0;
    qint64 lastPosition = -1;
    int episodes = 0;
    int lastPlayUrl = -1;
    qint64 completedAt = -1;
    QPointer<Player> watched;
    QMetaObject::Connection endNotice;
    qint64 nextSample = 0;
    QList<qint64> perMinute;
    // Heap in use against what the allocator holds: a leak grows the first, fragmentation the second.
    std::printf("wall min  content min  episodes  RSS MB  heap in use MB  heap held MB  items\n");
    while (contentMs < minutes * 60000.0) {
        spin(250);
        if (!VideoPlayerController::isRegistered() || !VideoPlayerController::to().player()) continue;
        auto& vc = VideoPlayerController::to();
        Player* player = vc.player();
        if (vc.currentPlayUrlIdValue() != lastPlayUrl) {
            lastPlayUrl = vc.currentPlayUrlIdValue();
            ++episodes;
            lastPosition = -1;
        }
        if (player->playing() && player->rate() != 4.0) player->setRate(4.0);
        const qint64 position = player->position();
        if (lastPosition >= 0 && position > lastPosition && position - lastPosition < 10000)
            contentMs += position - lastPosition;
        lastPosition = position;
        // The page reopens a finished episode at its start, paused: the end is seen on the player's
        // notice, not in its state. Then the next episode, or another title after the last one.
        if (player != watched) {
            watched = player;
            QObject::disconnect(endNotice);
            endNotice = QObject::connect(player, &Player::completedChanged, player, [&](bool c) {
                if (c) completedAt = wall.elapsed();
            });
        }
        if (completedAt >= 0 && wall.elapsed() - completedAt > 3000) {
            completedAt = -1;
            if (vc.isLastEpisode()) openTitle();
            else vc.playNext();
        }
        if (wall.elapsed() >= nextSample) {
            perMinute << rssMbOf(self);
            const struct mallinfo2 heap = mallinfo2();
            const int items = g_window ? int(g_window->contentItem()->findChildren<QQuickItem*>().size()) : 0;
            std::printf("%8lld  %11.1f  %8d  %6lld  %14.0f  %12.0f  %5d\n", static_cast<long long>(wall.elapsed() / 60000),
                        contentMs / 60000, episodes, static_cast<long long>(perMinute.last()),
                        double(heap.uordblks + heap.hblkhd) / 1048576.0, double(heap.arena + heap.hblkhd) / 1048576.0, items);
            if (qEnvironmentVariableIsSet("VELMORO_BENCH_DEBUG"))
                std::printf("   pos %lld dur %lld playing %d completed %d url %d\n", static_cast<long long>(position),
                            static_cast<long long>(player->duration()), player->playing(), player->completed(), lastPlayUrl);
            std::fflush(stdout);
            nextSample += 60000;
        }
    }
    const qint64 first = perMinute.value(1, perMinute.value(0));
    const qint64 last = rssMbOf(self);
    std::printf("%d episodes, %.0f min of content in %.1f wall min; RSS first minute %lld MB, at the end %lld MB (%+.1f %%)\n",
                episodes, contentMs / 60000, wall.elapsed() / 60000.0, static_cast<long long>(first),
                static_cast<long long>(last), first > 0 ? (last - first) * 100.0 / first : 0.0);
    QObject::disconnect(endNotice);
    root.selectDiscover();
    spin(300);
    Registry::clear();
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    Memory::tuneAllocator();
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    std::setlocale(LC_NUMERIC, "C");
    const bool viewingMode = argc > 1 && qstrcmp(argv[1], "viewing") == 0;
    const int seconds = argc > 1 && !viewingMode ? std::max(2, atoi(argv[1])) : 10;
    const int settle = argc > 2 && !viewingMode ? std::max(1, atoi(argv[2])) : 25;
    const bool software = Rendering::choose();

    QQuickView window;
    g_window = &window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    QObject::connect(&window, &QQuickWindow::frameSwapped, [] { ++g_swaps; }); // render thread
    Platform::install(&window);
    RunModeHolder::setMode(RunMode::production);
    Tls::installExtraAuthorities();
    CrashGuard::install();

    // The pointer away from the window, as while one watches: resting over the player it would
    // keep its controls up (and their redraws in the figures).
    QCursor::setPos(window.screen()->geometry().bottomRight());

    bool started = false;
    QStringList ids;
    auto boot = [&]() -> QCoro::Task<> {
        co_await Global::init();
        MyApp::start(window);
        collectVodIds((co_await Api::categoryList(1)).data, ids);
        started = true;
    };
    auto task = boot();
    QElapsedTimer sinceStart;
    sinceStart.start();
    while (!started) spin(50);
    const qint64 self = getpid();
    if (viewingMode) {
        std::printf("%s path, viewing at 4x, Xvfb\n", software ? "software" : "OpenGL");
        if (ids.isEmpty()) return 1;
        return viewing(ids, argc > 2 ? std::max(1, atoi(argv[2])) : 60);
    }
    std::printf("%s path, %d s per state, Xvfb\n", software ? "software" : "OpenGL", seconds);

    spin(std::max<qint64>(0, settle * 1000 - sinceStart.elapsed()));
    row("discover board, nothing moving", measure(self, seconds));

    auto& root = RootController::to();
    SideBarController::to().onSelectChannelAt(0);
    spin(4000);
    row("channel page (first channel)", measure(self, seconds));

    if (ids.isEmpty()) {
        std::fprintf(stderr, "the service listed no titles\n");
        return 1;
    }
    root.selectVideoPlayer(QVariantMap{{"id", ids.first()}, {"entrance", QStringLiteral("bench")}});
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20000 &&
           !(VideoPlayerController::isRegistered() && VideoPlayerController::to().videoOutput()->frameNumber() > 0))
        spin(50);
    if (!VideoPlayerController::isRegistered() || !VideoPlayerController::to().player() ||
        VideoPlayerController::to().videoOutput()->frameNumber() == 0) {
        std::fprintf(stderr, "the player page never played\n");
        return 1;
    }
    auto& vc = VideoPlayerController::to();
    // The episode, not its pre-roll ad: the ad's player decodes beside the episode's until it ends.
    wait.restart();
    while (wait.elapsed() < 60000 && (vc.isAdPlaying() || !vc.player()->playing())) spin(50);
    spin(4000);
    const QSize videoSize = vc.videoOutput()->videoSize();
    const QString clip = vc.player()->playlist().value(0);
    const quint64 rendered0 = vc.videoOutput()->frameNumber();
    const Sample playing = measure(self, seconds);
    std::printf("clip %s, %dx%d, %.1f video frames/s drawn by the output\n", qPrintable(clip), videoSize.width(),
                videoSize.height(), (vc.videoOutput()->frameNumber() - rendered0) / double(seconds));
    row("player page, playing", playing);
    vc.player()->pause();
    spin(2000);
    row("player page, paused", measure(self, seconds));

    // Pictures that never finished: their spinners are what keeps a page drawing.
    const std::function<void(QQuickItem*)> loading = [&](QQuickItem* item) {
        if (qstrcmp(item->metaObject()->className(), "QQuickImage") == 0 && item->property("status").toInt() == 2)
            std::printf("    picture still loading: %s (%gx%g)\n", qPrintable(item->property("source").toUrl().toString()),
                        item->width(), item->height());
        for (QQuickItem* child : item->childItems()) loading(child);
    };
    loading(window.contentItem());

    // The size the page gives the picture, for mpv's window.
    QSize shown(840, 472);
    if (auto* view = window.rootObject() ? window.rootObject()->findChild<QQuickItem*>(QStringLiteral("playerVideo"))
                                         : nullptr)
        shown = view->size().toSize();
    // The same file from the service's media folder (scripts/run's build/media), for mpv.
    QString file = clip;
    const QString name = QUrl(clip).fileName();
    for (const QString& dir : {QCoreApplication::applicationDirPath() + QStringLiteral("/../media/episodes"),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/../media")})
        if (QFile::exists(dir + u'/' + name)) file = dir + u'/' + name;
    row(qPrintable(QStringLiteral("mpv alone, playing, %1x%2 window").arg(shown.width()).arg(shown.height())),
        mpvAlone(file, shown, false, software, seconds));
    row("mpv alone, paused", mpvAlone(file, shown, true, software, seconds));
    // The client reads the episode over HTTPS with a read-ahead; mpv on the same URL does too.
    const QString ca = QCoreApplication::applicationDirPath() + QStringLiteral("/../devserver-data/ca.pem");
    if (clip.startsWith(QLatin1String("https:")) && QFile::exists(ca))
        row("mpv alone, playing the same HTTPS URL", mpvAlone(clip, shown, false, software, seconds, ca));

    root.selectDiscover();
    spin(300);
    Registry::clear();
    return 0;
}
