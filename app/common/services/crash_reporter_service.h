#pragma once

#include "common/models/crash_event.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

namespace velmoro {

// Keeps uncaught errors in "crash_events.json" (the newest ten) and reports them as usage
// events at the next start. Never raises an error of its own: the crash handler calls it.
class CrashReporterService : public QObject, public Registered<CrashReporterService> {
    Q_OBJECT
public:
    explicit CrashReporterService(QObject* parent = nullptr);

    // Before init: the folder of the crash file (default: the application's data folder).
    void setFolder(const QString& folder) { m_folder = folder; }

    QCoro::Task<CrashReporterService*> init();

    // Synchronous on purpose: the event is on disk before anything else runs.
    void saveCrashEvent(const QJsonObject& additionalData, const QString& errorMessage, const QString& errorStack);
    // At start, once the root page is ready: two usage events per stored crash, then the file goes.
    void checkAndUploadCrashEvent();

    QString filePath() const { return m_filePath; }
    static constexpr auto kFileName = "crash_events.json";
    static constexpr int kMaxEvents = 10;

private:
    void initCrashLogFile();

    QString m_folder;
    QString m_filePath; // empty when the file could not be prepared
};

} // namespace velmoro
