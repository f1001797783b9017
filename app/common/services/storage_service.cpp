#include "common/services/storage_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcStorage, "StorageService")
constexpr auto kSecretService = "Velmoro_Media";

bool isSecretKey(const QString& key) { return key == QLatin1String(StorageKeys::token); }
} // namespace

StorageService::StorageService(QObject* parent)
    : QObject(parent)
    , m_filePath(defaultFilePath())
    , m_secrets(std::make_unique<KeychainSecretStore>(QString::fromLatin1(kSecretService))) {}

StorageService::~StorageService() = default;

QString StorageService::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

void StorageService::setFilePath(const QString& path) { m_filePath = path; }

void StorageService::setSecretStore(std::unique_ptr<SecretStore> store) { m_secrets = std::move(store); }

QCoro::Task<StorageService*> StorageService::init() {
    if (m_settings) throw std::logic_error("StorageService opened twice");
    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    restrictPermissions();

    const QString fileToken = m_settings->value(QLatin1String(StorageKeys::token)).toString();
    std::optional<QString> secret;
    if (m_secrets) secret = co_await m_secrets->read(QLatin1String(StorageKeys::token));
    if (secret.has_value()) {
        m_secretStoreInUse = true;
        m_token = *secret;
        // A token left in the file by an earlier run without a credential store moves over.
        if (!fileToken.isEmpty()) {
            if (m_token.isEmpty() && co_await m_secrets->write(QLatin1String(StorageKeys::token), fileToken))
                m_token = fileToken;
            m_settings->remove(QLatin1String(StorageKeys::token));
            persist();
        }
    } else {
        m_secretStoreInUse = false;
        m_token = fileToken;
        qCInfo(lcStorage) << "no credential store; the session token stays in the owner-only preferences file";
    }
    co_return this;
}

bool StorageService::persist() {
    m_settings->sync();
    restrictPermissions();
    return m_settings->status() == QSettings::NoError;
}

void StorageService::restrictPermissions() {
    if (QFile::exists(m_filePath)) QFile::setPermissions(m_filePath, QFile::ReadOwner | QFile::WriteOwner);
}

QCoro::Task<bool> StorageService::setString(const QString& key, const QString& value) {
    if (!m_settings) throw std::logic_error("StorageService used before init");
    if (isSecretKey(key)) {
        if (m_secretStoreInUse && m_secrets) {
            const bool ok = value.isEmpty() ? co_await m_secrets->remove(key) : co_await m_secrets->write(key, value);
            if (ok) {
                m_token = value;
                co_return true;
            }
            // The credential store went away: keep the session working from the protected file.
            qCWarning(lcStorage) << "credential store write failed; falling back to the preferences file";
            m_secretStoreInUse = false;
        }
        m_token = value;
    }
    m_settings->setValue(key, value);
    co_return persist();
}

QString StorageService::getString(const QString& key, const QString& defaultValue) const {
    if (isSecretKey(key)) return m_token;
    if (!m_settings) return defaultValue;
    const QVariant v = m_settings->value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

QCoro::Task<bool> StorageService::setBool(const QString& key, bool value) {
    if (!m_settings) throw std::logic_error("StorageService used before init");
    m_settings->setValue(key, value);
    co_return persist();
}

bool StorageService::getBool(const QString& key) const {
    if (!m_settings) return true;
    const QVariant v = m_settings->value(key);
    return v.isValid() ? v.toBool() : true;
}

QCoro::Task<bool> StorageService::remove(const QString& key) {
    if (!m_settings) throw std::logic_error("StorageService used before init");
    if (isSecretKey(key)) {
        m_token.clear();
        if (m_secretStoreInUse && m_secrets) co_await m_secrets->remove(key);
    }
    m_settings->remove(key);
    co_return persist();
}

QString StorageStone::token() { return StorageService::to().getString(StorageKeys::token); }
QCoro::Task<bool> StorageStone::setToken(const QString& value) {
    return StorageService::to().setString(StorageKeys::token, value);
}
QString StorageStone::userInfo() { return StorageService::to().getString(StorageKeys::userInfo); }
QCoro::Task<bool> StorageStone::setUserInfo(const QString& json) {
    return StorageService::to().setString(StorageKeys::userInfo, json);
}
QString StorageStone::userAvatar() { return StorageService::to().getString(StorageKeys::userAvatar); }
QCoro::Task<bool> StorageStone::setUserAvatar(const QString& path) {
    return StorageService::to().setString(StorageKeys::userAvatar, path);
}
QString StorageStone::downloadPath() { return StorageService::to().getString(StorageKeys::downloadPath); }
QCoro::Task<bool> StorageStone::setDownloadPath(const QString& path) {
    return StorageService::to().setString(StorageKeys::downloadPath, path);
}
QCoro::Task<bool> StorageStone::setExpireTime() {
    return StorageService::to().setString(StorageKeys::expireTime, QString());
}
QCoro::Task<> StorageStone::logout() {
    auto& storage = StorageService::to();
    co_await storage.setString(StorageKeys::token, QString());
    co_await storage.setString(StorageKeys::userInfo, QString());
    co_await storage.setString(StorageKeys::expireTime, QString());
}

} // namespace velmoro
