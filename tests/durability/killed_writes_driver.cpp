// The client's state writers under SIGKILL. Each run first checks what the previous run left on
// disk (one verdict line on stdout), then saves progress, preferences, analytics events and crash
// records in a tight loop, numbered, until it is killed. scripts/killed-writes runs it many times.
//
// The journal (<home>/journal) says which write was started ("i N") and which had reached the
// file ("a N"); each line is one write(2), which a kill cannot tear apart from the page cache.
#include "common/services/crash_reporter_service.h"
#include "common/services/history_service.h"
#include "common/services/sensor_event_service.h"
#include "common/services/storage_service.h"
#include "common/services/user_config_service.h"
#include "common/stores/history_store.h"
#include "common/stores/user_config_store.h"
#include "common/utils/registry.h"
#include "crash_guard.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace velmoro;

namespace {
constexpr int kVideos = 40; // history entries the loop cycles through
constexpr auto kEvent = "durability_probe";

class NoSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString&) override { co_return std::nullopt; }
    QCoro::Task<bool> write(const QString&, const QString&) override { co_return false; }
    QCoro::Task<bool> remove(const QString&) override { co_return false; }
};

// Appends whole lines with one write(2) each: what reached the kernel survives SIGKILL.
class Journal {
public:
    explicit Journal(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600)) {}
    ~Journal() {
        if (m_fd >= 0) ::close(m_fd);
    }
    void line(const QByteArray& text) {
        const QByteArray l = text + '\n';
        if (::write(m_fd, l.constData(), size_t(l.size())) != l.size()) std::perror("journal");
    }

private:
    int m_fd;
};

struct Previous {
    qint64 issued = 0, acked = 0; // from "i N" / "a N"
    QSet<qint64> uploaded;        // "u N": the fake service accepted event N
};

Previous readJournal(const QString& path) {
    Previous p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return p;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.split(' ');
        if (parts.size() != 2) continue; // a torn last line cannot happen, but costs nothing
        bool ok = false;
        const qint64 n = parts[1].toLongLong(&ok);
        if (!ok) continue;
        if (parts[0] == "i")
            p.issued = std::max(p.issued, n);
        else if (parts[0] == "a")
            p.acked = std::max(p.acked, n);
        else if (parts[0] == "u")
            p.uploaded.insert(n);
    }
    return p;
}

UserConfig configOf(qint64 n) {
    return UserConfig{(n & 1) != 0, (n & 2) != 0};
}

VodInfo vodOf(qint64 n) {
    VodInfo v;
    v.vodId = QStringLiteral("v%1").arg(n % kVideos);
    v.vodTitle = QStringLiteral("标题 %1").arg(n % kVideos);
    v.pic = QStringLiteral("https://example.invalid/poster/%1.jpg").arg(n % kVideos);
    v.videoTag = {QStringLiteral("drama"), QStringLiteral("2024")};
    return v;
}

QCoro::Task<ApiResult> answered(int code) {
    ApiResult r;
    r.code = code;
    r.msg = QStringLiteral("ok");
    co_return r;
}

struct Verdict {
    QStringList problems; // each a corrupt load or a lost acknowledged write
    qint64 lost = 0;      // writes started but not on disk (the one in flight may be)
    QString detail;
};

