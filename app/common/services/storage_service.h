#pragma once

#include "common/services/secret_store.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QHash>
#include <QVariant>

#include <memory>
#include <optional>

namespace velmoro {

// Every key the client stores. Structured values are JSON text.
namespace StorageKeys {
inline constexpr auto token = "token";
inline constexpr auto userInfo = "user_info";
inline constexpr auto userAvatar = "user_avatar";
inline constexpr auto expireTime = "expire_time";
inline constexpr auto downloadPath = "download_path";
inline constexpr auto videoHistory = "video_history";
inline constexpr auto userConfig = "user_config";
inline constexpr auto customVideoConfig = "custom_video_config";
inline constexpr auto adShowCounts = "ad_show_counts";
inline constexpr auto sensorEventQueue = "sensor_event_queue";
inline constexpr auto isFirstTimePushEvent = "is_first_time_push_event";
inline constexpr auto isFirstOpen = "is_first_open";
inline constexpr auto appLastCloseTime = "app_last_close_time";
inline constexpr auto resourceLink = "resource_link";
inline constexpr auto pendingInviteCode = "pending_invite_code";
inline constexpr auto locale = "locale";
} // namespace StorageKeys

// The one gateway to the key-value preferences store (an owner-only INI file under the
// user's config folder). Reads come from memory; writes go to the file on a writer thread, in
// order, and complete once the file is written, so the UI thread never waits on the disk.
// The session token is a secret: it goes to the OS credential store when one answers and
// only otherwise to the preferences file. At rest the last completed token write wins: the
// file holds the token key exactly when its write did not reach the credential store, and
// then it wins at the next start.
class StorageService : public QObject, public Registered<StorageService> {
    Q_OBJECT
public:
    explicit StorageService(QObject* parent = nullptr);
    ~StorageService() override;

    // Before init: where the file lives (default: the app's config folder) and the secret store.
    void setFilePath(const QString& path);
    void setSecretStore(std::unique_ptr<SecretStore> store);

    QCoro::Task<StorageService*> init();

    QCoro::Task<bool> setString(const QString& key, const QString& value);
    QString getString(const QString& key, const QString& defaultValue = QString()) const;
    QCoro::Task<bool> setBool(const QString& key, bool value);
    bool getBool(const QString& key) const;
    QCoro::Task<bool> remove(const QString& key);

    QString filePath() const { return m_filePath; }
    bool secretStoreInUse() const { return m_secretStoreInUse; }

    static QString defaultFilePath();

private:
    // Queues the change for the writer; nullopt removes the key.
    QCoro::Task<bool> write(const QString& key, std::optional<QVariant> value);
    void requireOpen() const;
    // Token writes, to the credential store or else to the file. By value: they outlive callers.
    QCoro::Task<bool> setToken(QString key, QString value);
    // Writes `value` to the credential store, or removes the entry when it is empty.
    QCoro::Task<bool> storeSecret(const QString& key, const QString& value);

    QString m_filePath;
    QHash<QString, QVariant> m_values;
    std::unique_ptr<class StorageWriter> m_writer;
    std::unique_ptr<SecretStore> m_secrets;
    bool m_secretStoreInUse = false;
    QString m_token; // cached so the token getter stays synchronous
};

// Typed accessors for the session data; no state of its own.
class StorageStone {
public:
    static QString token();
    static QCoro::Task<bool> setToken(const QString& value);
    static QString userInfo();
    static QCoro::Task<bool> setUserInfo(const QString& json);
    static QString userAvatar();
    static QCoro::Task<bool> setUserAvatar(const QString& path);
    static QString downloadPath();
    static QCoro::Task<bool> setDownloadPath(const QString& path);
    static QCoro::Task<bool> setExpireTime();
    // Clears the session: token, user record, expiry. History, preferences and avatar stay.
    static QCoro::Task<> logout();
};

} // namespace velmoro
