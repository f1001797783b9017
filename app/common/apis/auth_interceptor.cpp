/*
 * Stamps outgoing header sets with the token and version fields, and reacts when an answer rejects
 * that token. The registered session sits in one function-local static whose QPointer makes a
 * destroyed object read as no session. The expiry path compares the token a request carried with
 * the one stored now before telling the session, so a late answer does not end a newer login.
 */
#include "common/apis/auth_interceptor.h"

#include "build_config.h"
#include "common/services/storage_service.h"

#include <QLoggingCategory>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAuth, "velmoro.api.auth")

struct Session {
    QPointer<QObject> object;
    ExpiringSession* session = nullptr;
};
Session& current() {
    static Session s;
    return s;
}
} // namespace

void AuthInterceptor::setSession(QObject* object, ExpiringSession* session) { current() = {object, session}; }

// The raw pointer would dangle once the object is destroyed, so it is handed out only while the
// QPointer is still set.
ExpiringSession* AuthInterceptor::session() { return current().object ? current().session : nullptr; }

QByteArray AuthInterceptor::appVersion() {
    QByteArray version(build::kAppVersion);
    if (version.isEmpty()) return version;
    // Two dots mean three components; another shape, such as "2.1", passes unchanged.
    if (version.count('.') == 2) version += ".0";
    return version;
}

void AuthInterceptor::applyHeaders(QHash<QByteArray, QByteArray>& headers, bool withToken) {
    // Header names are case-insensitive: drop caller variants before setting ours.
    for (const QByteArray& name : {QByteArrayLiteral("token"), QByteArrayLiteral("app-ver"),
                                  QByteArrayLiteral("api-ver"), QByteArrayLiteral("code")}) {
        // erase() already returns the next entry, so the iterator advances only when nothing was
        // removed.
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
    // JSON numbers arrive as doubles, and 401 is exact in that type, so plain equality works.
    return bodyCode.isDouble() && bodyCode.toDouble() == 401.0;
}

QCoro::Task<> AuthInterceptor::onSessionExpired(QByteArray requestToken) {
    // The answer judges the token the request carried; a newer session is not the one rejected.
    if (requestToken != currentToken()) {
        qCDebug(lcAuth) << "401 for a request sent with an earlier token: ignored";
        co_return;
    }
    ExpiringSession* told = session();
    if (!told) co_return;
    try {
        // `told` is not used after the await, because the session object may be gone by the time
        // it resumes.
        QCoro::Task<> handling = told->sessionExpired();
        co_await std::move(handling);
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "session expiry handling failed:" << e.what();
    } catch (...) {
        qCWarning(lcAuth) << "session expiry handling failed";
    }
}

} // namespace velmoro
