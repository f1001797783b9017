#include "common/apis/auth_interceptor.h"

#include "build_config.h"
#include "common/services/storage_service.h"
#include "common/widgets/global_loading.h"

#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAuth, "velmoro.api.auth")

bool s_handlingExpiry = false;
} // namespace

SessionExpiryHooks& AuthInterceptor::hooks() {
    static SessionExpiryHooks hooks;
    return hooks;
}

void AuthInterceptor::setHasEnteredApp(std::function<bool()> hook) { hooks().hasEnteredApp = std::move(hook); }
void AuthInterceptor::setIsSignedIn(std::function<bool()> hook) { hooks().isSignedIn = std::move(hook); }
void AuthInterceptor::setLogout(std::function<QCoro::Task<>()> hook) { hooks().logout = std::move(hook); }
void AuthInterceptor::setRenewDeviceSession(std::function<QCoro::Task<>()> hook) {
    hooks().renewDeviceSession = std::move(hook);
}
void AuthInterceptor::setClearAccountPages(std::function<void()> hook) { hooks().clearAccountPages = std::move(hook); }
void AuthInterceptor::setSelectFirstChannel(std::function<bool()> hook) { hooks().selectFirstChannel = std::move(hook); }
void AuthInterceptor::setShowCategoryPage(std::function<void()> hook) { hooks().showCategoryPage = std::move(hook); }
void AuthInterceptor::resetHooks() { hooks() = SessionExpiryHooks{}; }

QByteArray AuthInterceptor::appVersion() {
    QByteArray version(build::kAppVersion);
    if (version.isEmpty()) return version;
    if (version.count('.') == 2) version += ".0";
    return version;
}

void AuthInterceptor::applyHeaders(QHash<QByteArray, QByteArray>& headers, bool withToken) {
    // Header names are case-insensitive: drop caller variants before setting ours.
    for (const QByteArray& name : {QByteArrayLiteral("token"), QByteArrayLiteral("app-ver"),
                                  QByteArrayLiteral("api-ver"), QByteArrayLiteral("code")}) {
        for (auto it = headers.begin(); it != headers.end();) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
    }
    const QByteArray token = withToken ? currentToken() : QByteArray();
    if (!token.isEmpty()) headers.insert("token", token);
    const QByteArray version = appVersion();
    headers.insert("app-ver", version);
    headers.insert("api-ver", version);
    headers.insert("code", kClientCode);
}

QByteArray AuthInterceptor::currentToken() {
    return Registered<StorageService>::isRegistered() ? StorageStone::token().toUtf8() : QByteArray();
}

bool AuthInterceptor::isSessionExpired(int httpStatus, const QJsonValue& bodyCode) {
    if (httpStatus == 401) return true;
    if (bodyCode.isString()) return bodyCode.toString().trimmed() == QLatin1String("401");
    return bodyCode.isDouble() && bodyCode.toDouble() == 401.0;
}

QCoro::Task<> AuthInterceptor::onSessionExpired(QByteArray requestToken) {
    // The answer judges the token the request carried; a newer session is not the one rejected.
    if (requestToken != currentToken()) {
        qCDebug(lcAuth) << "401 for a request sent with an earlier token: ignored";
        co_return;
    }
    // Concurrent 401 answers: the first one handles the expiry, the others pass through.
    if (s_handlingExpiry) co_return;
    const SessionExpiryHooks h = hooks();
    try {
        if (!h.hasEnteredApp || !h.hasEnteredApp()) co_return;
        s_handlingExpiry = true;
        if (h.isSignedIn && h.isSignedIn()) {
            qCInfo(lcAuth) << "session expired: signing out";
            GlobalLoading::dismiss();
            if (h.logout) co_await h.logout();
            if (h.clearAccountPages) h.clearAccountPages();
            const bool selected = h.selectFirstChannel && h.selectFirstChannel();
            if (!selected && h.showCategoryPage) h.showCategoryPage();
        } else if (h.renewDeviceSession) {
            qCInfo(lcAuth) << "device token rejected: signing the device in again";
            co_await h.renewDeviceSession();
        }
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "session expiry handling failed:" << e.what();
    } catch (...) {
        qCWarning(lcAuth) << "session expiry handling failed";
    }
    s_handlingExpiry = false;
}

} // namespace velmoro
