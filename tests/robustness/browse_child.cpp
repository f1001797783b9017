#include "browse_child.h"

#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/apis/run_mode.h"
#include "common/services/config_service.h"
#include "common/services/history_service.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "common/utils/registry.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "global.h"
#include "guarded_application.h"
#include "my_app.h"
#include "pages/category/category_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/root/root_controller.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/image_cache.h"
#include "platform/plain_http.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "platform/tls.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickView>
#include <QSslConfiguration>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <functional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace velmoro::robustness {
namespace {

// Time this thread waited for a CPU (ns): the machine is shared, and a heartbeat gap spent in
// the run queue says nothing about the client.
qint64 runQueueDelayNs() {
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// VELMORO_GAP_STACKS=1: while the GUI thread is late by more than 50 ms, a watcher thread makes it
// print its stack every 20 ms (stderr, "GAP-STACK"), to tell what holds it. A diagnosis only: a
// stack taken inside the dynamic loader (a library being opened) can hang the child.
class GapSampler {
public:
    static GapSampler& instance() {
        static GapSampler* s = new GapSampler;
        return *s;
    }
    void beat() { m_last.store(nowNs(), std::memory_order_relaxed); }
    void start() {
        if (qEnvironmentVariableIntValue("VELMORO_GAP_STACKS") != 1 || m_running) return;
        m_running = true;
        m_gui = pthread_self();
        void* warm[1];
        backtrace(warm, 1); // loads the unwinder now, not inside the handler
        struct sigaction sa = {};
        sa.sa_handler = &GapSampler::onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &sa, nullptr);
        beat();
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const qint64 late = (nowNs() - m_last.load(std::memory_order_relaxed)) / 1000000;
                if (late > 50) {
                    m_late.store(late);
                    pthread_kill(m_gui, SIGUSR2);
                }
            }
        }).detach();
    }

private:
    static qint64 nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static void onSignal(int) {
        char head[64];
        const int n = std::snprintf(head, sizeof head, "GAP-STACK late %lld ms\n",
                                    static_cast<long long>(instance().m_late.load()));
        if (n > 0) (void)!write(2, head, static_cast<size_t>(n));
        void* frames[48];
        backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
        (void)!write(2, "GAP-END\n", 8);
    }

    std::atomic<qint64> m_last{0};
    std::atomic<qint64> m_late{0};
    pthread_t m_gui{};
    bool m_running = false;
};

// Ticks every 10 ms on the GUI thread and keeps the longest time the loop did not turn.
class Heartbeat {
public:
    static constexpr int kIntervalMs = 10;
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        GapSampler::instance().start();
        m_clock.start();
        m_last = -1;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // The next tick starts a new interval: what happened in between is not counted.
    void skip() { m_last = -1; }
    void setPhase(const QString& phase) { m_phase = phase; }
    double maxGapMs() const { return m_maxGap; }
    double maxRawGapMs() const { return m_maxRaw; }
    QString maxGapPhase() const { return m_maxPhase; }
    qint64 maxGapAtMs() const { return m_maxAt; }

private:
    void tick() {
        GapSampler::instance().beat();
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 delay = runQueueDelayNs();
        if (m_last >= 0) {
            const double raw = (now - m_last) / 1e6 - kIntervalMs;
            const double gap = raw - (delay - m_lastDelay) / 1e6;
            m_maxRaw = std::max(m_maxRaw, raw);
            if (gap > m_maxGap) {
                m_maxGap = gap;
                m_maxPhase = m_phase;
                m_maxAt = now / 1000000;
            }
        }
        m_last = now;
        m_lastDelay = delay;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_lastDelay = 0;
    double m_maxGap = 0;
    double m_maxRaw = 0;
    QString m_phase = QStringLiteral("start");
    QString m_maxPhase;
    qint64 m_maxAt = 0;
};

struct Run {
    QString mode;
    int deadlineMs = 1200;
    QJsonObject verdict;
    QJsonArray toasts;
    QStringList phasesDone;
    Heartbeat heartbeat;
    bool finished = false;
};

// Never destroyed: its timer must not outlive the application object in a static destructor.
Run& run() {
    static Run* r = new Run;
    return *r;
}

QCoro::Task<bool> waitUntil(std::function<bool()> done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) co_return false;
        co_await QCoro::sleepFor(25ms);
    }
    co_return true;
}

// Until the screen shows what it should, or every service call has ended and none started for
// half a second (the screen got all the answers it will get); a screen still loading then is stuck.
QCoro::Task<bool> waitSettled(std::function<bool()> done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    qint64 quietSince = -1;
    while (!done()) {
        const qint64 now = clock.elapsed();
        if (now > timeoutMs) co_return false;
        if (ApiProvider::instance().callsInFlight() > 0) quietSince = -1;
        else if (quietSince < 0) quietSince = now;
        else if (now - quietSince >= 500) co_return false;
        co_await QCoro::sleepFor(25ms);
    }
    co_return true;
}

void phase(const QString& name) {
    run().heartbeat.setPhase(name);
    run().phasesDone << name;
}

