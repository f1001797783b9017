#include "user_store.h"

#include "common/apis/api.h"
#include "common/services/config_service.h"
#include "common/services/storage_service.h"
#include "common/services/translation_service.h"
#include "crash_guard.h"
#include "platform/device_info.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

#include <vector>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcUser, "UserStore")

QCoro::Task<> runGuarded(UserStore::Step step) {
    try {
        QCoro::Task<> running = step();
        co_await std::move(running);
    } catch (const std::exception& e) {
        qCWarning(lcUser).noquote() << "per-user step failed:" << e.what();
    }
}
} // namespace

const QStringList& UserStore::avatars() {
    static const QStringList list{
        QStringLiteral("assets/images/icon_avatar_1.png"), QStringLiteral("assets/images/icon_avatar_2.png"),
        QStringLiteral("assets/images/icon_avatar_3.png"), QStringLiteral("assets/images/icon_avatar_4.png")};
    return list;
}

UserStore::UserStore(QObject* parent)
    : QObject(parent) {}

UserStore::~UserStore() = default;

void UserStore::onInit() {
    m_token = StorageStone::token();
    m_workerPrevious = m_token;
    m_workerRunning = true;
}

void UserStore::onClose() { m_workerRunning = false; }

QCoro::Task<> UserStore::onReady() {
    const QPointer<UserStore> self(this);
    if (m_token.isEmpty()) co_await tryLogin();
    if (!self) co_return;
    const QString stored = StorageStone::userInfo();
    if (!stored.isEmpty()) {
        try {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
            if (!doc.isObject())
                throw std::runtime_error(error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                                                 : "not a JSON object");
            setUserInfo(User::fromJson(doc.object()));
        } catch (const std::exception& e) {
            qCWarning(lcUser).noquote() << QStringLiteral("解析本地用户信息失败: ") + QString::fromUtf8(e.what());
        }
    }
    m_userAvatar = StorageStone::userAvatar();
    if (m_userAvatar.isEmpty()) {
        m_userAvatar = avatars().at(QRandomGenerator::global()->bounded(static_cast<int>(avatars().size())));
        co_await StorageStone::setUserAvatar(m_userAvatar);
        if (!self) co_return;
    }
    Q_EMIT userAvatarChanged();
}

QString UserStore::deviceId() const {
    if (ConfigService::isRegistered()) return ConfigService::to().deviceId();
    return DeviceInfo::current().systemGuid;
}

void UserStore::setToken(const QString& token) {
    if (token == m_token) return;
    m_token = token;
    // Before anyone hears of it: what the listeners ask now belongs to the new session.
    ++m_generation;
    Q_EMIT tokenChanged(m_token);
    // The store's own worker: per-user data follows the token.
    if (!m_workerRunning) return;
    const QString previous = m_workerPrevious;
    m_workerPrevious = token;
    if (!previous.isEmpty() && token.isEmpty()) {
        CrashGuard::spawn([this]() -> QCoro::Task<> { co_await onTokenCleared(); });
    } else if (!token.isEmpty() && token != previous) {
        CrashGuard::spawn([this]() -> QCoro::Task<> { co_await onTokenChanged(); });
    }
}

void UserStore::setUserInfo(const User& user) {
    if (user == m_userInfo) return;
    m_userInfo = user;
    Q_EMIT userInfoChanged();
}

QCoro::Task<> UserStore::onTokenCleared() {
    const QPointer<UserStore> self(this);
    const SessionTicket signedOut;
    const std::vector<Step> cleared = m_clearedSteps;
    for (const Step& step : cleared) co_await runGuarded(step);
    // A sign-in that finished while the steps ran keeps its token: the device signs in only
    // when the session is still the empty one.
    if (!self || !signedOut.current() || !m_token.isEmpty()) co_return;
    co_await tryLogin();
}

QCoro::Task<> UserStore::onTokenChanged() {
    // Started together, awaited together.
    std::vector<QCoro::Task<>> running;
    for (const Step& step : m_changedSteps) running.push_back(runGuarded(step));
    for (QCoro::Task<>& task : running) co_await std::move(task);
}

QCoro::Task<bool> UserStore::takeToken(const QJsonValue& data, SessionTicket ticket) {
    const QJsonValue token = data.toObject().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty() || !ticket.current()) co_return false;
    // Stored first: what the new token sets off (the per-user steps) sends requests carrying it.
    const QPointer<UserStore> self(this);
    co_await StorageStone::setToken(token.toString());
    if (!self) co_return false;
    if (!ticket.current()) {
        // Another session began while the token was written: requests carry that one's token.
        co_await StorageStone::setToken(m_token);
        co_return false;
    }
    setToken(token.toString());
    co_return true;
}

QCoro::Task<bool> UserStore::tryLogin() {
    const QPointer<UserStore> self(this);
    // A device token that arrives after a sign-in or sign-out meanwhile is not taken.
    const SessionTicket ticket;
    try {
        QCoro::Task<ApiResult> signingIn = Api::deviceSignIn(deviceId());
        const ApiResult result = co_await std::move(signingIn);
        if (!self || !ticket.current()) co_return false;
        if (result.ok()) {
            QCoro::Task<bool> taking = takeToken(result.data, ticket);
            if (!co_await std::move(taking) || !self) co_return false;
            QCoro::Task<bool> profile = getProfile();
            co_await std::move(profile);
            co_return true;
        }
        if (result.code != 403) co_return false;
        qCInfo(lcUser) << "登入失败: 用户不存在，尝试注册访客";
    } catch (const std::exception& e) {
        qCWarning(lcUser).noquote() << QStringLiteral("登入失败: ") + QString::fromUtf8(e.what());
    }
    if (!self || !ticket.current()) co_return false;
    QCoro::Task<bool> registering = registerGuest();
    co_return co_await std::move(registering);
}

