/*
 * Shared set-up for the service tests: a ready StorageService in the registry and a capture of Qt
 * log output. Storage gets its file and secret store before init runs, and is registered once that
 * has finished. Captured lines sit in one static list under a mutex, since any thread may log.
 */
#pragma once

#include "common/services/storage_service.h"
#include "common/utils/registry.h"
#include "support/no_secret_store.h"
#include "support/test_support.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

namespace velmoro::test {

// Registers a fresh StorageService on its own file; `file` reopens an earlier one (a restart).
inline StorageService& putStorage(const QString& file) {
    auto storage = std::make_unique<StorageService>();
    storage->setFilePath(file);
    storage->setSecretStore(std::make_unique<NoSecretStore>());
    await(storage->init());
    return Registry::put(std::move(storage));
}

// Collects log lines ("category message") while alive.
class LogCapture {
public:
    LogCapture() {
        // The list is static and outlives each capture, so lines from an earlier test must go
        // before the handler starts adding new ones.
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static bool contains(const QString& text) {
        QMutexLocker lock(&mutex());
        for (const QString& line : lines())
            if (line.contains(text)) return true;
        return false;
    }

private:
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        QMutexLocker lock(&mutex());
        lines() << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace velmoro::test
