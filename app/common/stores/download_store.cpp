/*
 * Keeps the download folder and a text key for what is wrong with it. At start loadDownloadPath
 * takes the stored folder or the default; later chooseFolder turns a picked URL into a path and
 * lets setFolder test, store and apply it. Both ways use checkFolder, and setPath and setIssue
 * signal only real changes. A folder that fails the check is kept at start, with its issue shown,
 * but refused when newly chosen.
 */
#include "common/stores/download_store.h"

#include "common/services/storage_service.h"
#include "common/services/translation_service.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryFile>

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
        // Without HOME the temporary folder stands in, so the result is never empty.
        return QDir::tempPath();
    }
    return home + QStringLiteral("/Downloads");
}

// The order matters: a file in the folder's place is caught before mkpath, and with MustExist a
// vanished folder is reported as Gone instead of being created.
DownloadStore::FolderCheck DownloadStore::checkFolder(const QString& path, Making making) {
    if (path.isEmpty() || QDir::isRelativePath(path)) return NotLocal;
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) return Missing;
    if (!info.exists() && making == MustExist) return Gone;
    if (!info.exists() && !QDir().mkpath(path)) return Missing;
    // A real write, not the permission bits: read-only mounts and ACLs only show this way.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".velmoro-write-XXXXXX")));
    // QTemporaryFile fills in the X's with a unique name and removes the file when probe goes out
    // of scope, so the test leaves nothing behind.
    if (!probe.open()) return NotWritable;
    return Usable;
}

// Returns a key for trText, not finished text. Each result has its own key, and the empty one
// means no issue.
QString DownloadStore::issueKey(FolderCheck check) {
    switch (check) {
    case Usable: return {};
    case Missing: return QStringLiteral("下载目录不存在且无法创建");
    case NotWritable: return QStringLiteral("下载目录无法写入");
    case NotLocal: return QStringLiteral("请选择本机上的文件夹");
    case Gone: return QStringLiteral("下载目录不存在");
    }
    return {};
}

void DownloadStore::loadDownloadPath() {
    const bool storage = StorageService::isRegistered();
    QString path = storage ? StorageStone::downloadPath() : QString();
    if (path.isEmpty()) {
        path = defaultDownloadPath();
        if (storage) {
            // Stores the default chosen just now, so the next start finds a path. The write runs
            // on its own and does not delay loading.
            CrashGuard::spawn([path]() -> QCoro::Task<> {
                if (StorageService::isRegistered()) co_await StorageStone::setDownloadPath(path);
            });
        }
    }
    setPath(path);
    // Only the default folder may be created at start. A stored folder elsewhere, say on a drive
    // that is not mounted, gives Gone, and no empty folder is made in its place.
    const FolderCheck check = checkFolder(path, path == defaultDownloadPath() ? MayMake : MustExist);
    if (check != Usable) qCWarning(lcDownload).noquote() << "download folder unusable:" << path << check;
    setIssue(check);
}

QCoro::Task<DownloadStore::FolderCheck> DownloadStore::setFolder(QString path) {
    // Brings spellings of one folder together, so "/a/b/../c/" becomes "/a/c" before it is tested,
    // stored and compared in setPath.
    path = QDir::cleanPath(path);
    const FolderCheck check = checkFolder(path, MayMake);
    // A refused choice leaves the folder and its state as they were.
    if (check != Usable) co_return check;
    const QPointer<DownloadStore> self(this);
    // Without storage the right side is not run and stored is false. The folder is applied all the
    // same, and the caller still gets Usable.
    const bool stored = StorageService::isRegistered() && co_await StorageStone::setDownloadPath(path);
    if (!self) co_return check;
    if (!stored) qCWarning(lcDownload).noquote() << "download folder not stored, kept for this run:" << path;
    setPath(path);
    setIssue(Usable);
    co_return check;
}

void DownloadStore::chooseFolder(const QUrl& folder) {
    // A URL that is not a local file becomes an empty path, which checkFolder answers with
    // NotLocal, so the viewer is asked for a folder on this machine.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    const QPointer<DownloadStore> self(this);
    CrashGuard::spawn([self, path]() -> QCoro::Task<> {
        if (!self) co_return;
        QCoro::Task<FolderCheck> setting = self->setFolder(path);
        const FolderCheck check = co_await std::move(setting);
        if (check == Usable) Loading::success(trText(QStringLiteral("下载目录已更改")));
        else Loading::error(trText(issueKey(check)));
    });
}

void DownloadStore::setPath(const QString& path) {
    if (path == m_downloadPath) return;
    m_downloadPath = path;
    Q_EMIT downloadPathChanged();
}

void DownloadStore::setIssue(FolderCheck check) {
    const QString key = issueKey(check);
    // Since the keys differ for each result, comparing them is as good as comparing the results,
    // and a repeated result sends no signal.
    if (key == m_folderIssue) return;
    m_folderIssue = key;
    Q_EMIT folderIssueChanged();
}

} // namespace velmoro
