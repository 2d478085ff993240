#pragma once
// What a backend client's test needs around it: a temp store, an in-memory credential store, short deadlines,
// and optionally a signed-in user; the base address is left to the test. Undone on destruction.

#include "support/fake_backend.h"
#include "support/fake_secure_storage.h"
#include "support/temp_store.h"

#include "platform/hosted_auth_client.h"

class BackendWorld {
public:
    // Deadlines shrink by this factor: 10 s become 500 ms. Shorter ones cut off replies that a loaded
    // machine was merely slow to send (the update check's 100 ms did).
    static constexpr double kDeadlineScale = 0.05;

    explicit BackendWorld(bool signedIn = true);
    ~BackendWorld();
    void signIn(const QString &uid = QStringLiteral("uid-1"), const QString &email = QStringLiteral("ama@example.com"));

    TempStore store;
    FakeSecureStorage secureStorage;
};

// One backend test's world with a loopback fake backend as the base address.
class BackendFixture : public BackendWorld {
public:
    explicit BackendFixture(bool signedIn = true);
    // A base address that still holds the built-in placeholder, yet leads to this fake: a client that sent
    // without asking whether the backend is configured would show up in its requests.
    void unconfigure();

    FakeBackend backend;
};
