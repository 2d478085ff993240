#include "platform/keyring_connection.h"

#if defined(KORVANI_HAVE_LIBSECRET)
// The keyring library's header names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <utility>

struct KeyringConnection::Preparation {
    std::mutex mutex;
    bool stopping = false;
    GCancellable *cancellable = nullptr;
    void (*cancel)(GCancellable *) = nullptr;
    std::thread thread;

    void run();
};

namespace {
// An entry nobody writes: looking it up opens the keyring session without touching anyone's secrets, and a
// search that finds nothing has nothing to unlock, so no prompt can appear.
const SecretSchema &probeSchema()
{
    static const SecretSchema schema = {"org.korvani.learn.ConnectionCheck",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"check", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}

template <typename Function>
Function symbol(void *library, const char *name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}
} // namespace

void KeyringConnection::Preparation::run()
{
    // The same library the credential store loads when it first reads; it stays loaded for it.
    void *library = dlopen("libsecret-1.so.0", RTLD_LAZY);
    if (!library) return;
    const auto lookup = symbol<gchar *(*)(const SecretSchema *, GCancellable *, GError **, ...)>(library, "secret_password_lookup_sync");
    const auto freeText = symbol<void (*)(gchar *)>(library, "secret_password_free");
    const auto freeError = symbol<void (*)(GError *)>(library, "g_error_free");
    const auto newCancellable = symbol<GCancellable *(*)()>(library, "g_cancellable_new");
    const auto release = symbol<void (*)(gpointer)>(library, "g_object_unref");
    cancel = symbol<void (*)(GCancellable *)>(library, "g_cancellable_cancel");
    if (!lookup || !freeText || !freeError || !newCancellable || !release || !cancel) return;
    {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        cancellable = newCancellable();
    }
    GError *error = nullptr;
    gchar *found = lookup(&probeSchema(), cancellable, &error, "check", "connection", nullptr);
    if (found) freeText(found);
    if (error) freeError(error);
    const std::lock_guard lock(mutex);
    release(std::exchange(cancellable, nullptr));
}

KeyringConnection::KeyringConnection() : m_preparation(std::make_unique<Preparation>())
{
    m_preparation->thread = std::thread([preparation = m_preparation.get()] { preparation->run(); });
}

KeyringConnection::~KeyringConnection()
{
    {
        // A keyring that answers slowly, or not at all, must not hold up the exit.
        const std::lock_guard lock(m_preparation->mutex);
        m_preparation->stopping = true;
        if (m_preparation->cancellable) m_preparation->cancel(m_preparation->cancellable);
    }
    m_preparation->thread.join();
}

#else

struct KeyringConnection::Preparation {};

KeyringConnection::KeyringConnection() = default;
KeyringConnection::~KeyringConnection() = default;

#endif
