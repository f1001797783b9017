#pragma once

#include "common/apis/auth_interceptor.h"
#include "common/models/user.h"
#include "common/stores/session_ticket.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <optional>
#include <vector>

namespace velmoro {

// The session: token, user record and built-in avatar. With no token it signs the device in
// (creating the device account when the service does not know it). Everything per user
// follows `token`: the store's own worker resets per-user data when it is cleared (and signs
// the device in again) and reloads it when it changes; controllers mix in TokenListener.
//
// A token the service rejects (the HTTP layer calls `sessionExpired`) is handled only once the
// application is entered (`setAppEntered`, connected by Global), one expiry at a time:
// - a phone user is signed in: `expiredSessionEnding`, then `logout` is awaited, then
//   `expiredSessionEnded` (the root page does its screen steps on these two);
// - otherwise the device token is renewed in place (`renewDeviceSession`, awaited): the page,
//   the local history and the preferences stay, the device account comes back with the same
//   identifier.
class UserStore : public QObject, public Registered<UserStore>, public ExpiringSession {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(UserStore)
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
    Q_PROPERTY(velmoro::User userInfo READ userInfo NOTIFY userInfoChanged)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY userAvatarChanged)
    Q_PROPERTY(bool isUser READ isUser NOTIFY userInfoChanged)
    Q_PROPERTY(bool isUserLoading READ isUserLoading NOTIFY userInfoChanged)
    Q_PROPERTY(QString displayUsername READ displayUsernameText NOTIFY userInfoChanged)
public:
    using Step = std::function<QCoro::Task<>()>;
    static const QStringList& avatars();

    explicit UserStore(QObject* parent);
    ~UserStore() override;

    // onInit right after registration, onReady on the next turn of the event loop.
    void onInit();
    QCoro::Task<> onReady();
    void onClose();

    QCoro::Task<bool> tryLogin();
    QCoro::Task<bool> registerGuest();
    // The answer of the SMS login: takes its token and loads the profile.
    QCoro::Task<> login(QJsonObject answer);
    QCoro::Task<bool> getProfile();
    QCoro::Task<> logout();
    // The service rejected a device token (no phone user signed in): the device signs in
    // again without clearing anything, so the page, local history and preferences stay.
    QCoro::Task<> renewDeviceSession();

    QCoro::Task<> sessionExpired() override;
    // Before the application is entered an expiry changes nothing.
    void setAppEntered(bool entered) { m_appEntered = entered; }
    bool appEntered() const { return m_appEntered; }

    QString token() const { return m_token; }
    // Counts the sessions: moves on whenever the token is cleared or replaced, and when a
    // sign-out starts. SessionTicket compares it; answers of an earlier session are dropped.
    quint64 sessionGeneration() const { return m_generation; }
    const User& userInfo() const { return m_userInfo; }
    QString userAvatar() const { return m_userAvatar; }
    bool isUser() const;
    bool isUserLoading() const;
    std::optional<QString> displayUsername() const;
    QString displayUsernameText() const { return displayUsername().value_or(QString()); }
    Q_INVOKABLE void reloadUserInfo();

    // Per-user work of other features (Global adds it). Cleared steps run one after another
    // (then the device signs in again); changed steps run together and are awaited together.
    // Each step checks that what it touches is registered.
    void addTokenClearedStep(Step step) { m_clearedSteps.push_back(std::move(step)); }
    void addTokenChangedStep(Step step) { m_changedSteps.push_back(std::move(step)); }

    // A device token rejected again this soon after a renewal is not replaced.
    static constexpr int kRenewalPauseSeconds = 60;

Q_SIGNALS:
    void tokenChanged(const QString& token);
    void userInfoChanged();
    void userAvatarChanged();
    // The profile of the session with `token` is in (after each token change, and on a reload);
    // what waits for a new session's user waits for this.
    void profileLoaded(const QString& token);
    // A phone user's session was rejected: about to sign out, and signed out.
    void expiredSessionEnding();
    void expiredSessionEnded();

private:
    void setToken(const QString& token);
    void setUserInfo(const User& user);
    QCoro::Task<> onTokenCleared();
    QCoro::Task<> onTokenChanged();
    QString deviceId() const;
    QCoro::Task<bool> takeToken(const QJsonValue& data, SessionTicket ticket);

    QString m_token;
    quint64 m_generation = 0;
    User m_userInfo;
    QString m_userAvatar;
    QString m_workerPrevious;
    bool m_workerRunning = false;
    QDateTime m_lastRenewal;
    std::vector<Step> m_clearedSteps;
    std::vector<Step> m_changedSteps;
    bool m_appEntered = false;
    bool m_handlingExpiry = false;
};

} // namespace velmoro
