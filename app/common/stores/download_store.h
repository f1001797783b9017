#pragma once

#include "common/utils/registry.h"

#include <QObject>
#include <QQmlEngine>

namespace velmoro {

// The folder downloads go to, persisted under "download_path".
class DownloadStore : public QObject, public Registered<DownloadStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(DownloadStore)
    Q_PROPERTY(QString downloadPath READ downloadPath NOTIFY downloadPathChanged)
public:
    explicit DownloadStore(QObject* parent);

    // The stored folder; the first time the user's Downloads folder (HOME + "/Downloads"),
    // stored for the next start.
    void loadDownloadPath();
    // The folder used when none is stored: from HOME, the temporary folder without one.
    static QString defaultDownloadPath();
    QString downloadPath() const { return m_downloadPath; }

Q_SIGNALS:
    void downloadPathChanged();

private:
    QString m_downloadPath;
};

} // namespace velmoro
