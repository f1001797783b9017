#pragma once

#include "common/models/update_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace velmoro {

// The update alert (release notes, "立即更新" and, unless mandatory, "取消") and the download
// alert (status, progress bar, "取消"). MyApp draws both (UpdateAlert.qml) from these
// properties; the download itself is CrossPlatformUpdater's.
class UpdateAlertController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool updateVisible READ updateVisible NOTIFY updateChanged)
    Q_PROPERTY(QString versionName READ versionName NOTIFY updateChanged)
    Q_PROPERTY(QString contents READ contents NOTIFY updateChanged)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY updateChanged)
    Q_PROPERTY(bool downloadVisible READ downloadVisible NOTIFY downloadChanged)
    // A translation key; "下载中... @p%" takes `percent`.
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY downloadChanged)
    Q_PROPERTY(int percent READ percent NOTIFY downloadChanged)
    Q_PROPERTY(double progress READ progress NOTIFY downloadChanged)
public:
    static UpdateAlertController& instance();
    static UpdateAlertController* create(QQmlEngine*, QJSEngine*);

    // True when the user chose to update. Another alert replacing this one answers false.
    static QCoro::Task<bool> showUpdate(UpdateInfo info);
    // Opens the download alert and starts the download at once; while a download runs it only
    // shows that one's alert again (one transfer at a time: they would share the file).
    static void showDownload(QUrl url);
    // A download was started and has not ended (a cancelled one has).
    bool downloadRunning() const { return m_runningSerial != 0; }

    Q_INVOKABLE void answerUpdate(bool update);
    // A click outside the alert: closes it unless the update is mandatory.
    Q_INVOKABLE void dismissUpdate();
    // "取消": closes the download alert and stops the download.
    Q_INVOKABLE void cancelDownload();

    bool updateVisible() const { return m_updateVisible; }
    QString versionName() const { return m_info.versionName; }
    QString contents() const { return m_info.contents; }
    bool mandatory() const { return m_info.force; }
    bool downloadVisible() const { return m_downloadVisible; }
    QString statusKey() const { return m_statusKey; }
    int percent() const { return m_percent; }
    double progress() const { return m_progress; }

    // The download's reports (public for the tests that drive the alert's states).
    void downloadStarted(int serial);
    void downloadProgressed(int serial, double fraction);
    void downloadFailed(int serial, const QString& error);

Q_SIGNALS:
    void updateChanged();
    void downloadChanged();
    void updateAnswered(bool update);

private:
    UpdateAlertController() = default;
    int openDownload();

    UpdateInfo m_info;
    bool m_updateVisible = false;
    bool m_downloadVisible = false;
    QString m_statusKey;
    int m_percent = 0;
    double m_progress = 0;
    int m_downloadSerial = 0;
    int m_runningSerial = 0; // the serial of the download on its way; 0 for none
};

} // namespace velmoro
