#pragma once

#include "common/apis/api_result.h"
#include "common/models/crash_event.h"
#include "common/models/sensor_event.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmoro {

// Usage events: a persistent queue (mirrored to storage after every change, encoded and
// decoded on a worker thread), uploaded one event per request in batches of at most 20 on a
// 5 s timer with a forced flush every 30 s; an event is tried at most four times.
class SensorEventService : public QObject, public Registered<SensorEventService> {
    Q_OBJECT
public:
    // One upload: event name, phone key, properties. Defaults to "/Sensor/pushEvent".
    using Sender = std::function<QCoro::Task<ApiResult>(QString event, QString phoneKey, QJsonObject properties)>;
    // Route names of the navigation history, oldest first (Global connects the root navigation).
    using RouteHistory = std::function<QStringList()>;

    static constexpr int kBatchSize = 20;
    static constexpr int kUploadIntervalMs = 5000;
    static constexpr int kFlushIntervalMs = 30000;
    static constexpr auto kOs = "MAC";
    static constexpr auto kFrame = "Qt";

    explicit SensorEventService(QObject* parent = nullptr);
    ~SensorEventService() override;

    void setSender(Sender sender) { m_sender = std::move(sender); }
    void setRouteHistory(RouteHistory history) { m_routeHistory = std::move(history); }

    QCoro::Task<SensorEventService*> init();
    QCoro::Task<> onClose();

    QCoro::Task<> pushEvent(QString event, QJsonObject properties);
    QCoro::Task<> trackAppStart();
    QCoro::Task<> trackAppInstall();
    QCoro::Task<> trackAppCrashed(CrashEvent crash);
    QCoro::Task<> trackAdShow(QString adId, QString openType, QString placement);
    QCoro::Task<> trackAdClick(QString adId, QString openType, QString placement);

    // Duration counters in whole seconds.
    void trackTimerStart(const QString& name);
    void trackTimerPause();
    void trackTimerResume();
    void trackTimerStop(const QString& name);
    int getEventDuration(const QString& name) const { return m_durations.value(name, 0); }

    // One batch (at most 20, or everything queued when forced), then again while events remain.
    QCoro::Task<> processQueue(bool force);

    const QList<SensorEvent>& queue() const { return m_queue; }
    bool isProcessing() const { return m_processing; }
    // The signed-in user's id, else the device id, else "".
    static QString phoneKey();

    QCoro::Task<QJsonObject> startProperties();
    QCoro::Task<QJsonObject> crashProperties(const CrashEvent& crash);

private:
    void startTimers();
    void triggerBackgroundTask();
    QCoro::Task<QList<SensorEvent>> sendBatchEvents(const QList<SensorEvent>& events);
    QCoro::Task<> saveEventsToStorage();
    QCoro::Task<> loadEventsFromStorage();
    QJsonObject adProperties(const QString& adId, const QString& openType, const QString& placement) const;
    void startCounting(const QString& name);

    Sender m_sender;
    RouteHistory m_routeHistory;
    QList<SensorEvent> m_queue;
    QList<SensorEvent> m_sending; // taken from the queue, not yet accepted by the service
    bool m_processing = false;
    quint64 m_saveGeneration = 0;   // snapshots taken
    quint64 m_storedGeneration = 0; // newest snapshot handed to storage
    bool m_isFirstTimePushEvent = true;
    QTimer m_uploadTimer;
    QTimer m_flushTimer;
    QHash<QString, int> m_durations;
    QHash<QString, std::shared_ptr<QTimer>> m_durationTimers;
};

} // namespace velmoro