QCoro::Task<bool> UserStore::registerGuest() {
    const QPointer<UserStore> self(this);
    const SessionTicket ticket;
    const ApiResult result = co_await Api::deviceSignUp(deviceId());
    if (!self || !ticket.current() || !result.ok()) co_return false;
    QCoro::Task<bool> taking = takeToken(result.data, ticket);
    if (!co_await std::move(taking) || !self) co_return false;
    // The new device account's name and UID head the account page and the profile panel:
    // fetched as after a sign-in, or they stay placeholders until the account page is opened.
    QCoro::Task<bool> profile = getProfile();
    co_await std::move(profile);
    co_return true;
}

QCoro::Task<> UserStore::login(QJsonObject answer) {
    const QPointer<UserStore> self(this);
    try {
        const QJsonValue token = answer.value(QStringLiteral("token"));
        if (!token.isString()) throw std::runtime_error("token is not text");
        QCoro::Task<bool> storing = StorageStone::setToken(token.toString());
        co_await std::move(storing);
        if (!self) co_return;
        setToken(token.toString());
        QCoro::Task<bool> profile = getProfile();
        co_await std::move(profile);
    } catch (const std::exception& e) {
        qCWarning(lcUser).noquote() << QStringLiteral("登录失败: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<bool> UserStore::getProfile() {
    if (m_token.isEmpty()) co_return false;
    const QPointer<UserStore> self(this);
    const QString asked = m_token;
    // The record of a session that ended meanwhile is neither shown nor saved.
    const SessionTicket ticket;
    try {
        QCoro::Task<ApiResult> fetching = Api::userProfile();
        const ApiResult result = co_await std::move(fetching);
        if (!self || !ticket.current() || !result.ok()) co_return false;
        const User user = User::fromJson(result.dataJson());
        setUserInfo(user);
        Q_EMIT profileLoaded(asked);
        const QString json = QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact));
        CrashGuard::spawn([json]() -> QCoro::Task<> { co_await StorageStone::setUserInfo(json); });
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcUser).noquote() << QStringLiteral("获取用户信息失败: ") + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<> UserStore::logout() {
    const QPointer<UserStore> self(this);
    // The session ends now, not once the storage is cleared: an answer arriving meanwhile
    // would save the record being cleared.
    ++m_generation;
    co_await StorageStone::logout();
    if (!self) co_return;
    setUserInfo(User{});
    setToken(QString());
}

QCoro::Task<> UserStore::renewDeviceSession() {
    if (m_token.isEmpty() || isUser()) co_return;
    // A device token the service keeps rejecting must not turn into a sign-in loop.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_lastRenewal.isValid() && m_lastRenewal.secsTo(now) < kRenewalPauseSeconds) {
        qCWarning(lcUser) << "the renewed device token was rejected again; not signing in again now";
        co_return;
    }
    m_lastRenewal = now;
    // Straight to the new token, never through "": clearing would wipe history and preferences.
    QCoro::Task<bool> signingIn = tryLogin();
    co_await std::move(signingIn);
}

QCoro::Task<> UserStore::sessionExpired() {
    // Concurrent 401 answers: the first one handles the expiry, the others pass through.
    if (!m_appEntered || m_handlingExpiry) co_return;
    const QPointer<UserStore> self(this);
    m_handlingExpiry = true;
    try {
        // Only a phone user's expired session is signed out; a device session is mended in place.
        if (isUser()) {
            qCInfo(lcUser) << "session expired: signing out";
            Q_EMIT expiredSessionEnding();
            if (!self) co_return;
            QCoro::Task<> signingOut = logout();
            co_await std::move(signingOut);
            if (!self) co_return;
            Q_EMIT expiredSessionEnded();
        } else {
            qCInfo(lcUser) << "device token rejected: signing the device in again";
            QCoro::Task<> renewing = renewDeviceSession();
            co_await std::move(renewing);
        }
    } catch (const std::exception& e) {
        qCWarning(lcUser) << "session expiry handling failed:" << e.what();
    } catch (...) {
        qCWarning(lcUser) << "session expiry handling failed";
    }
    if (self) m_handlingExpiry = false;
}

void UserStore::reloadUserInfo() {
    CrashGuard::spawn([this]() -> QCoro::Task<> { co_await getProfile(); });
}

bool UserStore::isUser() const { return m_userInfo.mobile && !m_userInfo.mobile->isEmpty(); }

bool UserStore::isUserLoading() const {
    if (!m_userInfo.id) return true;
    return !m_userInfo.username.has_value();
}

std::optional<QString> UserStore::displayUsername() const {
    if (m_userInfo.username && !m_userInfo.username->isEmpty()) return *m_userInfo.username;
    if (m_userInfo.id && !m_userInfo.id->isEmpty())
        return trText(QStringLiteral("Velmoro")) + QLatin1Char('-') + *m_userInfo.id;
    return std::nullopt;
}

} // namespace velmoro
