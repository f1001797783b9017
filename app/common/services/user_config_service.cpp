/*
 * Carries playback preferences between the service and UserConfigStore, through two replaceable
 * request functions. Reading goes one way, from m_fetch into the store. Each update starts from
 * the stored record, changes one field and passes the whole record to updateConfig, which sends it
 * and then stores it. Failed requests end in the debug log.
 */
#include "common/services/user_config_service.h"

#include "common/apis/api.h"
#include "common/stores/session_ticket.h"
#include "common/stores/user_config_store.h"

#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcUserConfigService, "UserConfigService")
}

UserConfigService::UserConfigService(QObject* parent)
    : QObject(parent), m_fetch([] { return Api::getUserConfig(); }),
      m_send([](QJsonObject configs) { return Api::setUserConfig(std::move(configs)); }) {}

void UserConfigService::setRequests(Fetch fetch, Send send) {
    // Both are replaced together, with no default for an empty one. Calling an empty function
    // throws std::bad_function_call inside the callers' try blocks, so it would show up as a
    // logged failure.
    m_fetch = std::move(fetch);
    m_send = std::move(send);
}

QCoro::Task<> UserConfigService::syncFromRemote() {
    // The preferences of a session that ended meanwhile are not applied to the next one.
    const SessionTicket ticket;
    try {
        const ApiResult result = co_await m_fetch();
        if (!ticket.current()) co_return;
        if (!result.ok()) {
            qCDebug(lcUserConfigService) << "获取用户配置失败: " << result.msg;
            co_return;
        }
        if (UserConfigStore::isRegistered()) UserConfigStore::to().updateConfig(UserConfig::fromJson(result.dataJson()));
    } catch (const std::exception& e) {
        qCDebug(lcUserConfigService) << "获取用户配置失败: " << e.what();
    }
}

QCoro::Task<> UserConfigService::updateAutoSkip(bool value) {
    // The service takes the whole record, so the other preferences must come along unchanged.
    // Without a store they start from the defaults.
    const UserConfig current = UserConfigStore::isRegistered() ? UserConfigStore::to().userConfig() : UserConfig{};
    co_await updateConfig(current.withAutoSkip(value));
}

QCoro::Task<> UserConfigService::updateAutoPlayNext(bool value) {
    const UserConfig current = UserConfigStore::isRegistered() ? UserConfigStore::to().userConfig() : UserConfig{};
    co_await updateConfig(current.withAutoPlayNext(value));
}

QCoro::Task<> UserConfigService::updateConfig(UserConfig config) {
    try {
        const ApiResult result = co_await m_send(config.toJson());
        if (!result.ok()) qCDebug(lcUserConfigService) << "更新用户配置失败: " << "更新用户配置失败";
    } catch (const std::exception& e) {
        qCDebug(lcUserConfigService) << "更新用户配置失败: " << e.what();
    }
    // Reached after success, refusal and exception alike, since neither failure branch returns.
    if (UserConfigStore::isRegistered()) UserConfigStore::to().updateConfig(config);
}

QCoro::Task<> UserConfigService::clearConfig() {
    // Clears the local copy only; no request is sent.
    if (UserConfigStore::isRegistered()) co_await UserConfigStore::to().clearConfig();
}

} // namespace velmoro
