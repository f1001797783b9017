/*
 * Supplies the about page's texts and runs its update check. The check and its toast go through
 * replaceable effects, and the default check looks up the version service at the moment it is
 * called.
 */
#include "pages/about/about_controller.h"

#include "build_config.h"
#include "common/services/config_service.h"
#include "common/services/translation_service.h"
#include "common/services/version_check_service.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"

#include <QPointer>

namespace velmoro {

AboutController::AboutController(QObject* parent)
    : QObject(parent) {
    m_effects.forcedCheck = []() -> QCoro::Task<std::optional<bool>> {
        VersionCheckService* service = Registry::find<VersionCheckService>();
        // Without the service the result is empty, which runCheck() does not take for "no update",
        // so no toast appears.
        if (!service) co_return std::nullopt;
        co_return co_await service->checkVersion(true);
    };
    m_effects.toast = [](const QString& key) { Loading::toast(trText(key)); };
}

void AboutController::checkVersion() {
    const QPointer<AboutController> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->runCheck();
    });
}

QCoro::Task<> AboutController::runCheck() {
    const QPointer<AboutController> self(this);
    const std::optional<bool> result = co_await m_effects.forcedCheck();
    // The page controller may be destroyed during the wait; m_effects must not be touched then.
    if (!self) co_return;
    // An empty optional compares unequal to false, so just a definite "no newer version" shows the
    // toast.
    if (result == false) m_effects.toast(QStringLiteral("目前为最新版本"));
}

QString AboutController::versionTitle() const {
    const ConfigService* config = Registry::find<ConfigService>();
    // The configured version wins; otherwise the build version gets a fourth part, so a build
    // version of 1.2.3 is shown as V1.2.3.0.
    const QString version = config && !config->version().isEmpty() ? config->version()
                                                                    : QString::fromUtf8(build::kAppVersion) + QStringLiteral(".0");
    return QStringLiteral("V") + version;
}

QString AboutController::businessEmail() const { return QString::fromUtf8(build::kBusinessEmail); }
QString AboutController::contactEmail() const { return QString::fromUtf8(build::kContactEmail); }

} // namespace velmoro