// A click of the viewer. The section it opens is built synchronously on its first show, the
// same with or without a fault: its time is reported apart and kept out of the heartbeat.
void userAction(const QString& name, const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    action();
    const qint64 ms = clock.elapsed();
    run().heartbeat.skip();
    QJsonObject builds = run().verdict.value(QStringLiteral("actionMs")).toObject();
    builds[name] = qMax(builds.value(name).toInt(), static_cast<int>(ms));
    run().verdict[QStringLiteral("actionMs")] = builds;
}

// How long a screen may take to settle: a few calls in a row, each bounded by the deadline.
int screenBound() { return 6 * run().deadlineMs + 2500; }

QString firstVodIdOfShelves() {
    if (!CategoryController::isRegistered()) return {};
    const auto& category = CategoryController::to().category();
    if (!category) return {};
    for (const auto& shelf : category->list)
        for (const auto& video : shelf.list)
            if (video.vodId && !video.vodId->isEmpty()) return *video.vodId;
    return {};
}

QCoro::Task<> browse() {
    Run& r = run();
    QJsonObject& v = r.verdict;
    const int bound = screenBound();

    phase(QStringLiteral("discover"));
    co_await waitSettled([] { return DiscoverController::isRegistered() && !DiscoverController::to().loading(); }, bound);
    const bool discoverSettled = DiscoverController::isRegistered() && !DiscoverController::to().loading();
    v[QStringLiteral("discover")] = !discoverSettled                        ? QStringLiteral("loading")
                                    : DiscoverController::to().isEmpty()   ? QStringLiteral("empty")
                                                                           : QStringLiteral("board");

    phase(QStringLiteral("channel"));
    const bool haveChannels = co_await waitSettled(
        [] { return SideBarController::isRegistered() && !SideBarController::to().channels().isEmpty(); }, bound);
    if (!haveChannels) {
        v[QStringLiteral("category")] = QStringLiteral("no channels");
    } else {
        userAction(QStringLiteral("channel"), [] { SideBarController::to().onSelectChannelAt(0); });
        co_await QCoro::sleepFor(50ms);
        co_await waitSettled([] { return CategoryController::isRegistered() && !CategoryController::to().loading(); }, bound);
        const bool settled = CategoryController::isRegistered() && !CategoryController::to().loading();
        v[QStringLiteral("category")] = !settled                                      ? QStringLiteral("loading")
                                        : CategoryController::to().isCategoryEmpty() ? QStringLiteral("empty")
                                                                                      : QStringLiteral("shelves");
    }

    phase(QStringLiteral("player"));
    QString vodId = firstVodIdOfShelves();
    if (vodId.isEmpty()) vodId = qEnvironmentVariable(kVodVar);
    v[QStringLiteral("vod")] = vodId;
    if (!vodId.isEmpty()) {
        userAction(QStringLiteral("player"), [&vodId] {
            RootController::to().selectVideoPlayer(QVariantMap{{QStringLiteral("id"), vodId},
                                                                {QStringLiteral("entrance"), QStringLiteral("频道页")}});
        });
        const bool opened = co_await waitSettled(
            [] {
                if (!VideoPlayerController::isRegistered()) return false;
                const auto& p = VideoPlayerController::to();
                return !p.loading() && p.hasVideoInfo() && p.currentPlayUrlId() > 0;
            },
            bound);
        const bool settled = opened || (VideoPlayerController::isRegistered() && !VideoPlayerController::to().loading());
        // Taken now: a failed playback may leave the page without them.
        std::optional<VodInfo> openedInfo;
        qint64 openedEpisode = 0;
        if (opened && VideoPlayerController::to().videoInfo()) {
            openedInfo = VideoPlayerController::to().videoInfo()->vodInfo;
            openedEpisode = VideoPlayerController::to().currentPlayUrlId();
        }
        // Give the episode's address and the first frames a moment.
        if (opened) co_await waitUntil([] { return VideoPlayerController::to().player()->playing(); }, 1000);
        const auto& p = VideoPlayerController::to();
        v[QStringLiteral("player")] = p.player()->playing() ? QStringLiteral("playing")
                                      : opened              ? QStringLiteral("episode, not playing")
                                      : !settled            ? QStringLiteral("loading")
                                      : p.hasVideoInfo()    ? QStringLiteral("info, no episode")
                                                            : QStringLiteral("no info");
        if (r.mode == QLatin1String("seed") && openedInfo) {
            // What a viewer leaves behind: one watched episode in the local history.
            QCoro::Task<> saving = HistoryService::to().addOrUpdateHistory(
                3600, 61, *openedInfo, QStringLiteral("https://127.0.0.1/seed.mp4"), openedEpisode, QStringLiteral("第1集"));
            try {
                co_await std::move(saving);
            } catch (const std::exception&) {
                // the remote half may refuse; the local entry is what the cells check
            }
        }
    }

    phase(QStringLiteral("back"));
    userAction(QStringLiteral("discover"), [] { SideBarController::to().onSelectDiscover(); });
    co_await QCoro::sleepFor(300ms);

    phase(QStringLiteral("flush"));
    if (r.mode == QLatin1String("seed")) {
        const QStringList locales = LocalizationService::to().supportsLocales();
        co_await LocalizationService::to().updateLocale(locales.value(locales.size() - 1));
    }
    // Writes complete in order: once this one is on disk, every earlier one is.
    co_await StorageService::to().setString(QStringLiteral("robustness_probe"), r.mode);
    const QString token = StorageStone::token();
    const QString seeded = qEnvironmentVariable(kTokenVar);
    v[QStringLiteral("token")] = token.isEmpty() ? QStringLiteral("empty")
                                 : seeded.isEmpty() || token == seeded ? QStringLiteral("kept")
                                                                       : QStringLiteral("renewed");
    if (r.mode == QLatin1String("seed")) v[QStringLiteral("seedToken")] = token;
    r.finished = true;
    QCoreApplication::quit();
}

