#include "platform/keyring_connection.h"

#if defined(KORVANI_HAVE_LIBSECRET)
// The keyring library's header names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <dlfcn.h>
#include <thread>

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

void prepare()
{
    // The same library the credential store loads when it first reads; it stays loaded for it.
    void *library = dlopen("libsecret-1.so.0", RTLD_LAZY);
    if (!library) return;
    using Lookup = gchar *(*)(const SecretSchema *, GCancellable *, GError **, ...);
    using FreeText = void (*)(gchar *);
    using FreeError = void (*)(GError *);
    const auto lookup = reinterpret_cast<Lookup>(dlsym(library, "secret_password_lookup_sync"));
    const auto freeText = reinterpret_cast<FreeText>(dlsym(library, "secret_password_free"));
    const auto freeError = reinterpret_cast<FreeError>(dlsym(library, "g_error_free"));
    if (!lookup || !freeText || !freeError) return;
    GError *error = nullptr;
    gchar *found = lookup(&probeSchema(), nullptr, &error, "check", "connection", nullptr);
    if (found) freeText(found);
    if (error) freeError(error);
}
} // namespace

#endif

void KeyringConnection::prepareInBackground()
{
#if defined(KORVANI_HAVE_LIBSECRET)
    // Left to run on its own: it shares nothing with the program, and a keyring that answers slowly must not
    // hold up the start or the exit.
    std::thread(prepare).detach();
#endif
}
