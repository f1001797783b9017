#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace velmoro {

// The session as the HTTP layer sees it: told when the service rejects the token requests carry
// now ("session expired": HTTP 401, or an envelope code 401). What follows (signing out or
// renewing, then the screen steps) is the session's business; the answer goes on to its caller
// once this has run.
class ExpiringSession {
public:
    virtual QCoro::Task<> sessionExpired() = 0;

protected:
    ~ExpiringSession() = default;
};

class AuthInterceptor {
public:
    // The session told of an expiry (Global connects the session store). Held weakly: it is
    // forgotten when its object goes (nothing to reset between test cases).
    template <class Session> static void setSession(Session* session) {
        setSession(static_cast<QObject*>(session), static_cast<ExpiringSession*>(session));
    }
    static ExpiringSession* session();

    // The identification headers and the token of every request; they overwrite caller headers
    // of the same name. No `token` header when the stored token is empty or `withToken` is false.
    static void applyHeaders(QHash<QByteArray, QByteArray>& headers, bool withToken = true);
    // "1.0.0" -> "1.0.0.0": the package version with a fourth component.
    static QByteArray appVersion();

    // True when the answer says the session expired (HTTP status 401, or body code 401).
    static bool isSessionExpired(int httpStatus, const QJsonValue& bodyCode);
    // The token requests carry now ("" when none).
    static QByteArray currentToken();
    // An expiry answered to a request sent with `requestToken` ("" when it carried none): told
    // to the session and awaited, unless the request carried another token than the current
    // one (sent before a sign-in or a sign-out: it says nothing about the current session).
    // Never throws.
    static QCoro::Task<> onSessionExpired(QByteArray requestToken);

    static constexpr auto kClientCode = "QZ001";

private:
    static void setSession(QObject* object, ExpiringSession* session);
};

} // namespace velmoro
