/*
 * Drives the sensor event queue and the crash file through their services, with a fake sender in
 * place of the network. Each test starts on a new preferences file; a sensor service loads its
 * queue from there in init, so a stored queue must be written before putSensor is called. Uploads
 * then go to the fake sender, and tests compare what was sent with what is left in memory and in
 * storage. Crash tests go the other way: crashes are written to a JSON file, then turned into
 * sensor events and removed from it.
 */
#include "common/apis/api_exception.h"
#include "common/services/crash_reporter_service.h"
#include "common/services/sensor_event_service.h"
#include "crash_guard.h"
#include "global.h"
#include "services_fixture.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

using namespace velmoro;

namespace {
// Records every upload; `fail` decides which attempts the service refuses.
struct FakeUploads {
    struct Sent {
        QString event;
        QString phoneKey;
        QJsonObject properties;
        // Length of the service's queue at the moment of the send. It shows that a whole batch
        // leaves the queue before its first upload.
        qsizetype queuedWhileSending;
    };
    QList<Sent> sent;
    // Attempts are counted from 1 for each event name, so a test can refuse just the first try of
    // one event. By default nothing is refused.
    std::function<bool(const QString& event, int attempt)> fail = [](const QString&, int) { return false; };
    QHash<QString, int> attempts;

    // The returned lambda is a coroutine that reaches this object and the service through plain
    // pointers, so both must outlive every upload. Its parameters are taken by value, so the
    // coroutine holds its own copies.
    SensorEventService::Sender sender(SensorEventService* service) {
        return [this, service](QString event, QString phoneKey, QJsonObject properties) -> QCoro::Task<ApiResult> {
            // A new name starts at 0 in the hash, so its first upload sees attempt 1.
            const int attempt = ++attempts[event];
            sent.append({event, phoneKey, properties, service->queue().size()});
            ApiResult result;
            result.code = fail(event, attempt) ? 500 : 200;
            result.msg = result.code == 200 ? QStringLiteral("ok") : QStringLiteral("请求失败");
            co_return result;
        };
    }
    QStringList events() const {
        QStringList names;
        for (const Sent& s : sent) names << s.event;
        return names;
    }
};

// The queue as the preferences file holds it (not the storage's memory).
QStringList storedOnDisk() {
    const QSettings file(StorageService::to().filePath(), QSettings::IniFormat);
    // A missing key reads as "[]", so an absent queue and an empty one both give an empty list.
    const QString text = file.value(QLatin1String(StorageKeys::sensorEventQueue), QStringLiteral("[]")).toString();
    QStringList names;
    for (const SensorEvent& e : SensorEvent::decodeQueue(text.toUtf8())) names << e.event;
    return names;
}

// A missing or unreadable file gives empty bytes. These parse to an empty array, so tests can poll
// a file that is about to be replaced or deleted.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Opening truncates what was there, and the destructor of the file object flushes and closes it
// before the caller reads on. QVERIFY returns from this helper only, not from the calling test,
// though the failure is still recorded.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Grows over the whole run and is not reset between tests. All tests share one temporary
    // folder, so the number is what keeps two "docs" or "prefs.ini" paths apart.
    int m_serial = 0;
    FakeUploads m_uploads;

    QString fresh(const QString& name) { return m_dir.filePath(QStringLiteral("%1-%2").arg(++m_serial).arg(name)); }

    // The sender is set before init so that no upload can start without it. Moving the unique_ptr
    // into the registry leaves the object at its address, so the pointer held by the sender stays
    // valid.
    SensorEventService& putSensor() {
        auto service = std::make_unique<SensorEventService>();
        service->setSender(m_uploads.sender(service.get()));
        test::await(service->init());
        return Registry::put(std::move(service));
    }

    // Awaits each push before the next, so events enter the queue in order E0 to E(count-1). The
    // coroutine keeps a reference to the service, which must live until the task is done.
    static QCoro::Task<> pushMany(SensorEventService& service, int count) {
        for (int i = 0; i < count; ++i) {
            QJsonObject properties;
            properties.insert(QStringLiteral("n"), i);
            co_await service.pushEvent(QStringLiteral("E%1").arg(i), properties);
        }
    }

private Q_SLOTS:
    void init() {
        // Assigned in place: senders point at this member, and its address must not change between
        // tests.
        m_uploads = FakeUploads();
        test::putStorage(fresh(QStringLiteral("prefs.ini")));
    }
    void cleanup() { Registry::clear(); }

