// The real client against the real local service, one fault on one endpoint per run: every
// endpoint a browse of the discover board, a channel and a title touches, times every fault
// kind. Each cell is a child process of this executable (the application offscreen, its own
// HOME seeded with a signed-in viewer's state); a cell fails on a crash, a hang, a GUI thread
// blocked over 100 ms, a screen that never settles, or state lost from the preferences file.

#include "browse_child.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <memory>

using namespace velmoro;
namespace rb = velmoro::robustness;

namespace {

// The comparison is strict: a gap of 100 ms passes and 101 ms fails. judge() and the rerun
// decision in runCells() both use this value and must agree on it.
constexpr int kMaxGapMs = 100;
// A gap over the limit fails a cell (a cell that fails on a gap alone runs once more: a shared
// machine can hold any process still once). VELMORO_GAPS_FAIL=0 only reports gaps, for
// profiling under load.
bool gapsFail() { return qEnvironmentVariable("VELMORO_GAPS_FAIL") != QLatin1String("0"); }
// Time for a whole child run, start-up included. Both runOne() and the watchdog in runCells() kill
// a child that takes longer.
constexpr int kCellTimeoutMs = 45000;
// Only handed to the child through kDeadlineVar; the waiting on this side goes by kCellTimeoutMs.
constexpr int kDeadlineMs = 1200;
// The one endpoint whose fault may make the application close itself; judge() fails any other cell
// that ends that way.
constexpr auto kStatusPath = "/index/v1App";

// One fault as the service's admin call takes it. A null or undefined arg means the kind has no
// argument, and runCells() then leaves "arg" out of the request.
struct Fault {
    QString kind;
    QJsonValue arg;
    // Gives "status:503" or plain "cut". The shape fault's "null" is a string, not a JSON null, so
    // it still shows as "shape:null".
    QString label() const { return arg.isNull() || arg.isUndefined() ? kind : kind + QLatin1Char(':') + arg.toVariant().toString(); }
};

// The table sort looks faults up with indexOf(), which needs this. The argument counts too, or
// status 500 and 503 would be the same fault.
bool operator==(const Fault& a, const Fault& b) { return a.kind == b.kind && a.arg == b.arg; }

// The order here is also the order of an endpoint's rows in the table. The 11 entries make 11
// cells per endpoint before the name filter.
const QList<Fault>& faultKinds() {
    static const QList<Fault> kinds{
        {QStringLiteral("status"), 500},      {QStringLiteral("status"), 503},
        {QStringLiteral("stall"), 30},        {QStringLiteral("cut"), {}},
        {QStringLiteral("malformed"), {}},    {QStringLiteral("shape"), QStringLiteral("array")},
        {QStringLiteral("shape"), QStringLiteral("text")}, {QStringLiteral("shape"), QStringLiteral("null")},
        {QStringLiteral("huge"), {}},         {QStringLiteral("unauthorized"), {}},
        {QStringLiteral("redirect"), {}},
    };
    return kinds;
}

struct Cell {
    QString endpoint; // empty: no fault
    Fault fault;
    // A heartbeat gap on a machine shared with other builds can be the neighbours' doing: a cell
    // whose only failure is a gap runs again, and fails when the gap comes back.
    int firstGapMs = 0;
    // Serves as the log label and as the text that VELMORO_ROBUSTNESS_ONLY is matched against, for
    // example "/Pc/Discover/GetIndex status:503".
    QString name() const { return endpoint.isEmpty() ? QStringLiteral("baseline") : endpoint + QLatin1Char(' ') + fault.label(); }
};

// A cell passes when failures is empty. The outcome only describes what was seen, and judge()
// leaves it empty when the child gave no verdict.
struct Result {
    Cell cell;
    QJsonObject verdict;
    QStringList failures;
    QString outcome;
    qint64 ms = 0;
};

// One local service; every lane has its own, so that a fault touches one cell only.
struct Lane {
    std::unique_ptr<QProcess> server;
    // Written by the service once it knows its ports; startLane() reads the aux port from it and
    // each child on this lane gets its path.
    QString portFile;
    QString requestLog;
    int aux = 0;
    bool busy = false;
};

// Copies files and creates their folders on the way, so empty folders are not carried over. The
// source path must have no trailing slash: the rest of each file's path, leading slash included,
// is appended to the target. QFile::copy does not overwrite, so the target should be a fresh
// folder.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

struct Prefs {
    QString token;
    QString locale;
    QString history;
};

// The path lies under the XDG_CONFIG_HOME that startChild() sets. A missing file or key gives an
// empty string, which the callers treat as lost state.
Prefs readPrefs(const QString& home) {
    QSettings ini(home + QStringLiteral("/config/Velmoro/Velmoro_Media/preferences.ini"), QSettings::IniFormat);
    return {ini.value(QStringLiteral("token")).toString(), ini.value(QStringLiteral("locale")).toString(),
            ini.value(QStringLiteral("video_history")).toString()};
}

} // namespace

