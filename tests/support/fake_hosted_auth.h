#pragma once
// The hosted-auth service's REST edge, played by a loopback FakeBackend: the real client is started against
// it as against a local emulator, and a test tells it how to answer each operation.

#include "support/fake_backend.h"

#include <QString>

class FakeHostedAuth {
public:
    // Starts the client against the backend; undone on destruction.
    explicit FakeHostedAuth(FakeBackend &backend);
    ~FakeHostedAuth();

    static QString path(const QString &operation);   // "signInWithPassword" → its request path
    static QString renewalPath();                      // where ID tokens are renewed with the refresh token
    // The service's error reply: {"error":{"code":status,"message":serviceError}}.
    static FakeBackend::Reply error(const QString &serviceError, int status = 400);

    // Password sign-in (and sign-up) succeed as this user; a null display name means the account has none.
    void acceptPasswordSignIn(const QString &uid, const QString &email, const QString &displayName = {});
    // Account creation, naming and reloading succeed, ending signed in as this user.
    void acceptRegistration(const QString &uid, const QString &email, const QString &displayName);
    // The operation fails with the service's own error name, such as "INVALID_PASSWORD".
    void refuse(const QString &operation, const QString &serviceError, int status = 400);
    void accept(const QString &operation, const QByteArray &body = "{}");
    void neverAnswer(const QString &operation);
    // How the next renewals of the ID token are answered, in turn.
    void answerRenewals(const QList<FakeBackend::Reply> &replies);

    QList<FakeBackend::Request> requests(const QString &operation) const;

private:
    FakeBackend &m_backend;
};