    void twentiethEventTriggersUpload() {
        SensorEventService& service = putSensor();
        test::await(pushMany(service, 19));
        // Runs the event loop for a moment, so an upload started too early, at 19 events or fewer,
        // would show up in the next check.
        QTest::qWait(50);
        QVERIFY(m_uploads.sent.isEmpty());
        test::await(service.pushEvent(QStringLiteral("E19"), {}));
        QTRY_COMPARE(m_uploads.sent.size(), 20);
        QTRY_VERIFY(service.queue().isEmpty());
    }

    void batchesOfTwenty() {
        // 45 events waiting from the previous run: the state a timer tick meets.
        QList<SensorEvent> stored;
        for (int i = 0; i < 45; ++i) stored.append({QStringLiteral("E%1").arg(i), {}, 0});
        // Written straight to storage because pushing 45 events would start an upload at the
        // twentieth and never build up this backlog.
        test::await(StorageService::to().setString(StorageKeys::sensorEventQueue,
                                                   QString::fromUtf8(SensorEvent::encodeQueue(stored))));
        SensorEventService& loaded = putSensor();
        QCOMPARE(loaded.queue().size(), 45);
        test::await(loaded.processQueue(false));
        QTRY_COMPARE(m_uploads.sent.size(), 45);
        // While the first 20 go, 25 wait; then 5; then none.
        QCOMPARE(m_uploads.sent.at(0).queuedWhileSending, 25);
        QCOMPARE(m_uploads.sent.at(19).queuedWhileSending, 25);
        // Index 19 is the last send of the first batch and index 20 the first of the second, so
        // the queue drops from 25 to 5 between them, not one event at a time. Index 40 opens the
        // last batch of 5.
        QCOMPARE(m_uploads.sent.at(20).queuedWhileSending, 5);
        QCOMPARE(m_uploads.sent.at(40).queuedWhileSending, 0);
        QCOMPARE(m_uploads.events().first(), QStringLiteral("E0"));
        QCOMPARE(m_uploads.events().last(), QStringLiteral("E44"));
        QTRY_COMPARE(StorageService::to().getString(StorageKeys::sensorEventQueue), QStringLiteral("[]"));
    }

    // Two pushes whose saves overlap: both events reach the file.
    void eventsPushedDuringASaveAreStored() {
        SensorEventService& service = putSensor();
        // QCoro tasks start running when called, not when awaited. Both pushes are therefore under
        // way before the first await, and the save for B can begin while the one for A is
        // unfinished.
        QCoro::Task<> first = service.pushEvent(QStringLiteral("A"), {});
        QCoro::Task<> second = service.pushEvent(QStringLiteral("B"), {});
        test::await(std::move(first));
        test::await(std::move(second));
        QCOMPARE(storedOnDisk(), (QStringList{"A", "B"}));
    }

    // A batch on its way to the service stays in the file until the service took it: a kill
    // during the upload must not lose it.
    void eventsBeingUploadedStayStored() {
        // Built by hand instead of with putSensor, because this sender must hold its uploads until
        // the test lets them go.
        auto service = std::make_unique<SensorEventService>();
        bool release = false;
        int accepted = 0;
        service->setSender([&](QString, QString, QJsonObject) -> QCoro::Task<ApiResult> {
            // Each round hands control back to the event loop for 5 ms, so the test body can go on
            // while the upload hangs. A plain loop would block the single thread that has to set
            // the flag.
            while (!release) {
                QTimer wait;
                wait.setSingleShot(true);
                wait.start(5);
                co_await wait;
            }
            ++accepted;
            ApiResult result;
            result.code = 200;
            co_return result;
        });
        test::await(service->init());
        SensorEventService& sensor = Registry::put(std::move(service));
        test::await(pushMany(sensor, 20)); // the twentieth starts an upload, held above
        QVERIFY(sensor.isProcessing());
        test::await(sensor.pushEvent(QStringLiteral("late"), {}));
        // Twenty events are on their way and "late" waits behind them. The file must hold both
        // groups, although the queue in memory has already given up the batch.
        QCOMPARE(storedOnDisk().size(), 21);
        release = true;
        // The test starts no second upload, so the service itself has to go on to "late" after the
        // first batch: 20 + 1 = 21.
        QTRY_COMPARE(accepted, 21);
        QTRY_COMPARE(storedOnDisk(), QStringList());
    }

