/*
 * Reads, writes and removes secrets through QtKeychain jobs, each started by runJob and awaited
 * until its finished signal. instance answers the test's storage when one was set, else one
 * KeychainSecureStorage made on first use.
 */
#include "platform/secure_storage.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {
SecureStorage *g_testInstance = nullptr;

template<typename Job>
QCoro::Task<bool> runJob(Job &job)
{
    // The job is a local in the caller's coroutine frame, so it must not delete itself once
    // finished.
    job.setAutoDelete(false);
    // Where no credential store answers, the job fails rather than keeping the secret in plain
    // form.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Any error counts as failure; remove then looks at the error itself.
    co_return job.error() == QKeychain::NoError;
}
} // namespace

SecureStorage &SecureStorage::instance()
{
    static KeychainSecureStorage system;
    // The system storage is built on the first call even when a test storage is set.
    return g_testInstance ? *g_testInstance : system;
}

void SecureStorage::setInstanceForTesting(SecureStorage *storage) { g_testInstance = storage; }

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    const bool ran = co_await runJob(job);   // named: a co_await in a condition miscompiles with GCC 12
    if (!ran) co_return std::nullopt;
    co_return job.textData();
}

QCoro::Task<bool> KeychainSecureStorage::write(QString key, QString secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    co_return co_await runJob(job);
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    const bool ok = co_await runJob(job);
    // A missing entry counts as removed, so removing the same key twice succeeds both times.
    co_return ok || job.error() == QKeychain::EntryNotFound;
}
