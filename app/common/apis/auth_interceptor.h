#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace velmoro {

// What the service's "session expired" answer (HTTP 401, or an envelope code 401) does.
//
// The session store, the configuration service, the root controller and the side bar plug
// themselves in here when they are created; unset hooks are skipped. A 401 answered to a
// request that carried another token than the current one (sent before a sign-in or a
// sign-out) says nothing about the current session and is ignored. Otherwise the client acts
// only once `hasEnteredApp` (ConfigService: true once the root page entered the app) answers
// true, and then:
// - a phone user is signed in (`isSignedIn`, UserStore::isUser), in this order:
//   1. dismisses the global loading overlay;
//   2. awaits `logout` (UserStore::logout: clear the session; its token worker signs the
//      device account in again);
//   3. calls `clearAccountPages` (RootController: drop the account pages from the history);
//   4. calls `selectFirstChannel` (SideBarController: select channel 0; answer false when
//      the side bar has no channels), and when that answers false or is unset,
//      `showCategoryPage` (RootController: switch the root page to the category section).
// - otherwise awaits `renewDeviceSession` (UserStore: a device token is replaced in place;
//   the page, the local history and the preferences stay: the device account comes back
//   with the same identifier).
// The caller of the request still gets its result with code 401. While one expiry is being
// handled, further 401 answers do not start another.
struct SessionExpiryHooks {
    std::function<bool()> hasEnteredApp;
    std::function<bool()> isSignedIn;
    std::function<QCoro::Task<>()> logout;
    std::function<QCoro::Task<>()> renewDeviceSession;
    std::function<void()> clearAccountPages;
    std::function<bool()> selectFirstChannel;
    std::function<void()> showCategoryPage;
};

class AuthInterceptor {
public:
    // Each owner sets its own member; the setters leave the other hooks in place.
    static void setHasEnteredApp(std::function<bool()> hook);
    static void setIsSignedIn(std::function<bool()> hook);
    static void setLogout(std::function<QCoro::Task<>()> hook);
    static void setRenewDeviceSession(std::function<QCoro::Task<>()> hook);
    static void setClearAccountPages(std::function<void()> hook);
    static void setSelectFirstChannel(std::function<bool()> hook);
    static void setShowCategoryPage(std::function<void()> hook);
    static SessionExpiryHooks& hooks();
    static void resetHooks();

    // The identification headers and the token of every request; they overwrite caller headers
    // of the same name. No `token` header when the stored token is empty or `withToken` is false.
    static void applyHeaders(QHash<QByteArray, QByteArray>& headers, bool withToken = true);
    // "1.0.0" -> "1.0.0.0": the package version with a fourth component.
    static QByteArray appVersion();

    // True when the answer says the session expired (HTTP status 401, or body code 401).
    static bool isSessionExpired(int httpStatus, const QJsonValue& bodyCode);
    // The token requests carry now ("" when none).
    static QByteArray currentToken();
    // Runs the session-expiry steps above for an answer to a request sent with `requestToken`
    // ("" when it carried none) when their condition holds; never throws.
    static QCoro::Task<> onSessionExpired(QByteArray requestToken);

    static constexpr auto kClientCode = "QZ001";
};

} // namespace velmoro