// The test functions depend on each other in their declared order: initTestCase() starts the lanes
// and makes the seed state, baseline() records the faultless verdict and the endpoints, and the
// last function crosses those endpoints with the faults. Each cell gets its own copy of the seed
// home, so state damaged by one cell cannot reach the next.
class TestRobustness : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_dataDir;
    QString m_ca;
    QString m_self;
    // The callbacks in runCells() hold references to these elements, so the vector must not change
    // size once cells run. It is declared after m_root and so destroyed before it: the services
    // end before their folder is removed.
    std::vector<Lane> m_lanes;
    QNetworkAccessManager m_network;
    QString m_seedHome;
    // Filled after the seed run, which therefore gets an empty token and title in its environment.
    Prefs m_seed;
    QString m_seedVod;
    // Still empty while the baseline cell itself is judged, so that cell's outcome lists the state
    // of its screens as differences.
    QJsonObject m_baseline;
    // Stays empty when baseline() fails, and the fault table is then skipped.
    QStringList m_endpoints;
    int m_homes = 0;

    // Starts the service and waits until its aux port is known. False when the process does not
    // start, exits early, takes over 30 s or names no aux port.
    bool startLane(Lane& lane, int index) {
        const QString binary = qEnvironmentVariable("VELMORO_BINARY_DIR") + QStringLiteral("/bin/velmoro-devserver");
        lane.portFile = m_root.filePath(QStringLiteral("ports-%1.json").arg(index));
        lane.requestLog = m_root.filePath(QStringLiteral("requests-%1.log").arg(index));
        lane.server = std::make_unique<QProcess>();
        lane.server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lane.server->setStandardOutputFile(QProcess::nullDevice());
        // One data folder: the same authority and token key on every lane, so the seeded token
        // is good everywhere.
        lane.server->start(binary, {"--ports", "0,0,0,0", "--aux-port", "0", "--port-file", lane.portFile, "--data-dir",
                                    m_dataDir, "--media-dir", m_root.filePath(QStringLiteral("media")),
                                    "--request-log", lane.requestLog});
        if (!lane.server->waitForStarted()) return false;
        QElapsedTimer clock;
        clock.start();
        // The ports are passed as 0, so the real ones are known only from this file. The size
        // check keeps a file that was created but not yet written from counting as ready.
        while (!(QFile::exists(lane.portFile) && QFile(lane.portFile).size() > 0)) {
            // An exited service will not write the file any more, so its end stops the wait early.
            // The qWait() below handles events between the checks.
            if (clock.elapsed() > 30000 || lane.server->state() == QProcess::NotRunning) return false;
            QTest::qWait(50);
        }
        QFile f(lane.portFile);
        f.open(QIODevice::ReadOnly);
        // Unreadable JSON or a missing key gives 0, which the next line turns into a failed start.
        lane.aux = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("aux")).toInt();
        return lane.aux > 0;
    }

    // Posts one command to the lane's service and waits for the answer; only HTTP 200 counts as
    // accepted. The nested loop goes on delivering events, so handlers of other lanes can run
    // before this returns.
    bool admin(const Lane& lane, const QString& path, const QJsonObject& body) {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/admin/%2").arg(lane.aux).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The service's certificate comes from the local authority in the data folder, which the
        // system's default list does not hold.
        ssl.addCaCertificates(QSslCertificate::fromPath(m_ca));
        request.setSslConfiguration(ssl);
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that had already finished would not emit the signal again, and the loop would
        // wait forever.
        if (!reply->isFinished()) loop.exec();
        // Without an HTTP answer, as on a refused connection, the attribute is invalid and reads
        // as 0.
        const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (!ok) qWarning().noquote() << "admin" << path << "refused:" << reply->readAll();
        return ok;
    }

    // Each call gives a new numbered folder; the seed run takes home-1. Only config and data are
    // copied, so every cell starts with an empty cache.
    QString freshHome(bool seeded) {
        const QString home = m_root.filePath(QStringLiteral("home-%1").arg(++m_homes));
        QDir().mkpath(home);
        if (seeded) {
            copyTree(m_seedHome + QStringLiteral("/config"), home + QStringLiteral("/config"));
            copyTree(m_seedHome + QStringLiteral("/data"), home + QStringLiteral("/data"));
        }
        return home;
    }

    // Returns at once with the child starting; the caller must delete it. runOne() holds it in a
    // unique_ptr, runCells() uses deleteLater(). Standard output stays a pipe for verdictOf(),
    // while standard error goes to a file in the child's home.
    QProcess* startChild(const Lane& lane, const QString& mode, const QString& home) {
        auto* child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable is what makes main() of the same executable take the child branch instead
        // of running the tests.
        env.insert(QString::fromLatin1(rb::kModeVar), mode);
        env.insert(QString::fromLatin1(rb::kPortsVar), lane.portFile);
        env.insert(QString::fromLatin1(rb::kCaVar), m_ca);
        env.insert(QString::fromLatin1(rb::kDeadlineVar), QString::number(kDeadlineMs));
        env.insert(QString::fromLatin1(rb::kVodVar), m_seedVod);
        env.insert(QString::fromLatin1(rb::kTokenVar), m_seed.token);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the token goes to the file
        child->setProcessEnvironment(env);
        child->setStandardErrorFile(home + QStringLiteral("/stderr.log"));
        child->start(m_self, {});
        return child;
    }

    // Takes the first line starting with "VERDICT " and parses what follows its 8 characters.
    // Reading empties the output buffer, so call it once per child, after its end. No such line or
    // broken JSON gives an empty object.
    static QJsonObject verdictOf(QProcess& child) {
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines)
            if (line.startsWith("VERDICT ")) return QJsonDocument::fromJson(line.mid(8)).object();
        return {};
    }

    // Runs a child to its end on the given lane (nested loop); the verdict, or empty.
    QJsonObject runOne(const Lane& lane, const QString& mode, const QString& home) {
        std::unique_ptr<QProcess> child(startChild(lane, mode, home));
        if (!child->waitForFinished(kCellTimeoutMs)) {
            // A child over its time yields the same empty verdict as one that printed none, so the
            // seed check needs only one test for both.
            child->kill();
            child->waitForFinished(2000);
            return {};
        }
        return verdictOf(*child);
    }

    // Fills r.failures and r.outcome from the exit state, the verdict and the preferences file.
    // Call it only after the child has ended, so that the file is in its final state.
    void judge(Result& r, QProcess& child, bool timedOut, const QString& home) {
        const QJsonObject& v = r.verdict;
        QStringList& fail = r.failures;
        // The time-out is tested first because the watchdog's kill also shows as a CrashExit; in
        // another order a hang would be reported as a crash.
        if (timedOut) fail << QStringLiteral("hang: no end in %1 s").arg(kCellTimeoutMs / 1000);
        else if (child.exitStatus() == QProcess::CrashExit) fail << QStringLiteral("crash");
        else if (child.exitCode() != 0) fail << QStringLiteral("abnormal exit %1").arg(child.exitCode());
        else if (v.isEmpty()) fail << QStringLiteral("no verdict");
        // The exit state alone decides here. A child that printed its verdict and then crashed
        // goes on and can collect further failures.
        if (v.isEmpty()) return;

        const bool closed = v.contains(QStringLiteral("closedByStatus"));
        if (closed && r.cell.endpoint != QLatin1String(kStatusPath)) fail << QStringLiteral("closed by the status check");
        // A run closed by the status check is excused from finishing the script; the line above
        // has already limited that to the status endpoint.
        if (!closed && !v.value(QStringLiteral("finished")).toBool()) fail << QStringLiteral("script did not finish");
        const int gap = v.value(QStringLiteral("gapMs")).toInt();
        if (gap > kMaxGapMs && gapsFail())
            fail << QStringLiteral("GUI thread blocked %1 ms in %2").arg(gap).arg(v.value(QStringLiteral("gapPhase")).toString());
        for (const char* screen : {"discover", "category", "player"})
            if (v.value(QLatin1String(screen)).toString() == QLatin1String("loading"))
                fail << QStringLiteral("%1 never settled").arg(QLatin1String(screen));

        const Prefs after = readPrefs(home);
        const QString token = v.value(QStringLiteral("token")).toString();
        // A child that closed before finishing its script is not held to the token and the
        // history. The language below must survive in every case.
        if (!closed || v.value(QStringLiteral("finished")).toBool()) {
            if (after.token.isEmpty()) fail << QStringLiteral("token lost");
            // A session that ended clears the viewer's history on purpose.
            if (token == QLatin1String("kept") && !after.history.contains(m_seedVod)) fail << QStringLiteral("history lost");
        }
        if (after.locale != m_seed.locale) fail << QStringLiteral("preference lost");

        // What the viewer saw, as far as it differs from the run without a fault.
        QStringList seen;
        for (const QJsonValue& t : v.value(QStringLiteral("toasts")).toArray())
            seen << QStringLiteral("toast “%1”").arg(t.toString());
        for (const char* screen : {"discover", "category", "player"}) {
            // An empty state means the script did not get to that screen: with "board" in the
            // baseline and nothing here, the outcome reads "discover: not reached".
            const QString state = v.value(QLatin1String(screen)).toString();
            if (state != m_baseline.value(QLatin1String(screen)).toString())
                seen << QStringLiteral("%1: %2").arg(QLatin1String(screen), state.isEmpty() ? QStringLiteral("not reached") : state);
        }
        // A new token or a sign-out is described to the reader but is no failure by itself; the
        // same goes for guarded errors.
        if (token == QLatin1String("renewed")) seen << QStringLiteral("signed in again (new token)");
        if (token == QLatin1String("empty")) seen << QStringLiteral("signed out");
        if (closed) seen << QStringLiteral("application closes (status check)");
        const int guarded = v.value(QStringLiteral("guarded")).toArray().size();
        if (guarded) seen << QStringLiteral("%1 error(s) caught by the crash guard").arg(guarded);
        r.outcome = seen.isEmpty() ? QStringLiteral("as without fault") : seen.join(QStringLiteral("; "));
    }

    // Runs the cells over all lanes, one child per lane at a time, and returns when the queue is
    // empty and no child runs. Results come in order of finishing, one per cell even when a cell
    // ran twice.
    QList<Result> runCells(const QList<Cell>& cells) {
        QList<Result> results;
        std::deque<Cell> queue(cells.begin(), cells.end());
        QEventLoop loop;
        int running = 0;
        // Gives a lane its next cell and returns without waiting; the child's finished handler
        // calls it again. It refers to locals of this frame, which loop.exec() below keeps alive.
        std::function<void(Lane&)> next = [&](Lane& lane) {
            if (queue.empty()) {
                // A lane that finds the queue empty just stops; only with no child left running
                // does it end the loop.
                if (running == 0) loop.quit();
                return;
            }
            const Cell cell = queue.front();
            // Taken off before the admin calls, whose nested loop may let another lane pick its
            // cell meanwhile.
            queue.pop_front();
            // The service outlives the cell, so the previous cell's fault would otherwise still
            // apply.
            admin(lane, QStringLiteral("clear"), {});
            QJsonObject fault{{"path", cell.endpoint}, {"kind", cell.fault.kind}};
            if (!cell.fault.arg.isNull() && !cell.fault.arg.isUndefined()) fault[QStringLiteral("arg")] = cell.fault.arg;
            if (!cell.endpoint.isEmpty() && !admin(lane, QStringLiteral("fault"), fault)) {
                // A refused fault is recorded as a failure without starting a child, which would
                // only repeat the baseline.
                results.append({cell, {}, {QStringLiteral("fault not accepted")}, {}, 0});
                // Goes on from the event loop rather than by a direct call, so a row of refusals
                // does not nest ever deeper.
                QTimer::singleShot(0, &loop, [&] { next(lane); });
                return;
            }
            const QString home = freshHome(true);
            QProcess* child = startChild(lane, QStringLiteral("cell"), home);
            ++running;
            // The clock and the flag outlive this call; the handlers' copies of the pointers keep
            // them until the child is deleted.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            auto timedOut = std::make_shared<bool>(false);
            // Owned by the child, so it goes away with it and cannot fire for a later one.
            auto watchdog = new QTimer(child);
            watchdog->setSingleShot(true);
            // The flag is set before the kill, so the finished handler already sees it when it
            // calls judge().
            connect(watchdog, &QTimer::timeout, child, [child, timedOut] {
                *timedOut = true;
                child->kill();
            });
            watchdog->start(kCellTimeoutMs);
            connect(child, &QProcess::finished, this, [&, child, cell, home, clock, timedOut, &lane = lane] {
                --running;
                Result r{cell, verdictOf(*child), {}, {}, clock->elapsed()};
                judge(r, *child, *timedOut, home);
                const int gap = r.verdict.value(QStringLiteral("gapMs")).toInt();
                // While gaps count as failures, one failure together with a gap over the limit
                // means the gap is the only one. A gap of 140 ms alone leads to a second run; 140
                // ms plus "token lost" makes two failures and is recorded at once.
                const bool onlyGap = r.failures.size() == 1 && gap > kMaxGapMs;
                if (onlyGap && cell.firstGapMs == 0) {
                    Cell again = cell;
                    again.firstGapMs = gap;
                    // Put in front, so the next() call below takes it straight away on the same
                    // lane. Its non-zero firstGapMs rules out a third run, and no result is stored
                    // for the first.
                    queue.push_front(again);
                    // Deferred because this code runs inside a signal of that very process object.
                    child->deleteLater();
                    next(lane);
                    return;
                }
                if (cell.firstGapMs > 0)
                    r.outcome += QStringLiteral(" (run twice: the first run's GUI thread blocked %1 ms)").arg(cell.firstGapMs);
                qInfo().noquote() << (r.failures.isEmpty() ? "PASS" : "FAIL") << r.cell.name() << "|" << r.outcome
                                  << (r.failures.isEmpty() ? QString() : "| " + r.failures.join(QStringLiteral("; ")))
                                  << QStringLiteral("(%1 ms, gap %2 ms at %3 ms in %4)")
                                         .arg(r.ms)
                                         .arg(r.verdict.value(QStringLiteral("gapMs")).toInt())
                                         .arg(r.verdict.value(QStringLiteral("gapAtMs")).toInt())
                                         .arg(r.verdict.value(QStringLiteral("gapPhase")).toString());
                results.append(r);
                child->deleteLater();
                next(lane);
            });
        };
        for (Lane& lane : m_lanes) next(lane);
        // When no cell was started, as with a filter that matches nothing, no handler would ever
        // quit the loop, so it must not be entered.
        if (running > 0 || !queue.empty()) loop.exec();
        return results;
    }

    // The paths the browse touched, from the request log of a lane.
    QStringList endpointsIn(const QString& log, qint64 from) {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        // Skips what the log held before the browse, such as the requests of the seed run.
        f.seek(from);
        QStringList paths;
        for (const QByteArray& line : f.readAll().split('\n')) {
            // The log has one JSON object per line; an empty or incomplete line gives an empty
            // path and is dropped by the test below.
            const QString path = QJsonDocument::fromJson(line).object().value(QStringLiteral("path")).toString();
            const bool api = path.startsWith(QLatin1String("/Pc/"));
            const bool aux = path == QLatin1String(kStatusPath) || path == QLatin1String("/ip/location");
            if ((api || aux) && !paths.contains(path)) paths << path;
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private slots:
    void initTestCase() {
        const QString binary = qEnvironmentVariable("VELMORO_BINARY_DIR") + QStringLiteral("/bin/velmoro-devserver");
        if (!QFile::exists(binary)) QSKIP("velmoro-devserver was not built");
        m_self = QCoreApplication::applicationFilePath();
        if (qEnvironmentVariableIsSet("VELMORO_ROBUSTNESS_KEEP")) {
            m_root.setAutoRemove(false);
            qInfo().noquote() << "homes and logs kept in" << m_root.path();
        }
        m_dataDir = m_root.filePath(QStringLiteral("data"));
        m_ca = m_dataDir + QStringLiteral("/ca.pem");
        QDir().mkpath(m_root.filePath(QStringLiteral("media")));
        // Two lanes by default. A set value of 0, or one that is not a number, gives one lane.
        const int lanes = qEnvironmentVariableIsSet("VELMORO_ROBUSTNESS_LANES")
                              ? qMax(1, qEnvironmentVariableIntValue("VELMORO_ROBUSTNESS_LANES"))
                              : 2;
        // All lanes are created before the first starts, so no element moves later.
        m_lanes.resize(static_cast<size_t>(lanes));
        for (int i = 0; i < lanes; ++i) QVERIFY2(startLane(m_lanes[static_cast<size_t>(i)], i), "the local service did not start");

        // A viewer's state: a guest token, one watched episode, a chosen language.
        m_seedHome = freshHome(false);
        // Runs before m_seed and m_seedVod are set; its home then becomes the template for every
        // cell.
        const QJsonObject seed = runOne(m_lanes[0], QStringLiteral("seed"), m_seedHome);
        QVERIFY2(seed.value(QStringLiteral("finished")).toBool(), QJsonDocument(seed).toJson(QJsonDocument::Compact).constData());
        m_seed = readPrefs(m_seedHome);
        m_seedVod = seed.value(QStringLiteral("vod")).toString();
        QVERIFY2(!m_seed.token.isEmpty(), "the seed run stored no token");
        // Both parts are needed: contains() is true for an empty title, and judge() later looks
        // for this same title in each cell's history.
        QVERIFY2(!m_seedVod.isEmpty() && m_seed.history.contains(m_seedVod), QJsonDocument(seed).toJson(QJsonDocument::Compact).constData());
        QVERIFY(!m_seed.locale.isEmpty());
    }

    void cleanupTestCase() {
        for (Lane& lane : m_lanes) {
            // This also runs after a failed initTestCase(), when some lanes may have no process
            // yet.
            if (!lane.server || lane.server->state() == QProcess::NotRunning) continue;
            lane.server->terminate();
            if (!lane.server->waitForFinished(5000)) lane.server->kill();
        }
    }

    // Without a fault every screen fills; the endpoints it touched make the rows of the table.
    void baseline() {
        // The size of lane 0's log marks where the browse begins. runCells() serves the lanes in
        // order, so a single cell runs on lane 0, and so does its rerun.
        const qint64 from = QFileInfo(m_lanes[0].requestLog).size();
        const QList<Result> results = runCells({Cell{}});
        QCOMPARE(results.size(), 1);
        const Result& r = results[0];
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QStringLiteral("; "))));
        m_baseline = r.verdict;
        QCOMPARE(m_baseline.value(QStringLiteral("discover")).toString(), QStringLiteral("board"));
        QCOMPARE(m_baseline.value(QStringLiteral("category")).toString(), QStringLiteral("shelves"));
        QCOMPARE(m_baseline.value(QStringLiteral("token")).toString(), QStringLiteral("kept"));
        QVERIFY(m_baseline.value(QStringLiteral("toasts")).toArray().isEmpty());
        // Comes after the checks above, so a failed baseline leaves the list empty.
        m_endpoints = endpointsIn(m_lanes[0].requestLog, from);
        qInfo().noquote() << "endpoints:" << m_endpoints.join(QStringLiteral(", "));
        QVERIFY(m_endpoints.contains(QStringLiteral("/Pc/Discover/GetIndex")) || m_endpoints.size() > 3);
    }

    void everyEndpointTimesEveryFault() {
        if (m_endpoints.isEmpty()) QSKIP("no baseline");
        // Unset gives an empty pattern, which matches every name and so selects the full table;
        // "status:50" picks both status faults of each endpoint.
        const QRegularExpression only(qEnvironmentVariable("VELMORO_ROBUSTNESS_ONLY"));
        QList<Cell> cells;
        for (const QString& endpoint : m_endpoints)
            for (const Fault& fault : faultKinds()) {
                Cell cell{endpoint, fault};
                if (only.match(cell.name()).hasMatch()) cells << cell;
            }
        QElapsedTimer clock;
        clock.start();
        const QList<Result> results = runCells(cells);
        // Each cell must have left exactly one result, whether it ran, ran twice or had its fault
        // refused.
        QCOMPARE(results.size(), cells.size());

        // The table of the README, written next to the build.
        QString table = QStringLiteral("| Endpoint | Fault | Outcome | Verdict |\n|---|---|---|---|\n");
        QStringList failed;
        QList<Result> sorted = results;
        // Results arrive in finishing order, which varies from run to run; sorting by endpoint and
        // then by place in faultKinds() keeps the written table stable.
        std::sort(sorted.begin(), sorted.end(), [](const Result& a, const Result& b) {
            return a.cell.endpoint != b.cell.endpoint ? a.cell.endpoint < b.cell.endpoint
                                                      : faultKinds().indexOf(a.cell.fault) < faultKinds().indexOf(b.cell.fault);
        });
        for (const Result& r : sorted) {
            table += QStringLiteral("| `%1` | %2 | %3 | %4 |\n")
                         .arg(r.cell.endpoint, r.cell.fault.label(), r.outcome,
                              r.failures.isEmpty() ? QStringLiteral("ok") : r.failures.join(QStringLiteral("; ")));
            if (!r.failures.isEmpty()) failed << r.cell.name() + QStringLiteral(": ") + r.failures.join(QStringLiteral("; "));
        }
        QFile out(qEnvironmentVariable("VELMORO_BINARY_DIR") + QStringLiteral("/robustness-table.md"));
        if (out.open(QIODevice::WriteOnly)) out.write(table.toUtf8());
        // Holds the longest time per action over all cells: 80 ms in one cell and 120 ms in
        // another give 120.
        QJsonObject slowestAction;
        int slowestGap = 0;
        for (const Result& r : results) {
            const QJsonObject actions = r.verdict.value(QStringLiteral("actionMs")).toObject();
            for (auto it = actions.begin(); it != actions.end(); ++it)
                slowestAction[it.key()] = qMax(slowestAction.value(it.key()).toInt(), it.value().toInt());
            slowestGap = qMax(slowestGap, r.verdict.value(QStringLiteral("gapMs")).toInt());
        }
        qInfo().noquote() << QStringLiteral("%1 cells in %2 s; longest heartbeat gap %3 ms; longest clicks (first build of a section) %4")
                                 .arg(results.size())
                                 .arg(clock.elapsed() / 1000)
                                 .arg(slowestGap)
                                 .arg(QString::fromUtf8(QJsonDocument(slowestAction).toJson(QJsonDocument::Compact)));
        // Checked last, so that the table and the summary are out even when cells failed.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv) {
    // Comes first so that a child runs none of the test set-up below and keeps the HOME and XDG
    // folders that startChild() gave it.
    if (qEnvironmentVariableIsSet(rb::kModeVar)) return rb::runChild(argc, argv);
    velmoro::test::isolateHome();
    // All cells run in one test function.
    qputenv("QTEST_FUNCTION_TIMEOUT", "900000");
    QGuiApplication app(argc, argv);
    TestRobustness tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_robustness.moc"
