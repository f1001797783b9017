/*
 * Collects usage events, keeps them in storage and sends them to the service in batches. The track
 * methods build an event's properties and hand it to pushEvent, which queues and saves it. A full
 * batch or one of two timers starts processQueue, which moves events from m_queue to m_sending,
 * sends them one by one and puts failed ones back. Both lists are saved together, so events on
 * their way survive a restart. JSON is encoded and decoded on a worker thread, while the lists
 * themselves are touched only by the service's own coroutines.
 */
#include "sensor_event_service.h"

#include "common/apis/api.h"
#include "common/services/config_service.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "crash_guard.h"
#include "platform/platform.h"

#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcSensor, "SensorEventService")

QString text(const std::optional<QString>& value) { return value.value_or(QString()); }

// What the client knows about itself for the preset properties, read once per event.
struct Context {
    // These defaults are what gets reported when no ConfigService is registered.
    QString appName, appVersion, model, deviceId, osVersion, networkType;
    bool hasAppName = false, isFirstDay = false, isNewSession = true;
    std::optional<Location> location;
    QString referrer = QStringLiteral("/root"), screenName;
    double width = 0, height = 0;
};

// The routes are read when the location has come: the screen shown then.
QCoro::Task<Context> readContext(SensorEventService::RouteHistory routeHistory) {
    Context c;
    if (ConfigService::isRegistered()) {
        ConfigService& config = ConfigService::to();
        c.hasAppName = config.packageInfo().has_value();
        c.appName = config.appName();
        c.appVersion = config.version();
        if (config.deviceInfo()) c.model = config.deviceInfo()->model;
        c.deviceId = config.deviceId();
        c.osVersion = config.osVersion();
        c.networkType = config.networkType();
        c.isFirstDay = config.isFirstDay();
        c.isNewSession = config.isNewSession();
        // Last: the service may be gone when the answer comes.
        c.location = co_await config.location();
    }
    const QStringList routes = routeHistory ? routeHistory() : QStringList();
    // The last route is the screen shown and the one before it the referrer: "/a", "/b", "/c" give
    // "/b" and "/c". With a single route the referrer stays "/root".
    if (routes.size() >= 2) c.referrer = routes.at(routes.size() - 2);
    if (!routes.isEmpty()) c.screenName = routes.last();
    // Without a main window the size stays 0 by 0, which startProperties reports as portrait.
    if (Platform::isInstalled() && Platform::mainWindow()) {
        c.width = Platform::mainWindow()->width();
        c.height = Platform::mainWindow()->height();
    }
    co_return c;
}

bool isUser() { return UserStore::isRegistered() && UserStore::to().isUser(); }

// The one worker thread of the client. (QCoro's own QFuture awaiter can resume the waiting
// coroutine twice when the future is already done; this waits for the watcher's signal once.)
template <class F> QCoro::Task<std::invoke_result_t<F>> onWorker(const F& work) {
    using R = std::invoke_result_t<F>;
    QFuture<R> future = QtConcurrent::run(work);
    QFutureWatcher<R> watcher;
    watcher.setFuture(future);
    // The watcher reports through this thread's event loop, so work that ends between the test and
    // the wait is still signalled.
    if (!future.isFinished()) co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return future.result();
}
} // namespace

// Only sets the timers up; they start in init, once the stored events are loaded.
SensorEventService::SensorEventService(QObject* parent)
    : QObject(parent)
    , m_sender([](QString event, QString phoneKey, QJsonObject properties) {
        return Api::pushEvent(std::move(event), std::move(phoneKey), std::move(properties));
    }) {
    m_uploadTimer.setInterval(kUploadIntervalMs);
    m_flushTimer.setInterval(kFlushIntervalMs);
    // The regular timer sends at most one batch and does nothing while another run is busy.
    connect(&m_uploadTimer, &QTimer::timeout, this, [this] {
        if (!m_queue.isEmpty()) CrashGuard::spawn([this]() -> QCoro::Task<> { co_await processQueue(false); });
    });
    // The flush timer sends the whole queue, even beside a run that is still waiting for answers.
    connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        if (!m_queue.isEmpty()) CrashGuard::spawn([this]() -> QCoro::Task<> { co_await processQueue(true); });
    });
}

