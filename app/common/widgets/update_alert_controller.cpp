/*
 * Drives two alerts from one shared instance: a question whose answer resumes the coroutine in
 * showUpdate(), and the status of a download. showDownload() opens the second alert under a new
 * serial and spawns a coroutine that passes the updater's reports back with that serial. A report
 * with an outdated serial, or one that comes while the alert is closed, leaves the alert's state
 * alone.
 */
#include "common/widgets/update_alert_controller.h"

#include "common/services/cross_platform_updater.h"
#include "crash_guard.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcDownloadAlert, "UpdateDownloadAlert")
}

UpdateAlertController& UpdateAlertController::instance() {
    static UpdateAlertController* object = new UpdateAlertController();
    return *object;
}

UpdateAlertController* UpdateAlertController::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<bool> UpdateAlertController::showUpdate(UpdateInfo info) {
    UpdateAlertController& self = instance();
    // Answers the earlier caller before m_info is replaced; otherwise it would wait on and receive
    // this alert's answer.
    if (self.m_updateVisible) self.answerUpdate(false);
    self.m_info = std::move(info);
    self.m_updateVisible = true;
    Q_EMIT self.updateChanged();
    const bool update = co_await qCoro(&self, &UpdateAlertController::updateAnswered);
    co_return update;
}

void UpdateAlertController::answerUpdate(bool update) {
    if (!m_updateVisible) return;
    m_updateVisible = false;
    Q_EMIT updateChanged();
    Q_EMIT updateAnswered(update);
}

void UpdateAlertController::dismissUpdate() {
    // The mandatory check is made here only: answerUpdate(false) closes a mandatory alert too.
    if (!m_info.force) answerUpdate(false);
}

int UpdateAlertController::openDownload() {
    m_downloadVisible = true;
    m_statusKey = QStringLiteral("准备下载...");
    m_percent = 0;
    m_progress = 0;
    Q_EMIT downloadChanged();
    // Raised before it is returned, so the first serial is 1 and never the 0 that stands for no
    // download.
    return ++m_downloadSerial;
}

void UpdateAlertController::showDownload(QUrl url) {
    UpdateAlertController& self = instance();
    if (self.downloadRunning()) {
        // Its progress as it stands, not a second transfer into the same file.
        if (!self.m_downloadVisible) {
            self.m_downloadVisible = true;
            Q_EMIT self.downloadChanged();
        }
        return;
    }
    const int serial = self.openDownload();
    self.m_runningSerial = serial;
    CrashGuard::spawn([serial, url]() -> QCoro::Task<> {
        UpdateAlertController& alert = instance();
        // Runs however the coroutine ends, early return included. The comparison matters after a
        // cancel: download 1 is cancelled, the serial moves to 2 and the next download gets 3,
        // which the late end of 1 must not clear.
        const auto ended = qScopeGuard([serial] {
            if (instance().m_runningSerial == serial) instance().m_runningSerial = 0;
        });
        CrossPlatformUpdater* updater = Registry::find<CrossPlatformUpdater>();
        if (!updater) {
            alert.downloadFailed(serial, QStringLiteral("no updater"));
            co_return;
        }
        alert.downloadStarted(serial);
        auto progress = [serial](double fraction) { instance().downloadProgressed(serial, fraction); };
        const CrossPlatformUpdater::Result result = co_await updater->downloadAndInstall(progress, url);
        // A cancelled transfer is not reported as a failure.
        if (!result.ok && !result.cancelled) instance().downloadFailed(serial, result.error);
    });
}

void UpdateAlertController::downloadStarted(int serial) {
    if (serial != m_downloadSerial || !m_downloadVisible) return;
    m_statusKey = QStringLiteral("正在下载更新...");
    Q_EMIT downloadChanged();
}

void UpdateAlertController::downloadProgressed(int serial, double fraction) {
    if (serial != m_downloadSerial || !m_downloadVisible) return;
    m_progress = std::clamp(fraction, 0.0, 1.0);
    // Rounds down, so a fraction of 0.999 shows 99 and not yet 100.
    m_percent = static_cast<int>(std::floor(std::min(100.0, fraction * 100.0)));
    m_statusKey = QStringLiteral("下载中... @p%");
    Q_EMIT downloadChanged();
}

void UpdateAlertController::downloadFailed(int serial, const QString& error) {
    // Logged before the serial check, so the failure of an outdated download still reaches the
    // log.
    qCWarning(lcDownloadAlert).noquote() << "download failed:" << error;
    if (serial != m_downloadSerial || !m_downloadVisible) return;
    m_statusKey = QStringLiteral("下载失败: 错误");
    Q_EMIT downloadChanged();
}

void UpdateAlertController::cancelDownload() {
    if (!m_downloadVisible) return;
    m_downloadVisible = false;
    // Makes the stopped download's serial outdated before cancel() is called, so whatever it still
    // reports changes nothing.
    ++m_downloadSerial;
    m_runningSerial = 0; // stopped below; a new one may start
    Q_EMIT downloadChanged();
    if (CrossPlatformUpdater* updater = Registry::find<CrossPlatformUpdater>()) updater->cancel();
}

} // namespace velmoro
