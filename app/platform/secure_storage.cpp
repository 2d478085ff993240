#include "platform/secure_storage.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#endif

namespace {
SecureStorage *g_testInstance = nullptr;

template<typename Job>
QCoro::Task<bool> runJob(Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}
} // namespace

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
namespace {
// Plasma desktops keep their secrets in their own wallet, which the keychain prefers there.
bool walletDesktop()
{
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char *session = std::getenv("DESKTOP_SESSION");
    return std::getenv("KDE_SESSION_VERSION") || std::getenv("KDE_FULL_SESSION") || (desktop && std::strstr(desktop, "KDE"))
        || (session && std::strstr(session, "kde"));
}
} // namespace

void KeychainSecureStorage::warmUp()
{
    if (walletDesktop()) return;
    // The library the keychain itself loads; it stays loaded for it.
    void *library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    // The library keeps the service it hands out and reuses it, with its session, for every later call.
    using GetService = void *(*)(int flags, void *cancellable, void **error);
    using Unref = void (*)(void *object);
    using FreeError = void (*)(void *error);
    const auto getService = reinterpret_cast<GetService>(dlsym(library, "secret_service_get_sync"));
    const auto unref = reinterpret_cast<Unref>(dlsym(library, "g_object_unref"));
    const auto freeError = reinterpret_cast<FreeError>(dlsym(library, "g_error_free"));
    if (!getService || !unref || !freeError) return;
    constexpr int kOpenSession = 1 << 1;
    void *error = nullptr;
    if (void *service = getService(kOpenSession, nullptr, &error)) unref(service);
    if (error) freeError(error);
}
#else
void KeychainSecureStorage::warmUp() {}
#endif

SecureStorage &SecureStorage::instance()
{
    static KeychainSecureStorage system;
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
    co_return ok || job.error() == QKeychain::EntryNotFound;
}
