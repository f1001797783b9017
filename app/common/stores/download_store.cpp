#include "common/stores/download_store.h"

#include "common/services/storage_service.h"
#include "crash_guard.h"

#include <QDir>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcDownload, "DownloadStore")
}

DownloadStore::DownloadStore(QObject* parent)
    : QObject(parent) {}

QString DownloadStore::defaultDownloadPath() {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        qCWarning(lcDownload).noquote() << QStringLiteral("获取默认下载目录失败: ") + QStringLiteral("HOME is not set");
        return QDir::tempPath();
    }
    return home + QStringLiteral("/Downloads");
}

void DownloadStore::loadDownloadPath() {
    const bool storage = StorageService::isRegistered();
    QString path = storage ? StorageStone::downloadPath() : QString();
    if (path.isEmpty()) {
        path = defaultDownloadPath();
        if (storage) {
            CrashGuard::spawn([path]() -> QCoro::Task<> {
                if (StorageService::isRegistered()) co_await StorageStone::setDownloadPath(path);
            });
        }
    }
    if (path == m_downloadPath) return;
    m_downloadPath = path;
    Q_EMIT downloadPathChanged();
}

} // namespace velmoro
