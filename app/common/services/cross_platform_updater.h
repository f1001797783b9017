#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace velmoro {

// Downloads an offered installer into the download folder, opens it with the desktop's
// handler and quits so that the user can install. Only https addresses are downloaded; the
// file appears under its final name only once it is complete.
class CrossPlatformUpdater : public QObject, public Registered<CrossPlatformUpdater> {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        bool cancelled = false;
        QString error; // for the log
        QString path;  // the saved file
    };
    // What the desktop does; tests replace them.
    struct Effects {
        std::function<QString()> targetFolder;
        std::function<bool(const QString& path, QString* error)> openFile;
        std::function<void(int code)> exit;
    };

    explicit CrossPlatformUpdater(QObject* parent);
    QCoro::Task<CrossPlatformUpdater*> init() { co_return this; }
    Effects& effects() { return m_effects; }

    // `onProgress` gets received / total whenever the total is known.
    QCoro::Task<Result> downloadAndInstall(std::function<void(double)> onProgress, QUrl url);
    // Stops the download on its way (its partial file goes) and the quit after it.
    void cancel();
    bool isDownloading() const { return !m_reply.isNull(); }

    // The download folder: the chosen one, else the user's, else the application's documents.
    static QString defaultTargetFolder();
    // The name the address ends with; a name that could leave the folder or hide gives a
    // fixed one.
    static QString fileNameFor(const QUrl& url);
    static constexpr int kQuitDelayMs = 1000;

private:
    Effects m_effects;
    QPointer<QNetworkReply> m_reply;
    int m_cancelSerial = 0;
};

} // namespace velmoro
