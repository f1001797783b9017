/*
 * Reads, writes and removes secrets through QtKeychain jobs. Each operation creates a job, has
 * runJob start it and wait for a limited time, turns the outcome into its answer and then releases
 * the job. A time-out and an error both end as a plain failure value.
 */
#include "common/services/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcSecret, "SecretStore")

// Runs a keychain job and waits for it, giving up after the time-out: on a desktop without a
// credential daemon the D-Bus activation attempt can otherwise hang for a long time.
QCoro::Task<bool> runJob(QKeychain::Job* job, int timeoutMs) {
    // A job would otherwise delete itself after finishing, before the caller has read its error
    // and text. The callers therefore release it with deleteLater.
    job->setAutoDelete(false);
    job->start();
    auto finished = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    // False means only that the time ran out; the job's error has no meaning then, so callers test
    // this first.
    co_return finished.has_value();
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service))
    , m_timeoutMs(timeoutMs) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const bool done = co_await runJob(job, m_timeoutMs);
    std::optional<QString> result;
    if (!done) {
        qCInfo(lcSecret) << "credential store did not answer";
    } else if (job->error() == QKeychain::NoError) {
        result = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        // The store did answer, so this must differ from the nullopt of an unavailable one.
        result = QString();
    } else {
        qCInfo(lcSecret) << "credential store unavailable:" << job->errorString();
    }
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainSecretStore::write(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const bool done = co_await runJob(job, m_timeoutMs);
    const bool ok = done && job->error() == QKeychain::NoError;
    job->deleteLater();
    co_return ok;
}

QCoro::Task<bool> KeychainSecretStore::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const bool done = co_await runJob(job, m_timeoutMs);
    // An entry that is not there counts as removed, since the wanted state already holds.
    const bool ok = done && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    job->deleteLater();
    co_return ok;
}

} // namespace velmoro
