/*
 * Keeps crash records as one JSON array on disk and turns them into usage events at a later start.
 * init prepares the file and sets m_filePath; saving and uploading both test that path first, so
 * init has to run before either. Saving reads the array, appends, trims and rewrites it
 * synchronously, while uploading reports the records from a spawned coroutine and then takes just
 * those records out of the file.
 */
#include "crash_reporter_service.h"

#include "common/services/sensor_event_service.h"
#include "crash_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCrashReporter, "CrashReporterService")

QByteArray readAll(const QString& path) {
    QFile file(path);
    // Throwing lets a caller tell an unreadable file from an empty one, so calls belong inside a
    // try block.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    return file.readAll();
}

// Takes the reported records out of the file; one saved while they were reported stays.
void removeReported(const QString& path, const QList<CrashEvent>& reported) {
    // The file is read again because saveCrashEvent may have rewritten it while the reports were
    // awaited: with A and B reported and C added meanwhile, only C is left.
    QJsonArray left;
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) {
        for (const QJsonValue& v : QJsonDocument::fromJson(current.readAll()).array()) {
            const std::optional<CrashEvent> e = v.isObject() ? CrashEvent::fromJson(v.toObject()) : std::nullopt;
            // An entry that does not parse leaves e empty and is dropped here as well.
            if (e && !reported.contains(*e)) left.append(v);
        }
        current.close();
    }
    // No file stands for no records: the upload returns early without one and the next save
    // creates it again.
    if (left.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    // If the open or the commit fails, the old file stays as it was and its records are reported
    // again at the next start.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(left).toJson(QJsonDocument::Compact));
        file.commit();
    }
}
} // namespace

// Only the default path is worked out here; the disk is first touched in init, so setFolder can
// still change the folder.
CrashReporterService::CrashReporterService(QObject* parent)
    : QObject(parent)
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) {}

QCoro::Task<CrashReporterService*> CrashReporterService::init() {
    initCrashLogFile();
    co_return this;
}

void CrashReporterService::initCrashLogFile() {
    try {
        if (m_folder.isEmpty()) throw std::runtime_error("no application data folder");
        const QString path = m_folder + QLatin1Char('/') + QLatin1String(kFileName);
        // An existing file is left alone, since it may hold records of an earlier run. A new one
        // starts with no bytes, which both readers take as no events.
        if (!QFile::exists(path)) {
            if (!QDir().mkpath(m_folder)) throw std::runtime_error("cannot create " + m_folder.toStdString());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        }
        // Assigned only after every step above has succeeded, so a non-empty path means the file
        // was there or could be created.
        m_filePath = path;
    } catch (const std::exception& e) {
        m_filePath.clear();
        qCWarning(lcCrashReporter).noquote() << "[CrashReporterService] Failed to init crash log file: " << e.what();
    }
}

void CrashReporterService::saveCrashEvent(const QJsonObject& additionalData, const QString& errorMessage,
                                          const QString& errorStack) {
    try {
        // Caught at the end of this method, so without a prepared file the event is only logged as
        // not saved.
        if (m_filePath.isEmpty()) throw std::runtime_error("no crash log file");
        QList<CrashEvent> events;
        if (QFile::exists(m_filePath)) {
            try {
                // Text that is not a JSON array gives an empty array here, not an exception, and
                // the list then starts with the new event alone.
                const QJsonDocument doc = QJsonDocument::fromJson(readAll(m_filePath));
                // A broken record is dropped alone; the others are still reported.
                for (const QJsonValue& v : doc.array()) {
                    const std::optional<CrashEvent> e = v.isObject() ? CrashEvent::fromJson(v.toObject()) : std::nullopt;
                    if (e) events.append(*e);
                    else qCInfo(lcCrashReporter) << "[CrashReporterService] skipping a broken crash event";
                }
            } catch (const std::exception& e) {
                qCInfo(lcCrashReporter).noquote() << "[CrashReporterService] crash file unreadable, starting anew:" << e.what();
                events.clear();
            }
        }
        // Appended last, which keeps the array ordered from oldest to newest; the trim below
        // relies on that.
        events.append(CrashEvent{errorMessage, errorStack, QDateTime::currentMSecsSinceEpoch(), additionalData});
        // With ten records stored, the new one makes eleven, and mid(1) drops the oldest.
        if (events.size() > kMaxEvents) events = events.mid(events.size() - kMaxEvents);
        QJsonArray array;
        for (const CrashEvent& e : events) array.append(e.toJson());
        // Written whole and renamed into place: a crash while writing never leaves half a file.
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
        // commit also fails when an earlier write did, so the result of write needs no check of
        // its own.
        if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception& e) {
        qCWarning(lcCrashReporter).noquote() << "[CrashReporterService] Failed to save crash event: " << e.what();
    }
}

void CrashReporterService::checkAndUploadCrashEvent() {
    try {
        if (m_filePath.isEmpty() || !QFile::exists(m_filePath)) return;
        const QByteArray content = readAll(m_filePath);
        // The empty file made by initCrashLogFile is the normal state before a first crash, so it
        // stays.
        if (content.trimmed().isEmpty()) return;
        const QJsonDocument doc = QJsonDocument::fromJson(content);
        QList<CrashEvent> events;
        if (doc.isArray()) {
            for (const QJsonValue& v : doc.array()) {
                const std::optional<CrashEvent> e = v.isObject() ? CrashEvent::fromJson(v.toObject()) : std::nullopt;
                if (!e) {
                    qCInfo(lcCrashReporter) << "[CrashReporterService] skipping a broken crash event";
                    continue;
                }
                events.append(*e);
            }
        }
        // A file without a usable record is deleted so that it is not parsed at every start.
        // Without a registered SensorEventService the file goes too, valid records included.
        if (events.isEmpty() || !SensorEventService::isRegistered()) {
            if (!QFile::remove(m_filePath)) throw std::runtime_error("cannot delete " + m_filePath.toStdString());
            return;
        }
        // The records leave the file only once their reports are in the stored usage queue: a
        // kill meanwhile reports them at the next start instead of never.
        const QString path = m_filePath;
        CrashGuard::spawn([events, path]() -> QCoro::Task<> {
            for (const CrashEvent& event : events) {
                // Asked again before each event because the service can go away during an await.
                // Leaving here skips removeReported, so if it goes after the first of three
                // reports, all three records stay for the next start.
                if (!SensorEventService::isRegistered()) co_return;
                co_await SensorEventService::to().trackAppCrashed(event);
            }
            removeReported(path, events);
        });
    } catch (const std::exception& e) {
        qCWarning(lcCrashReporter).noquote() << "[CrashReporterService] Failed to check and upload crash event: " << e.what();
    }
}

} // namespace velmoro
