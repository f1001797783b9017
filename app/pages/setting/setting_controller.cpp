/*
 * Exposes two playback switches to QML without keeping their values. Reads go to
 * `UserConfigStore`, writes go through the effects to `UserConfigService`, and the store's change
 * signal is passed on so that bindings read again.
 */
#include "pages/setting/setting_controller.h"

#include "common/services/user_config_service.h"
#include "common/stores/user_config_store.h"
#include "crash_guard.h"

namespace velmoro {

SettingController::SettingController(QObject* parent)
    : QObject(parent) {
    setEffects({});
    // Connected only here, so the store must be registered before this controller is created for
    // its changes to reach QML.
    if (UserConfigStore* store = Registry::find<UserConfigStore>())
        connect(store, &UserConfigStore::userConfigChanged, this, &SettingController::userConfigChanged);
}

SettingController* SettingController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<SettingController>, "QML would construct its own instance");
    if (!isRegistered()) Registry::put(std::make_unique<SettingController>(nullptr));
    SettingController* instance = &to();
    // The registry holds the instance, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void SettingController::setEffects(Effects e) {
    if (!e.updateAutoSkip) e.updateAutoSkip = [](bool value) -> QCoro::Task<> {
        if (UserConfigService* prefs = Registry::find<UserConfigService>()) co_await prefs->updateAutoSkip(value);
    };
    if (!e.updateAutoPlayNext) e.updateAutoPlayNext = [](bool value) -> QCoro::Task<> {
        if (UserConfigService* prefs = Registry::find<UserConfigService>()) co_await prefs->updateAutoPlayNext(value);
    };
    m_effects = std::move(e);
}

// Reads as off while no store is registered.
bool SettingController::autoSkip() const {
    const UserConfigStore* store = Registry::find<UserConfigStore>();
    return store && store->autoSkip();
}

bool SettingController::autoPlayNext() const {
    const UserConfigStore* store = Registry::find<UserConfigStore>();
    return store && store->autoPlayNext();
}

// Sets the given value and does not flip the current one. The shown switch changes only when the
// store reports it.
void SettingController::toggleAutoSkip(bool value) {
    CrashGuard::spawn([update = m_effects.updateAutoSkip, value]() -> QCoro::Task<> { co_await update(value); });
}

void SettingController::toggleAutoPlayNext(bool value) {
    CrashGuard::spawn([update = m_effects.updateAutoPlayNext, value]() -> QCoro::Task<> { co_await update(value); });
}

} // namespace velmoro