    void retries_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("dropped");
        // The fourth attempt is the last one. With 4 failures it is refused too and the event is
        // dropped; with 3 failures that same attempt succeeds.
        QTest::newRow("four failures drop the event") << 4 << 4 << true;
        QTest::newRow("three failures then success") << 3 << 4 << false;
        QTest::newRow("one failure then success") << 1 << 2 << false;
    }
    void retries() {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(bool, dropped);
        test::LogCapture log;
        m_uploads.fail = [failures](const QString&, int attempt) { return attempt <= failures; };
        SensorEventService& service = putSensor();
        test::await(service.pushEvent(QStringLiteral("Flaky"), {}));
        test::await(service.processQueue(false));
        // An empty queue alone proves nothing, because a batch leaves the queue while it is being
        // sent. Only an idle service with an empty queue has finished its retries.
        QTRY_VERIFY(service.queue().isEmpty() && !service.isProcessing());
        // Leaves time for a surplus attempt to show up before the count is compared.
        QTest::qWait(20);
        QCOMPARE(m_uploads.attempts.value(QStringLiteral("Flaky")), attempts);
        QCOMPARE(test::LogCapture::contains(QStringLiteral("Sensor event failed after max retries: Flaky")), dropped);
    }

    void failedEventsReturnInReverseOrder() {
        // A and B fail once and C goes through. The failed ones come back with the later one in
        // front, so the second round sends B before A.
        m_uploads.fail = [](const QString& event, int attempt) { return event != QLatin1String("C") && attempt == 1; };
        SensorEventService& service = putSensor();
        for (const char* name : {"A", "B", "C"}) test::await(service.pushEvent(QString::fromLatin1(name), {}));
        test::await(service.processQueue(false));
        QTRY_COMPARE(m_uploads.events(), (QStringList{"A", "B", "C", "B", "A"}));
    }

    void storedQueueLoadsOnlyWhatMayBeRetried() {
        test::LogCapture log;
        // Five entries, two of which survive: "fresh" has no retryCount and counts as 0, and
        // "twice" with 2 still has a try left. "spent" has reached 3, the next entry has a number
        // as its name, and the last is not an object.
        test::await(StorageService::to().setString(
            StorageKeys::sensorEventQueue,
            QStringLiteral("[{\"event\":\"fresh\",\"properties\":{}},{\"event\":\"twice\",\"properties\":{},\"retryCount\":2},"
                           "{\"event\":\"spent\",\"properties\":{},\"retryCount\":3},{\"event\":7},\"junk\"]")));
        SensorEventService& service = putSensor();
        QCOMPARE(service.queue().size(), 2);
        QCOMPARE(service.queue().at(0).event, QStringLiteral("fresh"));
        QCOMPARE(service.queue().at(1), (SensorEvent{QStringLiteral("twice"), {}, 2}));
        QVERIFY(test::LogCapture::contains(QStringLiteral("Loaded 2 events from storage")));
    }

    void brokenStoredQueueIsDiscarded() {
        test::LogCapture log;
        // Text that is not JSON must cost no more than the old queue: init still completes, logs
        // the problem and leaves a service that accepts events.
        test::await(StorageService::to().setString(StorageKeys::sensorEventQueue, QStringLiteral("{not json")));
        SensorEventService& service = putSensor();
        QVERIFY(service.queue().isEmpty());
        QVERIFY(test::LogCapture::contains(QStringLiteral("stored queue unreadable")));
        // And the next change writes a sound queue again.
        test::await(service.pushEvent(QStringLiteral("after"), {}));
        QCOMPARE(SensorEvent::decodeQueue(StorageService::to().getString(StorageKeys::sensorEventQueue).toUtf8()).size(), 1);
    }

    void storedQueueLeavesOutSpentEvents() {
        // Event "b" has used its 3 retries and is gone after the round trip, while "a" with 0
        // comes back.
        const QByteArray json = SensorEvent::encodeQueue({{QStringLiteral("a"), {}, 0}, {QStringLiteral("b"), {}, 3}});
        const QList<SensorEvent> back = SensorEvent::decodeQueue(json);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.at(0).event, QStringLiteral("a"));
    }

    void firstStartEventOnlyOnce() {
        // Kept now because the storage that knows the path is gone once the registry is cleared.
        const QString prefs = StorageService::to().filePath();
        SensorEventService& service = putSensor();
        test::await(service.trackAppStart());
        test::await(service.trackAppStart());
        QCOMPARE(service.queue().size(), 2);
        QCOMPARE(service.queue().at(0).properties.value(QStringLiteral("$is_first_time")), QJsonValue(true));
        QCOMPARE(service.queue().at(1).properties.value(QStringLiteral("$is_first_time")), QJsonValue(false));
        const QJsonObject p = service.queue().at(0).properties;
        QCOMPARE(p.value(QStringLiteral("IOS_frame")).toString(), QStringLiteral("Qt"));
        QCOMPARE(p.value(QStringLiteral("$os")).toString(), QStringLiteral("MAC"));
        QCOMPARE(p.value(QStringLiteral("app_number")).toString(), QStringLiteral("A67"));
        QCOMPARE(p.value(QStringLiteral("$referrer_title")).toString(), QStringLiteral("/root"));
        QVERIFY(p.value(QStringLiteral("$lib_plugin_version")).isArray());

        // Plays a restart: new storage and service objects on the same file. The first-start mark
        // can then come only from what was stored, not from memory.
        Registry::clear();
        test::putStorage(prefs);
        SensorEventService& restarted = putSensor();
        QCOMPARE(restarted.queue().size(), 2); // the previous run's events wait for upload
        test::await(restarted.trackAppStart());
        QCOMPARE(restarted.queue().last().properties.value(QStringLiteral("$is_first_time")), QJsonValue(false));
    }

    void phoneKeyEmptyWithoutUserOrDevice() {
        SensorEventService& service = putSensor();
        test::await(service.pushEvent(QStringLiteral("x"), {}));
        test::await(service.processQueue(true));
        // Read without polling, so with true the send must have happened by the time the awaited
        // task is done.
        QCOMPARE(m_uploads.sent.size(), 1);
        QCOMPARE(m_uploads.sent.at(0).phoneKey, QString());
    }

    void durationCounters() {
        SensorEventService& service = putSensor();
        service.trackTimerStart(QStringLiteral("ViewMovieSvr"));
        QTRY_COMPARE_WITH_TIMEOUT(service.getEventDuration(QStringLiteral("ViewMovieSvr")), 1, 3000);
        service.trackTimerPause();
        // Long enough for a running counter to move on, so an unchanged value of 1 shows that the
        // pause holds. After the resume it goes on to 2 rather than starting again.
        QTest::qWait(1200);
        QCOMPARE(service.getEventDuration(QStringLiteral("ViewMovieSvr")), 1);
        service.trackTimerResume();
        QTRY_COMPARE_WITH_TIMEOUT(service.getEventDuration(QStringLiteral("ViewMovieSvr")), 2, 3000);
        service.trackTimerStop(QStringLiteral("ViewMovieSvr"));
        QCOMPARE(service.getEventDuration(QStringLiteral("unknown")), 0);
    }

    // ---- crash file ----

    void elevenCrashesKeepTheLastTen() {
        CrashReporterService reporter;
        // The path is only a name at this point and no such folder exists yet, so init has to
        // create both the folder and the file.
        reporter.setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter.init());
        QVERIFY(QFile::exists(reporter.filePath()));
        // The eleventh save pushes out the oldest entry: "error 1" goes, and "error 2" to "error
        // 11" remain in order.
        for (int i = 1; i <= 11; ++i) reporter.saveCrashEvent({}, QStringLiteral("error %1").arg(i), QStringLiteral("stack"));
        const QJsonArray events = QJsonDocument::fromJson(readFile(reporter.filePath())).array();
        QCOMPARE(events.size(), 10);
        QCOMPARE(events.first().toObject().value(QStringLiteral("errorMessage")).toString(), QStringLiteral("error 2"));
        QCOMPARE(events.last().toObject().value(QStringLiteral("errorMessage")).toString(), QStringLiteral("error 11"));
    }

    void brokenCrashFileIsReplaced() {
        CrashReporterService reporter;
        reporter.setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter.init());
        // The array is cut off, so nothing in it can be parsed. The next save starts a new array
        // holding just its own event.
        writeFile(reporter.filePath(), "[{\"errorMessage\": 3}, ");
        reporter.saveCrashEvent({{"k", "v"}}, QStringLiteral("new"), QStringLiteral("s"));
        const QJsonArray events = QJsonDocument::fromJson(readFile(reporter.filePath())).array();
        QCOMPARE(events.size(), 1);
        const std::optional<CrashEvent> event = CrashEvent::fromJson(events.first().toObject());
        QVERIFY(event);
        QCOMPARE(event->errorMessage, QStringLiteral("new"));
        QCOMPARE(event->additionalData, (QJsonObject{{"k", "v"}}));
    }

    // One damaged record in the file: the next crash keeps the sound ones beside itself.
    void brokenCrashRecordIsDroppedAlone() {
        CrashReporterService reporter;
        reporter.setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter.init());
        reporter.saveCrashEvent({}, QStringLiteral("old"), QStringLiteral("s"));
        QJsonArray stored = QJsonDocument::fromJson(readFile(reporter.filePath())).array();
        // The message is a number instead of a string, which makes this record unreadable. It is
        // placed first, so a reader that gave up at the first bad record would lose "old" as well.
        stored.prepend(QJsonObject{{"errorMessage", 3}});
        writeFile(reporter.filePath(), QJsonDocument(stored).toJson());
        reporter.saveCrashEvent({}, QStringLiteral("new"), QStringLiteral("s"));
        QStringList messages;
        for (const QJsonValue& v : QJsonDocument::fromJson(readFile(reporter.filePath())).array())
            messages << v.toObject().value(QStringLiteral("errorMessage")).toString();
        QCOMPARE(messages, (QStringList{"old", "new"}));
    }

    // A crash time no clock could give makes the event broken: the rest of the file still counts.
    void crashTimePastAnyDateIsBroken_data() {
        QTest::addColumn<double>("timestamp");
        QTest::addColumn<bool>("readable");
        QTest::newRow("now") << 1765790000123.0 << true;
        QTest::newRow("fraction") << 1.5 << true;
        // A signed 64-bit integer ends near 9.2e18 on either side, so 1e300 and -1e19 both lie
        // outside. Converting such a double to an integer is undefined in C++, so it has to be
        // refused beforehand.
        QTest::newRow("past 64 bits") << 1e300 << false;
        QTest::newRow("before 64 bits") << -1e19 << false;
    }
    void crashTimePastAnyDateIsBroken() {
        QFETCH(double, timestamp);
        QFETCH(bool, readable);
        const QJsonObject json{{"errorMessage", "e"}, {"errorStack", "s"}, {"timestamp", timestamp}, {"additionalData", QJsonObject()}};
        const std::optional<CrashEvent> event = CrashEvent::fromJson(json);
        QCOMPARE(event.has_value(), readable);
        // Compares two parsed events, not the raw JSON, so a fraction such as 1.5 need not survive
        // the first parse; what was parsed must then stay the same.
        if (event) QCOMPARE(CrashEvent::fromJson(event->toJson()), event);
    }

    void storedCrashesAreReportedTwiceEachThenDeleted() {
        SensorEventService& sensor = putSensor();
        CrashReporterService reporter;
        reporter.setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter.init());
        reporter.saveCrashEvent({}, QStringLiteral("first"), QStringLiteral("s1"));
        reporter.saveCrashEvent({}, QStringLiteral("second"), QStringLiteral("s2"));
        reporter.checkAndUploadCrashEvent();
        // The file stays until the reports are stored; a crash meanwhile stays for the next start.
        QVERIFY(QFile::exists(reporter.filePath()));
        reporter.saveCrashEvent({}, QStringLiteral("meanwhile"), QStringLiteral("s3"));
        // Two stored crashes give two events each, hence 4. The crash saved in between adds
        // nothing until the next check.
        QTRY_COMPARE(sensor.queue().size(), 4);
        // Only the reported crashes are taken out of the file. Deleting it whole would lose the
        // one saved meanwhile.
        QTRY_COMPARE(QJsonDocument::fromJson(readFile(reporter.filePath())).array().size(), 1);
        QCOMPARE(CrashEvent::fromJson(QJsonDocument::fromJson(readFile(reporter.filePath())).array().first().toObject())->errorMessage,
                 QStringLiteral("meanwhile"));
        // Stands for the next start. It reports the remaining crash, which brings the queue to 4 +
        // 2 = 6, and with nothing left the file itself goes.
        reporter.checkAndUploadCrashEvent();
        QTRY_VERIFY(!QFile::exists(reporter.filePath()));
        QTRY_COMPARE(sensor.queue().size(), 6);
        QStringList seen;
        for (const SensorEvent& e : sensor.queue())
            seen << e.event + QLatin1Char(':') + e.properties.value(QStringLiteral("app_crashed_reason")).toString();
        // Each crash gives its Svr event before the plain one.
        QVERIFY(seen.indexOf(QStringLiteral("AppCrashedSvr:first")) < seen.indexOf(QStringLiteral("AppCrashed:first")));
        QVERIFY(seen.indexOf(QStringLiteral("AppCrashedSvr:second")) < seen.indexOf(QStringLiteral("AppCrashed:second")));
        // The order between different crashes is left open, so the list is sorted before it is
        // compared. This also catches a missing event, for which indexOf above gives -1.
        seen.sort();
        QCOMPARE(seen, (QStringList{"AppCrashed:first", "AppCrashed:meanwhile", "AppCrashed:second", "AppCrashedSvr:first",
                                    "AppCrashedSvr:meanwhile", "AppCrashedSvr:second"}));
    }

    void emptyCrashFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("empty array") << QByteArray("[]") << true;
        QTest::newRow("not an array") << QByteArray("{\"a\":1}") << true;
        // A file of zero bytes is left where it is, unlike valid JSON that holds no crashes.
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void emptyCrashFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, deleted);
        SensorEventService& sensor = putSensor();
        CrashReporterService reporter;
        reporter.setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter.init());
        writeFile(reporter.filePath(), content);
        reporter.checkAndUploadCrashEvent();
        // Checked without polling, so with nothing to report the deletion must happen inside the
        // call itself.
        QCOMPARE(QFile::exists(reporter.filePath()), !deleted);
        QTest::qWait(20);
        QVERIFY(sensor.queue().isEmpty());
    }

    void crashHandlerRecordsThroughTheReporter() {
        auto reporter = std::make_unique<CrashReporterService>();
        reporter->setFolder(fresh(QStringLiteral("docs")));
        test::await(reporter->init());
        // Fetched before the move, after which the local pointer is null.
        const QString path = reporter->filePath();
        Registry::put(std::move(reporter));
        // Removes any recorder set earlier, so a recorded crash proves that connectCrashReporter
        // made the link.
        CrashGuard::setRecorder({});
        Global::connectCrashReporter(); // as start-up does
        CrashGuard::run([] { throw std::runtime_error("boom"); });
        // An ApiException passes through the same guard but must not count as a crash, so the file
        // ends up with the single "boom" entry.
        CrashGuard::run([] { throw ApiException("请求失败"); });
        // The recorder is set on the class, not on an object, and would otherwise stay in place
        // for later tests after the reporter is gone.
        CrashGuard::setRecorder({});
        const QJsonArray events = QJsonDocument::fromJson(readFile(path)).array();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().toObject().value(QStringLiteral("errorMessage")).toString(), QStringLiteral("boom"));
        QVERIFY(!events.first().toObject().value(QStringLiteral("errorStack")).toString().isEmpty());
    }

    void unusableFolderNeverThrows() {
        test::LogCapture log;
        const QString blocker = fresh(QStringLiteral("file"));
        writeFile(blocker, "x");
        CrashReporterService reporter;
        // No folder can be created below a regular file, so every file operation of the reporter
        // fails. Each call must still return normally and leave only a log line.
        reporter.setFolder(blocker + QStringLiteral("/docs")); // a folder inside a file
        test::await(reporter.init());
        reporter.saveCrashEvent({}, QStringLiteral("lost"), QString());
        reporter.checkAndUploadCrashEvent();
        QVERIFY(test::LogCapture::contains(QStringLiteral("[CrashReporterService] Failed to init crash log file: ")));
        QVERIFY(test::LogCapture::contains(QStringLiteral("[CrashReporterService] Failed to save crash event: ")));
    }
};

VELMORO_TEST_MAIN(TestAnalytics)
#include "tst_services_analytics.moc"