// Reads everything the way the client does at start and compares it with the journal.
Verdict verify(const Previous& prev, const QString& configDir, const QString& dataDir) {
    Verdict v;
    const qint64 a = prev.acked, i = prev.issued;

    const QString prefs = StorageService::to().filePath();
    {
        const QSettings raw(prefs, QSettings::IniFormat);
        if (raw.status() != QSettings::NoError) v.problems << QStringLiteral("preferences file unreadable");
        if (a > 0 && !QFile::exists(prefs)) v.problems << QStringLiteral("preferences file gone");
    }
    auto& storage = StorageService::to();

    // History: the stored text must parse whole, and the store must load every entry of it.
    const QString historyText = storage.getString(QLatin1String(StorageKeys::videoHistory));
    qint64 newest = 0;
    int stored = 0;
    if (!historyText.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(historyText.toUtf8());
        if (!doc.isArray()) v.problems << QStringLiteral("history text is no JSON array");
        stored = int(doc.array().size());
    }
    for (const VideoHistory& h : HistoryStore::to().history())
        newest = std::max(newest, h.playPosition.value_or(0));
    if (HistoryStore::to().count() != stored)
        v.problems
            << QStringLiteral("history loaded %1 of %2 entries").arg(HistoryStore::to().count()).arg(stored);
    if (newest < a) v.problems << QStringLiteral("history at %1, acknowledged %2").arg(newest).arg(a);
    v.lost = std::max<qint64>(0, i - newest);

    // Preferences: the record of the acknowledged write or of the one in flight.
    const UserConfig config = UserConfigStore::to().userConfig();
    bool known = a == 0 && config == UserConfig{};
    for (qint64 k = std::max<qint64>(a, 1); k <= i; ++k)
        known = known || config == configOf(k);
    if (!known) v.problems << QStringLiteral("preferences %1, acknowledged %2").arg(config.toString()).arg(a);
    const qint64 marker = storage.getString(QStringLiteral("durability/last")).toLongLong();
    if (marker < a) v.problems << QStringLiteral("marker at %1, acknowledged %2").arg(marker).arg(a);

    // Analytics: every acknowledged event is queued on disk or was accepted by the service.
    QSet<qint64> queued;
    try {
        const QString text =
            storage.getString(QLatin1String(StorageKeys::sensorEventQueue), QStringLiteral("[]"));
        for (const SensorEvent& e : SensorEvent::decodeQueue(text.toUtf8()))
            if (e.event == QLatin1String(kEvent))
                queued.insert(e.properties.value(QLatin1String("seq")).toInteger());
    } catch (const std::exception& e) {
        v.problems << QStringLiteral("event queue unreadable: %1").arg(QString::fromUtf8(e.what()));
    }
    qint64 missing = 0;
    for (qint64 n = 1; n <= a; ++n)
        if (!queued.contains(n) && !prev.uploaded.contains(n)) ++missing;
    if (missing > 0) v.problems << QStringLiteral("%1 acknowledged events gone").arg(missing);
    // The service's in-memory queue holds what was on disk (an interrupted write made again may
    // have queued its event twice: at least once is what counts).
    QSet<qint64> loaded;
    for (const SensorEvent& e : SensorEventService::to().queue())
        if (e.event == QLatin1String(kEvent))
            loaded.insert(e.properties.value(QLatin1String("seq")).toInteger());
    if (loaded != queued)
        v.problems << QStringLiteral("queue loaded %1 of %2").arg(loaded.size()).arg(queued.size());

    // Crash file: parses whole, newest record no older than the acknowledged one.
    const QString crashPath = dataDir + QLatin1Char('/') + QLatin1String(CrashReporterService::kFileName);
    QFile crash(crashPath);
    if (crash.open(QIODevice::ReadOnly)) {
        const QByteArray content = crash.readAll();
        if (!content.trimmed().isEmpty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(content);
            if (!doc.isArray()) v.problems << QStringLiteral("crash file is no JSON array");
            qint64 newestCrash = 0;
            for (const QJsonValue& e : doc.array()) {
                const auto event = CrashEvent::fromJson(e.toObject());
                if (!event)
                    v.problems << QStringLiteral("broken crash record");
                else
                    newestCrash = std::max(newestCrash, event->errorMessage.toLongLong());
            }
            if (newestCrash < a)
                v.problems << QStringLiteral("crash file at %1, acknowledged %2").arg(newestCrash).arg(a);
        }
    } else if (a > 0) {
        v.problems << QStringLiteral("crash file gone");
    }

    // Leftovers of killed writes: temporary files beside the preferences (counted, not a failure).
    const QStringList litter = QDir(configDir).entryList({QStringLiteral("preferences.ini.*")}, QDir::Files);
    v.detail = QStringLiteral("acked=%1 issued=%2 history=%3 marker=%4 queued=%5 litter=%6")
                   .arg(a)
                   .arg(i)
                   .arg(newest)
                   .arg(marker)
                   .arg(queued.size())
                   .arg(litter.join(QLatin1Char(',')));
    return v;
}

QCoro::Task<> putServices() {
    auto storage = std::make_unique<StorageService>();
    storage->setSecretStore(std::make_unique<NoSecretStore>());
    co_await storage->init();
    Registry::put(std::move(storage));

    auto crash = std::make_unique<CrashReporterService>();
    co_await crash->init();
    Registry::put(std::move(crash));

    auto sensor = std::make_unique<SensorEventService>();
    co_await sensor->init();
    Registry::put(std::move(sensor));

    auto history = std::make_unique<HistoryService>();
    HistoryService::Remote remote;
    remote.add = [](QJsonObject) { return answered(200); };
    remote.index = [](int) { return answered(500); };
    remote.remove = [](QString) { return answered(200); };
    history->setRemote(remote);
    Registry::put(std::move(history));

    auto userConfig = std::make_unique<UserConfigService>();
    userConfig->setRequests([] { return answered(500); }, [](QJsonObject) { return answered(200); });
    Registry::put(std::move(userConfig));

    Registry::put(std::make_unique<HistoryStore>()).loadHistory();
    Registry::put(std::make_unique<UserConfigStore>()).loadConfig();
}

