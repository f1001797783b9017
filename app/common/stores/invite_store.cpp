/*
 * Fetches the account's invitation info and binds a pending friend's code, reaching the API, the
 * storage and the user store through replaceable callables. A successful fetch publishes the info,
 * then starts the pending-code check; a successful bind fetches again and reloads the profile. The
 * two call each other, and the round ends because the code is removed from storage before it is
 * bound. Results are applied only while the store lives and the session they began in is current.
 */
#include "common/stores/invite_store.h"

#include "common/apis/api.h"
#include "common/services/storage_service.h"
#include "common/stores/session_ticket.h"
#include "common/stores/user_store.h"
#include "crash_guard.h"

#include <QLoggingCategory>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcInvite, "InviteStore")
}

InviteStore::InviteStore(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

// Fills each empty callable with its real implementation, so a caller may replace just some of
// them. The set is replaced as a whole: a callable left empty goes back to the default, not to the
// one set earlier.
void InviteStore::setEffects(Effects e) {
    if (!e.fetchInfo) e.fetchInfo = [] { return Api::inviteInfo(); };
    if (!e.bind) e.bind = [](QString code) { return Api::bindParentCode(std::move(code)); };
    if (!e.token) e.token = [] { return UserStore::isRegistered() ? UserStore::to().token() : QString(); };
    if (!e.pendingCode) e.pendingCode = [] {
        return StorageService::isRegistered() ? StorageService::to().getString(QLatin1String(StorageKeys::pendingInviteCode))
                                              : QString();
    };
    if (!e.removePendingCode) e.removePendingCode = []() -> QCoro::Task<> {
        if (StorageService::isRegistered()) co_await StorageService::to().remove(QLatin1String(StorageKeys::pendingInviteCode));
    };
    if (!e.getProfile) e.getProfile = [] {
        CrashGuard::spawn([]() -> QCoro::Task<> {
            if (UserStore* users = Registry::find<UserStore>()) co_await users->getProfile();
        });
    };
    m_effects = std::move(e);
}

void InviteStore::setInfo(std::optional<InviteInfo> info) {
    if (info == m_info) return;
    m_info = std::move(info);
    Q_EMIT inviteInfoChanged();
}

QCoro::Task<bool> InviteStore::fetchInviteInfo() {
    const QPointer<InviteStore> self(this);
    // A local copy keeps the callables alive across the suspensions, even if the store is
    // destroyed or given other effects meanwhile.
    const Effects effects = m_effects;
    // The code and counters of a session that ended meanwhile are not shown to the next one.
    const SessionTicket ticket;
    QCoro::Task<ApiResult> request = effects.fetchInfo();
    const ApiResult result = co_await std::move(request);
    if (!self || !ticket.current()) co_return false;
    if (!result.ok()) {
        qCInfo(lcInvite).noquote() << "invite info failed:" << result.msg;
        // A failed fetch also drops info shown from an earlier success.
        setInfo(std::nullopt);
        co_return false;
    }
    setInfo(InviteInfo::fromJson(result.dataJson()));
    // Spawned, not awaited: the caller gets its answer without waiting for the bind.
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->checkAndAutoBindParentCode();
    });
    co_return true;
}

void InviteStore::reload() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchInviteInfo();
    });
}

QCoro::Task<> InviteStore::checkAndAutoBindParentCode() {
    const QPointer<InviteStore> self(this);
    const Effects effects = m_effects;
    if (effects.token().isEmpty()) co_return;
    const SessionTicket ticket;
    const QString code = effects.pendingCode();
    if (code.isEmpty()) co_return;
    // Gone before the request: a code that fails is not tried again at every start.
    QCoro::Task<> removing = effects.removePendingCode();
    co_await std::move(removing);
    QCoro::Task<ApiResult> binding = effects.bind(code);
    const ApiResult result = co_await std::move(binding);
    // A refused code ends here, with neither a refetch nor a profile reload.
    if (!result.ok()) {
        qCInfo(lcInvite).noquote() << "binding the pending code failed:" << result.msg;
        co_return;
    }
    // Bound for a session that has ended: the new one fetches its own.
    if (!self || !ticket.current()) co_return;
    co_await self->fetchInviteInfo();
    // Runs from the local copy, so it needs no further check that the store still exists.
    effects.getProfile();
}

void InviteStore::reset() { setInfo(std::nullopt); }

} // namespace velmoro