void configure(QQuickView&) {
    Run& r = run();
    QFile ports(qEnvironmentVariable(kPortsVar));
    ports.open(QIODevice::ReadOnly);
    const QJsonObject p = QJsonDocument::fromJson(ports.readAll()).object();
    HostSettings hosts;
    for (const QJsonValue& port : p.value(QStringLiteral("api")).toArray())
        hosts.productionHosts << QStringLiteral("127.0.0.1:%1").arg(port.toInt());
    hosts.uatHost = hosts.productionHosts.value(0);
    ApiUrl::setHostSettings(hosts);
    const QString aux = QStringLiteral("https://127.0.0.1:%1").arg(p.value(QStringLiteral("aux")).toInt());
    r.verdict[QStringLiteral("aux")] = aux;

    // The service's authority for every client of the process: API, plain GETs, pictures.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable(kCaVar)));
    QSslConfiguration::setDefaultConfiguration(ssl);

    // Short deadlines keep the stalled cells short; the idle timers stay longer than them.
    r.deadlineMs = qEnvironmentVariableIntValue(kDeadlineVar) > 0 ? qEnvironmentVariableIntValue(kDeadlineVar) : 1200;
    const std::chrono::milliseconds deadline(r.deadlineMs);
    ApiProvider::instance().setTimeouts({deadline * 2, deadline * 2, deadline * 2, deadline});
    PlainHttp::setMaxTimeout(deadline);
}

} // namespace

int runChild(int argc, char** argv) {
    Rendering::chooseBeforeApplication();
    GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Rendering::choose(); // as the client draws on this machine
    Run& r = run();
    r.mode = qEnvironmentVariable(kModeVar);

    QQuickView window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setColor(QColor(0x0E, 0x0F, 0x13));
    Platform::install(&window);
    configure(window);

    QJsonArray guarded;
    // As run_main.cpp starts the application, with the service's addresses set in between.
    RunModeHolder::setMode(RunMode::production);
    CrashGuard::install();
    CrashGuard::setRecorder([&guarded](const QString& error, const QString&) { guarded.append(error.left(300)); });
    Tls::installExtraAuthorities();
    ImageCacheFactory::install(*window.engine());
    QObject::connect(&Loading::instance(), &Loading::changed, [&r] {
        const Loading& l = Loading::instance();
        if (!l.isVisible() || l.text().isEmpty()) return;
        if (r.toasts.isEmpty() || r.toasts.last().toString() != l.text()) r.toasts.append(l.text());
    });
    CrashGuard::spawn([&window, &r]() -> QCoro::Task<> {
        co_await Global::init();
        const QString aux = r.verdict.value(QStringLiteral("aux")).toString();
        ConfigService& config = ConfigService::to();
        config.setStatusUrl(QUrl(aux + QStringLiteral("/index/v1App")));
        config.setLocationUrl(QUrl(aux + QStringLiteral("/ip/location")));
        config.setExitHandler([&r](int code) {
            r.verdict[QStringLiteral("closedByStatus")] = code;
            QCoreApplication::quit();
        });
        MyApp::start(window);
        r.heartbeat.start();
        co_await browse();
    });
    // A script that never ends is a hang; the parent sees the missing verdict.
    const int code = app.exec();
    r.heartbeat.stop();
    CrashGuard::run([] { Registry::clear(); });

    QJsonObject& v = r.verdict;
    v[QStringLiteral("finished")] = r.finished;
    v[QStringLiteral("gapMs")] = qRound(r.heartbeat.maxGapMs());
    v[QStringLiteral("rawGapMs")] = qRound(r.heartbeat.maxRawGapMs());
    v[QStringLiteral("gapPhase")] = r.heartbeat.maxGapPhase();
    v[QStringLiteral("gapAtMs")] = r.heartbeat.maxGapAtMs();
    v[QStringLiteral("phases")] = QJsonArray::fromStringList(r.phasesDone);
    v[QStringLiteral("toasts")] = r.toasts;
    v[QStringLiteral("guarded")] = guarded;
    v[QStringLiteral("exitCode")] = code;
    std::printf("VERDICT %s\n", QJsonDocument(v).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

} // namespace velmoro::robustness
