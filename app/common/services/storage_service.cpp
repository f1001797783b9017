#include "common/services/storage_service.h"

#include "common/services/preferences_file.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QStandardPaths>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcStorage, "StorageService")
constexpr auto kSecretService = "Velmoro_Media";

bool isSecretKey(const QString& key) { return key == QLatin1String(StorageKeys::token); }

void restrictPermissions(const QString& path) {
    if (QFile::exists(path)) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// QSettings guards the file with "<file>.lock" (and "<file>.lock.rmlock" while it clears a stale
// one). A kill between a lock's creation and its contents leaves an empty lock, which QLockFile
// takes for stale only after 30 s: every write of the next run would wait that long. A lock that
// names no process is such a leftover.
void removeTornLocks(const QString& path) {
    for (const QString& lockPath : {path + QStringLiteral(".lock"), path + QStringLiteral(".lock.rmlock")}) {
        QFile lock(lockPath);
        if (!lock.open(QIODevice::ReadOnly)) continue;
        bool named = false;
        lock.readLine().trimmed().toLongLong(&named);
        lock.close();
        if (named) continue;
        qCInfo(lcStorage) << "removing a torn lock left by a killed run:" << lockPath;
        QFile::remove(lockPath);
    }
}
} // namespace

// Writes the changes to the file one after another on its own thread, with its own QSettings
// (QSettings objects are not shared between threads). Drains the queue before it goes.
class StorageWriter {
public:
    explicit StorageWriter(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~StorageWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    QFuture<bool> enqueue(QString key, std::optional<QVariant> value) {
        Job job{std::move(key), std::move(value), std::make_shared<QPromise<bool>>()};
        QFuture<bool> future = job.promise->future();
        job.promise->start();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return future;
    }

private:
    struct Job {
        QString key;
        std::optional<QVariant> value;
        std::shared_ptr<QPromise<bool>> promise;
    };

    void run() {
        QSettings settings(m_path, QSettings::IniFormat);
        for (;;) {
            std::deque<Job> batch;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty()) return; // stopping, nothing left
                batch.swap(m_jobs);
            }
            // One file write for everything queued meanwhile.
            for (const Job& job : batch) {
                if (job.value) settings.setValue(job.key, *job.value);
                else settings.remove(job.key);
            }
            settings.sync();
            restrictPermissions(m_path);
            const bool ok = settings.status() == QSettings::NoError;
            for (Job& job : batch) {
                job.promise->addResult(ok);
                job.promise->finish();
            }
        }
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the rest is built
};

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
    if (m_writer) throw std::logic_error("StorageService opened twice");
    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    restrictPermissions(m_filePath);
    removeTornLocks(m_filePath);
    m_values = PreferencesFile::read(m_filePath);
    m_writer = std::make_unique<StorageWriter>(m_filePath);

    // The token key in the file, even empty, means the file took the last completed token write
    // (no credential store then, or it refused): it beats whatever the credential store kept.
    const QString tokenKey = QLatin1String(StorageKeys::token);
    const bool fileHasToken = m_values.contains(tokenKey);
    const QString fileToken = m_values.value(tokenKey).toString();
    std::optional<QString> secret;
    const QPointer<StorageService> self(this);
    if (m_secrets) secret = co_await m_secrets->read(tokenKey);
    if (!self) co_return nullptr;
    m_secretStoreInUse = secret.has_value();
    m_token = fileHasToken || !secret ? fileToken : *secret;
    if (!secret) {
        qCInfo(lcStorage) << "no credential store; the session token stays in the owner-only preferences file";
    } else if (fileHasToken) {
        // Moves over; the file keeps it until the credential store has taken it.
        const bool moved = co_await storeSecret(tokenKey, fileToken);
        if (!self) co_return nullptr;
        if (moved) {
            m_values.remove(tokenKey);
            co_await write(tokenKey, std::nullopt);
            if (!self) co_return nullptr;
        }
    }
    co_return this;
}

void StorageService::requireOpen() const {
    if (!m_writer) throw std::logic_error("StorageService used before init");
}

QCoro::Task<bool> StorageService::write(const QString& key, std::optional<QVariant> value) {
    const QFuture<bool> future = m_writer->enqueue(key, std::move(value));
    QFutureWatcher<bool> watcher;
    watcher.setFuture(future);
    // The finished signal is queued to this thread, so it cannot fire before we wait for it.
    if (!future.isFinished()) co_await qCoro(&watcher, &QFutureWatcher<bool>::finished);
    co_return future.result();
}

QCoro::Task<bool> StorageService::setString(const QString& keyArg, const QString& valueArg) {
    requireOpen();
    // Copied before the first suspension: callers may pass temporaries.
    const QString key = keyArg;
    const QString value = valueArg;
    if (isSecretKey(key)) co_return co_await setToken(key, value);
    m_values.insert(key, value);
    co_return co_await write(key, value);
}

QCoro::Task<bool> StorageService::storeSecret(const QString& key, const QString& value) {
    if (!m_secrets) co_return false;
    QCoro::Task<bool> storing = value.isEmpty() ? m_secrets->remove(key) : m_secrets->write(key, value);
    co_return co_await std::move(storing);
}

QCoro::Task<bool> StorageService::setToken(QString key, QString value) {
    const QPointer<StorageService> self(this);
    if (m_secretStoreInUse) {
        const bool stored = co_await storeSecret(key, value);
        if (!self) co_return false;
        if (stored) {
            m_token = value;
            // A copy left in the file by an earlier refused write would win at the next start.
            if (!m_values.contains(key)) co_return true;
            m_values.remove(key);
            co_return co_await write(key, std::nullopt);
        }
        // Kept in the protected file instead; the credential store is tried again next time.
        qCWarning(lcStorage) << "credential store refused the token; it goes to the preferences file";
    }
    m_token = value;
    m_values.insert(key, value);
    co_return co_await write(key, value);
}

QString StorageService::getString(const QString& key, const QString& defaultValue) const {
    if (isSecretKey(key)) return m_token;
    const QVariant v = m_values.value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

QCoro::Task<bool> StorageService::setBool(const QString& key, bool value) {
    requireOpen();
    m_values.insert(key, value);
    co_return co_await write(key, value);
}

bool StorageService::getBool(const QString& key) const {
    const QVariant v = m_values.value(key);
    return v.isValid() ? v.toBool() : true;
}

QCoro::Task<bool> StorageService::remove(const QString& keyArg) {
    requireOpen();
    const QString key = keyArg; // callers may pass temporaries

    // An explicit "" rather than nothing: an absent key would let the credential store's old
    // token come back at the next start.
    if (isSecretKey(key)) co_return co_await setToken(key, QString());
    m_values.remove(key);
    co_return co_await write(key, std::nullopt);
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
    const QPointer<StorageService> storage(&StorageService::to());
    for (const char* key : {StorageKeys::token, StorageKeys::userInfo, StorageKeys::expireTime}) {
        if (!storage) co_return;
        co_await storage->setString(QLatin1String(key), QString());
    }
}

} // namespace velmoro
