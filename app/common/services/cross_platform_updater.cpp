#include "common/services/cross_platform_updater.h"

#include "common/stores/download_store.h"
#include "platform/plain_http.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcUpdater, "CrossPlatformUpdater")

CrossPlatformUpdater::Result failed(QString error) {
    CrossPlatformUpdater::Result r;
    r.error = std::move(error);
    return r;
}
} // namespace

CrossPlatformUpdater::CrossPlatformUpdater(QObject* parent)
    : QObject(parent) {
    m_effects.targetFolder = &CrossPlatformUpdater::defaultTargetFolder;
    m_effects.openFile = [](const QString& path, QString* error) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
        if (error) *error = QStringLiteral("no handler for ") + QFileInfo(path).fileName();
        return false;
    };
    m_effects.exit = [](int code) { QCoreApplication::exit(code); };
}

QString CrossPlatformUpdater::defaultTargetFolder() {
    // A flagged folder is not made again here either: its disk may only be unplugged.
    if (const DownloadStore* store = Registry::find<DownloadStore>();
        store && !store->downloadPath().isEmpty() && store->folderIssue().isEmpty())
        return store->downloadPath();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) return downloads;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString CrossPlatformUpdater::fileNameFor(const QUrl& url) {
    const QString name = url.fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.size() > 200)
        return QStringLiteral("velmoro-update");
    return name;
}

void CrossPlatformUpdater::cancel() {
    ++m_cancelSerial;
    if (m_reply) m_reply->abort();
}

QCoro::Task<CrossPlatformUpdater::Result> CrossPlatformUpdater::downloadAndInstall(std::function<void(double)> onProgress,
                                                                                   QUrl url) {
    // An installer fetched in the clear could be swapped on the way.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return failed(QStringLiteral("not an https address: ") + url.toDisplayString());
    const QPointer<CrossPlatformUpdater> self(this);
    const int serial = m_cancelSerial;
    const QString folder = m_effects.targetFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) co_return failed(QStringLiteral("no download folder"));
    const QString path = QDir(folder).filePath(fileNameFor(url));

    // Written beside the target under a temporary name, renamed when complete.
    auto file = std::make_shared<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) co_return failed(file->errorString());

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(PlainHttp::sslConfiguration());
    // Stalled for this long: given up (the whole download may take much longer).
    request.setTransferTimeout(30000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QNetworkReply* raw = reply.get();
    m_reply = raw;
    bool writeFailed = false;
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, file, &writeFailed] {
        if (writeFailed) return;
        const QByteArray chunk = raw->readAll();
        if (file->write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
        }
    });
    // Without a length from the server the bar stays still: the reply's own last report names
    // the received size as the total, which would jump it to the end.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, onProgress](qint64 received, qint64 total) {
        if (total <= 0 || !onProgress || !raw->header(QNetworkRequest::ContentLengthHeader).isValid()) return;
        onProgress(static_cast<double>(received) / static_cast<double>(total));
    });
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    if (!writeFailed && raw->bytesAvailable() > 0) {
        const QByteArray rest = raw->readAll();
        writeFailed = file->write(rest) != rest.size();
    }
    raw->disconnect();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!self || self->m_cancelSerial != serial) {
        file->cancelWriting();
        Result r;
        r.cancelled = true;
        co_return r;
    }
    m_reply.clear();
    if (writeFailed) {
        file->cancelWriting();
        co_return failed(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file->errorString());
    }
    if (raw->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        file->cancelWriting();
        co_return failed(raw->error() != QNetworkReply::NoError ? raw->errorString()
                                                                : QStringLiteral("HTTP %1").arg(status));
    }
    if (!file->commit()) co_return failed(QStringLiteral("cannot save ") + path + QStringLiteral(": ") + file->errorString());
    qCInfo(lcUpdater).noquote() << "saved" << path;

    QString openError;
    if (!m_effects.openFile(path, &openError)) {
        Result r = failed(QStringLiteral("无法打开安装文件: ") + openError);
        r.path = path;
        co_return r;
    }
    // The installer is up: give its window a moment, then leave it the field.
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(kQuitDelayMs);
    // The timer's own awaiter: a signal wait on `timeout` binds its private-signal tag to null.
    co_await wait;
    if (!self) co_return Result{};
    Result r;
    r.path = path;
    if (m_cancelSerial != serial) {
        r.cancelled = true;
        co_return r;
    }
    r.ok = true;
    m_effects.exit(0);
    co_return r;
}

} // namespace velmoro
