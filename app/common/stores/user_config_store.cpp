/*
 * Keeps the playback preferences in memory and mirrors them to storage as one JSON object. Changes
 * to the preferences go through set, which notifies only on a real difference. updateConfig
 * applies a change at once and saves it in the background; loadConfig and clearConfig bring in
 * stored or default values.
 */
#include "common/stores/user_config_store.h"

#include "common/services/storage_service.h"
#include "crash_guard.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcUserConfig, "UserConfigStore")
}

UserConfigStore::UserConfigStore(QObject* parent) : QObject(parent) {}

void UserConfigStore::set(const UserConfig& config) {
    if (config == m_config) return;
    m_config = config;
    emit userConfigChanged();
}

void UserConfigStore::loadConfig() {
    if (!StorageService::isRegistered()) return;
    const QString text = StorageService::to().getString(QLatin1String(StorageKeys::userConfig));
    if (text.isEmpty()) return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (!doc.isObject()) {
        // Valid JSON of another kind, such as [1], sets no parse error, hence the second text. The
        // current preferences stay.
        qCDebug(lcUserConfig) << "加载用户配置失败: " << (err.error ? err.errorString() : QStringLiteral("not an object"));
        return;
    }
    set(UserConfig::fromJson(doc.object()));
}

QCoro::Task<> UserConfigStore::saveConfig() {
    if (!StorageService::isRegistered()) co_return;
    const QString text = QString::fromUtf8(QJsonDocument(m_config.toJson()).toJson(QJsonDocument::Compact));
    if (!co_await StorageService::to().setString(QLatin1String(StorageKeys::userConfig), text))
        qCDebug(lcUserConfig) << "保存用户配置失败: " << "write failed";
}

void UserConfigStore::updateConfig(const UserConfig& config) {
    set(config);
    // The spawned save may outlive the caller's hold on the store, so it checks the pointer first.
    QPointer<UserConfigStore> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->saveConfig();
    });
}

QCoro::Task<> UserConfigStore::clearConfig() {
    set(UserConfig{});
    // The defaults already apply in memory here, even when there is no storage to clear.
    if (!StorageService::isRegistered()) co_return;
    if (!co_await StorageService::to().remove(QLatin1String(StorageKeys::userConfig)))
        qCDebug(lcUserConfig) << "清除用户配置失败: " << "remove failed";
}

} // namespace velmoro
