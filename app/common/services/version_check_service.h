#pragma once

#include "common/apis/api_result.h"
#include "common/models/update_info.h"
#include "common/utils/registry.h"
#include "platform/app_lifecycle.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmoro {

// Asks the service for the newest desktop version after the first frame and whenever the
// application comes back to the foreground (one request per hour unless forced), and offers
// a newer one in the update alert.
class VersionCheckService : public QObject, public Registered<VersionCheckService> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(VersionCheckService)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
public:
    static constexpr qint64 kCheckIntervalMs = 3600 * 1000;

    // What the check reaches outside; tests replace them.
    struct Effects {
        std::function<QCoro::Task<ApiResult>()> fetch;
        std::function<QString()> currentVersion;
        std::function<qint64()> nowMs; // a steady clock
        std::function<QCoro::Task<bool>(UpdateInfo)> showUpdateAlert;
        std::function<void(QUrl)> showDownloadAlert;
        // An accepted update is still downloading.
        std::function<bool()> downloadRunning;
    };

    explicit VersionCheckService(QObject* parent);
    Effects& effects() { return m_effects; }

    // Follows the application's lifecycle and checks once the window shows its first frame.
    QCoro::Task<VersionCheckService*> init();
    void didChangeAppLifecycleState(AppLifecycleState state);

    // false: no newer version; none: no check made, the check failed, or the alert was shown.
    QCoro::Task<std::optional<bool>> checkVersion(bool force = false);

    bool checking() const { return m_checking; }
    const std::optional<UpdateInfo>& lastInfo() const { return m_lastInfo; }
    bool alertShown() const { return m_alertShown; }

Q_SIGNALS:
    void checkingChanged();

private:
    QCoro::Task<> showUpdateDialog(UpdateInfo info, bool force);
    void setChecking(bool checking);
    bool isNewer(const UpdateInfo& info) const;

    Effects m_effects;
    AppLifecycle* m_lifecycle = nullptr;
    bool m_checking = false;
    std::optional<qint64> m_lastCheckMs;
    std::optional<UpdateInfo> m_lastInfo;
    bool m_alertShown = false;
    bool m_alertOpen = false;
};

} // namespace velmoro
