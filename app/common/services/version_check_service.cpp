/*
 * Decides when to ask for the newest version and whether to offer it. The first frame and each
 * return to the foreground lead to checkVersion, which either reuses the last good answer or
 * fetches a new one, and passes a newer version to showUpdateDialog. m_checking blocks overlapping
 * checks, while m_alertOpen and m_alertShown limit the offers. Coroutines here hold a QPointer to
 * the service and test it after waiting, because the service can be destroyed meanwhile.
 */
#include "common/services/version_check_service.h"

#include "common/apis/api.h"
#include "common/services/config_service.h"
#include "common/utils/version_utils.h"
#include "common/widgets/update_alert_controller.h"
#include "crash_guard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcVersionCheck, "VersionCheckService")

qint64 steadyNowMs() {
    // Counts from the first call, so only differences between two readings mean anything. That
    // first reading can be 0, which is why m_lastCheckMs is an optional and not a number with 0
    // for "no check yet".
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

VersionCheckService::VersionCheckService(QObject* parent)
    : QObject(parent) {
    m_effects.fetch = [] { return Api::versionNewIndex(); };
    m_effects.currentVersion = [] {
        const ConfigService* config = Registry::find<ConfigService>();
        return config ? config->version() : QString();
    };
    m_effects.nowMs = steadyNowMs;
    m_effects.showUpdateAlert = [](UpdateInfo info) { return UpdateAlertController::showUpdate(std::move(info)); };
    m_effects.showDownloadAlert = [](QUrl url) { UpdateAlertController::showDownload(std::move(url)); };
    m_effects.downloadRunning = [] { return UpdateAlertController::instance().downloadRunning(); };
}

QCoro::Task<VersionCheckService*> VersionCheckService::init() {
    // Call init once: a second call would add another lifecycle object and another connection, and
    // each resume would then check twice.
    m_lifecycle = new AppLifecycle(this);
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &VersionCheckService::didChangeAppLifecycleState);
    // After the first frame: the check never holds up the window.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick) continue;
        const QPointer<VersionCheckService> self(this);
        // frameSwapped can be emitted on the render thread, so the queued connection brings the
        // call back to this object's thread. SingleShot drops the connection after the first
        // frame; without it every frame would start a check.
        connect(
            quick, &QQuickWindow::frameSwapped, this,
            [self] {
                CrashGuard::spawn([self]() -> QCoro::Task<> {
                    if (self) co_await self->checkVersion();
                });
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // One window is enough. If no Quick window exists yet when init runs, the first check
        // waits for the application to resume.
        break;
    }
    co_return this;
}

void VersionCheckService::didChangeAppLifecycleState(AppLifecycleState state) {
    if (state != AppLifecycleState::resumed) return;
    const QPointer<VersionCheckService> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->checkVersion();
    });
}

void VersionCheckService::setChecking(bool checking) {
    if (m_checking == checking) return;
    m_checking = checking;
    Q_EMIT checkingChanged();
}

bool VersionCheckService::isNewer(const UpdateInfo& info) const {
    return VersionUtils::isNewerVersion(m_effects.currentVersion(), info.versionName);
}

QCoro::Task<std::optional<bool>> VersionCheckService::checkVersion(bool force) {
    if (m_checking) co_return std::nullopt;
    // Forgetting the time makes the interval test below fail, so a forced check goes on to the
    // fetch. If that fetch fails, the time stays empty and the next check asks again.
    if (force) m_lastCheckMs.reset();
    const QPointer<VersionCheckService> self(this);
    // After an answer at 10000 ms, a check at 1810000 is 1800000 ms later and reuses it. At
    // 3610000 the difference equals the interval, is no longer below it, and a new request goes
    // out.
    if (m_lastCheckMs && m_effects.nowMs() - *m_lastCheckMs < kCheckIntervalMs) {
        if (!m_lastInfo) co_return std::nullopt;
        if (!isNewer(*m_lastInfo)) co_return false;
        const UpdateInfo info = *m_lastInfo;
        co_await showUpdateDialog(info, false);
        co_return std::nullopt;
    }
    setChecking(true);
    const ApiResult result = co_await m_effects.fetch();
    if (!self) co_return std::nullopt;
    if (result.code != 200) {
        qCWarning(lcVersionCheck).noquote() << "version check failed:" << result.code << result.msg;
        setChecking(false);
        co_return std::nullopt;
    }
    const std::optional<UpdateInfo> info = UpdateInfoResponse::fromJson(result.dataJson()).forThisPlatform();
    if (!info) {
        qCWarning(lcVersionCheck) << "version check failed: the answer has no entry for this platform";
        setChecking(false);
        co_return std::nullopt;
    }
    m_lastInfo = info;
    // Set only once an answer has an entry for this platform, so a failed check does not start the
    // hour.
    m_lastCheckMs = m_effects.nowMs();
    if (isNewer(*info)) {
        const UpdateInfo offered = *info;
        // m_checking stays true until the alert is answered, so further checks return at the top
        // in the meantime.
        co_await showUpdateDialog(offered, force);
        if (!self) co_return std::nullopt;
        setChecking(false);
        co_return std::nullopt;
    }
    setChecking(false);
    co_return false;
}

QCoro::Task<> VersionCheckService::showUpdateDialog(UpdateInfo info, bool force) {
    // An unforced offer is made until the alert has been answered once. After that it takes a
    // forced check or an update that is itself marked force.
    if (!(force || !m_alertShown || info.force)) co_return;
    // The one open alert stands; a check meanwhile does not stack another over it.
    if (m_alertOpen) co_return;
    const QUrl url = info.downloadUrl;
    // The update was accepted and is on its way: its progress, not a second offer.
    if (m_effects.downloadRunning()) {
        m_effects.showDownloadAlert(url);
        co_return;
    }
    const QPointer<VersionCheckService> self(this);
    // Needed besides m_checking, which is not set when the alert comes from the remembered answer;
    // a forced check could then get as far as this method while that alert is open.
    m_alertOpen = true;
    const bool update = co_await m_effects.showUpdateAlert(info);
    if (!self) co_return;
    m_alertOpen = false;
    m_alertShown = true;
    if (update) m_effects.showDownloadAlert(url);
}

} // namespace velmoro
