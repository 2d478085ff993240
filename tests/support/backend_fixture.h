#pragma once
// One backend test's world: a temp store, a loopback fake backend as the base address, an in-memory
// credential store, short deadlines, and optionally a signed-in user. Undone on destruction.

#include "support/fake_backend.h"
#include "support/fake_secure_storage.h"
#include "support/temp_store.h"

#include "platform/hosted_auth_client.h"

class BackendFixture {
public:
    // Deadlines shrink by this factor: 10 s become 500 ms. Shorter ones cut off replies that a loaded
    // machine was merely slow to send (the update check's 100 ms did).
    static constexpr double kDeadlineScale = 0.05;

    explicit BackendFixture(bool signedIn = true);
    ~BackendFixture();
    void signIn(const QString &uid = QStringLiteral("uid-1"), const QString &email = QStringLiteral("ama@example.com"));
    // A base address that still holds the built-in placeholder, yet leads to this fake: a client that sent
    // without asking whether the backend is configured would show up in its requests.
    void unconfigure();

    TempStore store;
    FakeBackend backend;
    FakeSecureStorage secureStorage;
};