SensorEventService::~SensorEventService() = default;

QCoro::Task<SensorEventService*> SensorEventService::init() {
    m_isFirstTimePushEvent = StorageService::to().getBool(StorageKeys::isFirstTimePushEvent);
    const QPointer<SensorEventService> self(this);
    co_await loadEventsFromStorage();
    // The service went during the load; `this` must not be used or returned any more.
    if (!self) co_return nullptr;
    startTimers();
    co_return this;
}

// Calling it again restarts both intervals from zero.
void SensorEventService::startTimers() {
    m_uploadTimer.stop();
    m_flushTimer.stop();
    m_uploadTimer.start();
    m_flushTimer.start();
}

QCoro::Task<> SensorEventService::onClose() {
    const QPointer<SensorEventService> self(this);
    // Forced, so what is queued goes out even if a batch is already under way. The timers stop
    // only after that.
    co_await processQueue(true);
    if (!self) co_return;
    m_uploadTimer.stop();
    m_flushTimer.stop();
}

// The signed-in user's id comes first, then the device id, then an empty string. It is asked for
// each event when it is sent, so an event queued before sign-in can go out under the user's id.
QString SensorEventService::phoneKey() {
    if (UserStore::isRegistered()) {
        const QString id = UserStore::to().userInfo().id.value_or(QString());
        if (!id.isEmpty()) return id;
    }
    return ConfigService::isRegistered() ? ConfigService::to().deviceId() : QString();
}

QCoro::Task<> SensorEventService::pushEvent(QString event, QJsonObject properties) {
    // A new event starts with no retries; processQueue raises the count after each failure.
    m_queue.append(SensorEvent{std::move(event), std::move(properties), 0});
    if (m_queue.size() >= kBatchSize) triggerBackgroundTask();
    // The event is covered even if the line above has already started a batch with it, because the
    // save writes m_sending as well as m_queue.
    co_await saveEventsToStorage();
}

void SensorEventService::triggerBackgroundTask() {
    // Nothing is lost by leaving while a run is busy: that run calls this again at its end if
    // events remain.
    if (m_queue.isEmpty() || m_processing) return;
    CrashGuard::spawn([this]() -> QCoro::Task<> { co_await processQueue(false); });
}

