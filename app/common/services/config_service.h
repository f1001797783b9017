#pragma once

#include "common/models/location.h"
#include "common/utils/registry.h"
#include "platform/app_lifecycle.h"
#include "platform/connectivity.h"
#include "platform/device_info.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmoro {

// What the client knows about itself and its surroundings: package and device information,
// network type, IP location, first run, how long it was away, and the moment the user enters
// the application (start event, first-run clipboard handling, status check, first syncs).
class ConfigService : public QObject, public Registered<ConfigService> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(ConfigService)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString networkType READ networkType NOTIFY networkTypeChanged)
    Q_PROPERTY(bool hasEnteredApp READ hasEnteredApp NOTIFY hasEnteredAppChanged)
public:
    static constexpr auto kAppNumber = "A67";
    static constexpr int kNewSessionAfterSeconds = 300;

    explicit ConfigService(QObject* parent);
    ~ConfigService() override;

    // Before init (tests): the status and location addresses, and what "exit" does.
    void setStatusUrl(const QUrl& url) { m_statusUrl = url; }
    void setLocationUrl(const QUrl& url) { m_locationUrl = url; }
    void setExitHandler(std::function<void(int)> handler) { m_exit = std::move(handler); }

    QCoro::Task<ConfigService*> init();
    // Runs once the root page is ready.
    QCoro::Task<> enterApp();
    QCoro::Task<> onClose();

    // Fetched on first use and cached; none (and nothing cached) when the service is unreachable.
    QCoro::Task<std::optional<Location>> location();
    QCoro::Task<std::optional<SystemConfig>> loadSystemConfig();
    // The feedback picture upload; "" when the answer has no url_pic.
    QCoro::Task<QString> uploadFile(QString path);
    QCoro::Task<> loadStatus();

    void didChangeAppLifecycleState(AppLifecycleState state);

    bool isFirstOpen() const { return m_isFirstOpen; }
    // Whether this process started as the first run (isFirstOpen is cleared during enterApp).
    bool isFirstDay() const { return m_isFirstDay; }
    bool hasEnteredApp() const { return m_hasEnteredApp; }
    bool isNewSession() const { return m_isNewSession; }
    QString networkType() const { return m_networkType; }
    const std::optional<PackageInfo>& packageInfo() const { return m_packageInfo; }
    const std::optional<DeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    const std::optional<Location>& cachedLocation() const { return m_location; }
    QString version() const;
    QString appName() const { return m_packageInfo ? m_packageInfo->appName : QString(); }
    QString osVersion() const;
    QString deviceId() const { return m_deviceInfo ? m_deviceInfo->systemGuid : QString(); }

    // The rules, on plain values.
    static bool isNewSessionFor(const QString& lastCloseTime, const QDateTime& now, QString* error = nullptr);
    static QString networkTypeFor(const QList<ConnectionKind>& kinds);
    struct ClipboardFindings {
        std::optional<QString> resourceLink;
        std::optional<QString> inviteCode;
    };
    static ClipboardFindings readClipboardText(const QString& text);

Q_SIGNALS:
    void networkTypeChanged();
    // At the start of enterApp.
    void hasEnteredAppChanged();
    // enterApp's own steps are done: what later features start then (preference and collection
    // syncs) is connected here.
    void entered();
    // First run: the clipboard was read, and an invitation code found in it is stored
    // (the automatic binding starts here).
    void firstRunClipboardRead();

private:
    QCoro::Task<> checkStartType();
    QCoro::Task<> saveLastCloseTime();
    QCoro::Task<> firstOpen();
    void initNetworkType();
    void updateNetworkType(const QList<ConnectionKind>& kinds);
    QCoro::Task<std::optional<Location>> fetchLocationData();

    QUrl m_statusUrl;
    QUrl m_locationUrl;
    std::function<void(int)> m_exit;
    AppLifecycle* m_lifecycle = nullptr;
    Connectivity* m_connectivity = nullptr;

    bool m_isFirstOpen = true;
    bool m_isFirstDay = true;
    bool m_hasEnteredApp = false;
    bool m_isNewSession = true;
    QString m_networkType = QStringLiteral("UNKNOWN");
    std::optional<PackageInfo> m_packageInfo;
    std::optional<DeviceInfo> m_deviceInfo;
    std::optional<Location> m_location;
};

} // namespace velmoro