// A lock beside the preferences that names no process: what a kill between the lock's creation
// and its contents leaves.
int tornLocks(const QString& configDir) {
    int torn = 0;
    for (const QString& name :
         {QStringLiteral("preferences.ini.lock"), QStringLiteral("preferences.ini.lock.rmlock")}) {
        QFile lock(configDir + QLatin1Char('/') + name);
        if (!lock.open(QIODevice::ReadOnly)) continue;
        bool named = false;
        lock.readLine().trimmed().toLongLong(&named);
        torn += !named;
    }
    return torn;
}

QCoro::Task<> run(QString home, bool verifyOnly) {
    Journal journal(home + QStringLiteral("/journal"));
    const Previous prev = readJournal(home + QStringLiteral("/journal"));
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const int tornAtStart = tornLocks(configDir);
    co_await putServices();

    Verdict v = verify(prev, configDir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Left as found, it holds every write of this run for QLockFile's 30 s.
    if (tornLocks(configDir) > 0) v.problems << QStringLiteral("torn lock still there after start");
    v.detail += QStringLiteral(" torn_locks_found=%1").arg(tornAtStart);
    std::printf("verdict %s lost=%lld %s%s%s\n", v.problems.isEmpty() ? "ok" : "FAIL",
                static_cast<long long>(v.lost), qPrintable(v.detail),
                v.problems.isEmpty() ? "" : " problems: ", qPrintable(v.problems.join(QStringLiteral("; "))));
    std::fflush(stdout);
    if (verifyOnly) {
        QCoreApplication::exit(v.problems.isEmpty() ? 0 : 1);
        co_return;
    }

    // The fake service takes a little while per event, as a real one does, so that kills land
    // while a batch is being uploaded too.
    SensorEventService::to().setSender(
        [&journal](QString, QString, QJsonObject properties) -> QCoro::Task<ApiResult> {
            QTimer delay;
            delay.setSingleShot(true);
            delay.start(5);
            co_await delay;
            journal.line("u " + QByteArray::number(properties.value(QLatin1String("seq")).toInteger()));
            co_return co_await answered(200);
        });

    QElapsedTimer started;
    started.start();
    const QString markerKey = QStringLiteral("durability/last");
    const QString eventName = QLatin1String(kEvent);
    // From the first write not known to be done: the one a kill interrupted is made again.
    for (qint64 n = prev.acked + 1;; ++n) {
        journal.line("i " + QByteArray::number(n));
        const QString url = QStringLiteral("https://example.invalid/%1.m3u8").arg(n);
        const QString episode = QStringLiteral("第%1集").arg(n % 7);
        QCoro::Task<> progress =
            HistoryService::to().addOrUpdateHistory(3600, n, vodOf(n), url, n % 7, episode);
        co_await std::move(progress);
        co_await UserConfigService::to().updateConfig(configOf(n));
        QJsonObject properties;
        properties.insert(QStringLiteral("seq"), n);
        QCoro::Task<> event = SensorEventService::to().pushEvent(eventName, properties);
        co_await std::move(event);
        CrashReporterService::to().saveCrashEvent(properties, QString::number(n), QStringLiteral("stack"));
        // The writer thread keeps its order: once this is on disk, everything started before it is.
        QCoro::Task<bool> marker = StorageService::to().setString(markerKey, QString::number(n));
        co_await std::move(marker);
        journal.line("a " + QByteArray::number(n));
        if (n == prev.acked + 1) {
            // A stall here (a lock left by a killed run) would hold every write of this run.
            std::printf("first write after %lld ms\n", static_cast<long long>(started.elapsed()));
            std::fflush(stdout);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [--verify]\n", argv[0]);
        return 2;
    }
    const QByteArray home = argv[1];
    const bool verifyOnly = argc > 2 && QByteArray(argv[2]) == "--verify";
    QDir().mkpath(QString::fromLocal8Bit(home));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CACHE_HOME", home + "/cache");
    qputenv("XDG_RUNTIME_DIR", home + "/runtime");
    QDir().mkpath(QString::fromLocal8Bit(home + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(home + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the verdict goes to stdout; the services' own log lines are not wanted here.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");

    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    QTimer::singleShot(0, [&] {
        CrashGuard::spawn([&]() -> QCoro::Task<> { co_await run(QString::fromLocal8Bit(home), verifyOnly); });
    });
    const int rc = app.exec();
    Registry::clear();
    return rc;
}