// Takes a batch off the front of the queue, or everything when forced, and sorts out the results.
// A forced run may overlap another one; they do not share events, because each removes its batch
// from m_queue before it first waits.
QCoro::Task<> SensorEventService::processQueue(bool force) {
    if ((m_processing && !force) || m_queue.isEmpty()) co_return;
    m_processing = true;
    QPointer<SensorEventService> self(this);
    try {
        const int count = force ? static_cast<int>(m_queue.size()) : std::min<int>(kBatchSize, m_queue.size());
        const QList<SensorEvent> batch = m_queue.mid(0, count);
        m_queue.remove(0, count);
        // Stored with the queue until the service has them: a kill meanwhile must not lose them.
        m_sending.append(batch);
        QCoro::Task<QList<SensorEvent>> sending = sendBatchEvents(batch);
        const QList<SensorEvent> failed = co_await std::move(sending);
        if (!self) co_return;
        // Removes one equal event for each one in the batch, so an identical event from an
        // overlapping run stays in m_sending.
        for (const SensorEvent& e : batch) m_sending.removeOne(e);
        for (const SensorEvent& e : failed) {
            // An event is sent at most four times: failures at counts 0, 1 and 2 put it back with
            // 1, 2 and 3, and a failure at 3 drops it.
            if (e.retryCount > 2) {
                qCWarning(lcSensor).noquote() << "[SensorEventService] Sensor event failed after max retries: " + e.event;
            } else {
                // Put at the front, so retries go before events that were queued later.
                m_queue.prepend(e.copyWith({}, {}, e.retryCount + 1));
            }
        }
        // Takes the delivered events out of storage and records the new retry counts.
        co_await saveEventsToStorage();
        if (!self) co_return;
    } catch (const std::exception& e) {
        qCWarning(lcSensor).noquote() << QStringLiteral("[SensorEventService] Error processing sensor event queue: ") +
                                             QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    m_processing = false;
    // The rest of the queue, retries included, follows without waiting for a timer.
    if (!m_queue.isEmpty()) triggerBackgroundTask();
}

// Sends in order, one request at a time, and returns the events that failed. `events` is a
// reference into the frame of processQueue, which waits for this coroutine and so keeps the batch
// alive.
QCoro::Task<QList<SensorEvent>> SensorEventService::sendBatchEvents(const QList<SensorEvent>& events) {
    QList<SensorEvent> failed;
    QPointer<SensorEventService> self(this);
    for (const SensorEvent& e : events) {
        // Checked before each event, because the sender and the key are reached through the
        // service. Events left unsent are not reported, but processQueue also stops when the
        // service is gone.
        if (!self) co_return failed;
        try {
            QCoro::Task<ApiResult> sending = m_sender(e.event, phoneKey(), e.properties);
            const ApiResult result = co_await std::move(sending);
            if (!result.ok()) {
                failed.append(e);
                qCInfo(lcSensor).noquote() << "[SensorEventService] Failed to send event: " + e.event + ", error: " + result.msg;
            }
        } catch (const std::exception& ex) {
            // An exception counts like a refusal and affects this event only; the rest of the
            // batch is still sent.
            failed.append(e);
            qCInfo(lcSensor).noquote() << "[SensorEventService] Failed to send event: " + e.event +
                                              ", exception: " + QString::fromUtf8(ex.what());
        }
    }
    co_return failed;
}

QCoro::Task<> SensorEventService::saveEventsToStorage() {
    // Every change is saved: a save skipped while another ran lost the events pushed meanwhile.
    const quint64 generation = ++m_saveGeneration;
    QPointer<SensorEventService> self(this);
    try {
        // Events being sent are older, so they come first. If the program ends after the service
        // took one but before the next save, that event is loaded and sent again.
        const QList<SensorEvent> copy = m_sending + m_queue;
        // Works on its own copy, as the lists may change on this thread while the worker encodes.
        auto encode = [copy] { return SensorEvent::encodeQueue(copy); };
        QCoro::Task<QByteArray> encoding = onWorker(encode);
        const QByteArray json = co_await std::move(encoding);
        if (!self) co_return;
        // Encodings can finish out of order; a newer snapshot already handed to storage wins.
        if (generation < m_storedGeneration) co_return;
        // If saves 4 and 5 are encoding and 5 finishes first, this becomes 5 and save 4 then stops
        // at the check above.
        m_storedGeneration = generation;
        QCoro::Task<bool> storing = StorageService::to().setString(StorageKeys::sensorEventQueue, QString::fromUtf8(json));
        co_await std::move(storing);
    } catch (const std::exception& e) {
        qCWarning(lcSensor).noquote() << QStringLiteral("[SensorEventService] Failed to save events to storage: ") +
                                             QString::fromUtf8(e.what());
    }
}

QCoro::Task<> SensorEventService::loadEventsFromStorage() {
    QPointer<SensorEventService> self(this);
    try {
        const QString stored = StorageService::to().getString(StorageKeys::sensorEventQueue, QStringLiteral("[]"));
        // Nothing has been stored, so there is no need to go to the worker.
        if (stored.isEmpty()) co_return;
        const QByteArray json = stored.toUtf8();
        // The worker only decodes; the log line is written back here.
        auto decode = [json]() -> std::pair<QList<SensorEvent>, QString> {
            // The error comes back as text in the result, so a queue that cannot be decoded is an
            // ordinary answer and not an exception from another thread.
            try {
                return {SensorEvent::decodeQueue(json), QString()};
            } catch (const std::exception& e) {
                return {QList<SensorEvent>(), QString::fromUtf8(e.what())};
            }
        };
        QCoro::Task<std::pair<QList<SensorEvent>, QString>> decoding = onWorker(decode);
        const auto [events, error] = co_await std::move(decoding);
        if (!self) co_return;
        if (!error.isEmpty())
            qCWarning(lcSensor).noquote() << "[SensorEventService] stored queue unreadable, discarded:" << error;
        // Appended, so events pushed during the load keep their place in front. After a decoding
        // error the list is empty and this adds nothing.
        m_queue.append(events);
        qCInfo(lcSensor).noquote() << QStringLiteral("[SensorEventService] Loaded %1 events from storage").arg(events.size());
    } catch (const std::exception& e) {
        qCWarning(lcSensor).noquote() << QStringLiteral("[SensorEventService] Failed to load events from storage: ") +
                                             QString::fromUtf8(e.what());
    }
}

// Gathers the properties of a start event. It has to wait for the location, and returns an empty
// object if the service goes meanwhile; trackAppStart checks for that itself before using the
// result.
QCoro::Task<QJsonObject> SensorEventService::startProperties() {
    const QPointer<SensorEventService> self(this);
    QCoro::Task<Context> reading = readContext(m_routeHistory);
    const Context c = co_await std::move(reading);
    if (!self) co_return QJsonObject();
    // Without a location the fields below are sent as empty strings, not left out.
    const Location loc = c.location.value_or(Location{});
    // offsetFromUtc is in seconds: UTC+8 gives 28800 / 60 = 480, and zones west of UTC give
    // negative minutes.
    const int offsetMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    // An unknown app name is sent as null, which keeps it apart from an empty one.
    QJsonObject p{
        {"$app_id", 1},
        {"$app_name", c.hasAppName ? QJsonValue(c.appName) : QJsonValue()},
        {"$app_version", c.appVersion},
        {"$brand", c.model},
        {"$carrier", text(loc.isp)},
        {"$city", text(loc.city)},
        {"$country", text(loc.country)},
        {"$device_id", c.deviceId},
        {"$ip", text(loc.ip)},
        {"$is_first_day", c.isFirstDay},
        {"$is_first_time", m_isFirstTimePushEvent},
        {"$is_login_id", isUser()},
        {"$lib", "API"},
        {"$lib_method", "API"},
        {"$lib_version", ""},
        {"$lib_plugin_version", QJsonArray()},
        {"$manufacturer", c.model},
        {"$model", c.model},
        {"$network_type", c.networkType},
        {"app_number", ConfigService::kAppNumber},
        {"$os", kOs},
        {"IOS_frame", kFrame},
        {"$os_version", c.osVersion},
        {"$province", text(loc.regionName)},
        {"$referrer_title", c.referrer},
        {"$resume_from_background", c.isNewSession},
        {"$screen_name", c.screenName},
        {"$screen_orientation", c.width > c.height ? "landscape" : "portrait"},
        {"$screen_width", c.width},
        {"$screen_height", c.height},
        {"$timezone_offset", offsetMinutes},
        {"$title", c.screenName},
    };
    co_return p;
}

QCoro::Task<> SensorEventService::trackAppStart() {
    const QPointer<SensorEventService> self(this);
    // Read before the first-time flag is cleared below; the other way round, the first start would
    // be reported as a later one.
    const QJsonObject properties = co_await startProperties();
    if (!self) co_return;
    if (m_isFirstTimePushEvent) {
        // Cleared in memory before the write is awaited, so another start event in the meantime
        // does not count as the first.
        m_isFirstTimePushEvent = false;
        co_await StorageService::to().setBool(StorageKeys::isFirstTimePushEvent, false);
        if (!self) co_return;
    }
    co_await pushEvent(QStringLiteral("AppStartSvr"), properties);
}

QCoro::Task<> SensorEventService::trackAppInstall() {
    const QPointer<SensorEventService> self(this);
    QCoro::Task<Context> reading = readContext(m_routeHistory);
    const Context c = co_await std::move(reading);
    // The storage read below and pushEvent belong after this check, since the wait for the
    // location may outlast the service.
    if (!self) co_return;
    const QJsonObject p{
        {"$ip", text(c.location.value_or(Location{}).ip)},
        {"DL_url", StorageService::to().getString(StorageKeys::resourceLink)},
        {"app_number", ConfigService::kAppNumber},
        {"$os", kOs},
        {"IOS_frame", kFrame},
        {"$os_version", c.osVersion},
    };
    co_await pushEvent(QStringLiteral("AppInstall_svr"), p);
}

// Needs no check of its own after the wait, because it uses no member from there on. `crash`
// refers to the parameter of trackAppCrashed, which waits for this coroutine and so keeps it
// alive.
QCoro::Task<QJsonObject> SensorEventService::crashProperties(const CrashEvent& crash) {
    QCoro::Task<Context> reading = readContext(m_routeHistory);
    const Context c = co_await std::move(reading);
    const Location loc = c.location.value_or(Location{});
    co_return QJsonObject{
        {"$app_id", 1},
        {"$app_name", c.hasAppName ? QJsonValue(c.appName) : QJsonValue()},
        {"$app_version", c.appVersion},
        {"$brand", c.model},
        {"$device_id", c.deviceId},
        {"$city", text(loc.city)},
        {"$country", text(loc.country)},
        {"$province", text(loc.regionName)},
        {"$ip", text(loc.ip)},
        {"$is_first_day", c.isFirstDay},
        {"$is_login_id", isUser()},
        {"$lib", "API"},
        {"$lib_method", "API"},
        {"$lib_version", ""},
        {"$lib_plugin_version", QJsonArray()},
        {"$manufacturer", c.model},
        {"$model", c.model},
        {"$network_type", c.networkType},
        {"app_number", ConfigService::kAppNumber},
        {"$os", kOs},
        {"IOS_frame", kFrame},
        {"$referrer_title", c.referrer},
        {"app_crashed_reason", crash.errorMessage},
    };
}

QCoro::Task<> SensorEventService::trackAppCrashed(CrashEvent crash) {
    const QPointer<SensorEventService> self(this);
    const QJsonObject properties = co_await crashProperties(crash);
    if (!self) co_return;
    // One crash is reported under two event names with the same properties, so the context is read
    // only once.
    co_await pushEvent(QStringLiteral("AppCrashedSvr"), properties);
    if (!self) co_return;
    co_await pushEvent(QStringLiteral("AppCrashed"), properties);
}

// System name and version are given both with and without the "$" prefix. Unlike the start
// properties these need no location, so they are ready at once.
QJsonObject SensorEventService::adProperties(const QString& adId, const QString& openType, const QString& placement) const {
    const QString osVersion = ConfigService::isRegistered() ? ConfigService::to().osVersion() : QString();
    return {{"adsvr_id", adId}, {"adsvr_open_type", openType}, {"adsvr_type", placement}, {"os", kOs},
            {"$os", kOs},       {"os_version", osVersion},      {"$os_version", osVersion}};
}

QCoro::Task<> SensorEventService::trackAdShow(QString adId, QString openType, QString placement) {
    co_await pushEvent(QStringLiteral("adsvr_show"), adProperties(adId, openType, placement));
}

QCoro::Task<> SensorEventService::trackAdClick(QString adId, QString openType, QString placement) {
    co_await pushEvent(QStringLiteral("adsvr_open"), adProperties(adId, openType, placement));
}

// Counts whole seconds by adding one at each tick; 3.7 seconds before a pause count as 3. The map
// holds the timer after this method returns, so removing its entry destroys the timer and ends the
// count.
void SensorEventService::startCounting(const QString& name) {
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(1000);
    connect(timer.get(), &QTimer::timeout, this, [this, name] { m_durations[name] += 1; });
    timer->start();
    m_durationTimers.insert(name, timer);
}

void SensorEventService::trackTimerStart(const QString& name) {
    // Starts from zero, where trackTimerResume goes on from the value reached.
    m_durations[name] = 0;
    m_durationTimers.remove(name);
    startCounting(name);
}

// Only the timer goes; the seconds in m_durations stay for the resume. Pause and resume act on
// this one name, whatever name trackTimerStart was given.
void SensorEventService::trackTimerPause() { m_durationTimers.remove(QStringLiteral("ViewMovieSvr")); }

void SensorEventService::trackTimerResume() {
    // Drops a timer that may still be running, so two never count the same name at double speed.
    m_durationTimers.remove(QStringLiteral("ViewMovieSvr"));
    startCounting(QStringLiteral("ViewMovieSvr"));
}

// The seconds counted stay in m_durations until the next start under this name resets them.
void SensorEventService::trackTimerStop(const QString& name) { m_durationTimers.remove(name); }

} // namespace velmoro
