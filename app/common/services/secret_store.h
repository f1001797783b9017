#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmoro {

// A place for secrets outside the preferences file: the OS credential store.
// Every operation answers std::nullopt / false when no credential store answers.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt: store unavailable. An empty string: available, nothing stored.
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    virtual QCoro::Task<bool> write(const QString& key, const QString& value) = 0;
    virtual QCoro::Task<bool> remove(const QString& key) = 0;
};

// The OS credential store through QtKeychain (Secret Service / KWallet, Keychain on macOS).
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service, int timeoutMs = 3000);
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<bool> write(const QString& key, const QString& value) override;
    QCoro::Task<bool> remove(const QString& key) override;

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace velmoro
