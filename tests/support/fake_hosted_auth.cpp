/*
 * Drives the real hosted-auth client against a FakeBackend. The constructor resets the client and
 * starts it with the backend's host and port as its emulator host. Each accept, refuse or
 * neverAnswer call installs a POST reply for one operation's path. The destructor resets the
 * client again, so one instance spans one test.
 */
#include "support/fake_hosted_auth.h"

#include "platform/hosted_auth_client.h"
#include "store/json_codec.h"

#include <QCoroTask>
#include <QUrl>

namespace {
// Tokens derive from the uid, so "u1" gets "id-u1" and "refresh-u1"; a null display name leaves
// the field out, while an empty one sends it empty.
QByteArray userBody(const QString &uid, const QString &email, const QString &displayName)
{
    ValueMap body{{"localId", uid}, {"email", email}, {"idToken", "id-" + uid}, {"refreshToken", "refresh-" + uid},
                  {"expiresIn", "3600"}};
    if (!displayName.isNull()) body.insert(QStringLiteral("displayName"), displayName);
    return store::toJson(Value(body));
}
} // namespace

FakeHostedAuth::FakeHostedAuth(FakeBackend &backend)
    : m_backend(backend)
{
    HostedAuthClient::resetForTesting();
    HostedAuthOptions options;
    options.apiKey = QStringLiteral("test-key");
    options.projectId = QStringLiteral("demo-test");
    const QUrl base(backend.baseUrl());
    options.emulatorHost = QStringLiteral("%1:%2").arg(base.host()).arg(base.port());
    // Blocks until initialisation finishes, so the client is ready before the test's first
    // request.
    QCoro::waitFor(HostedAuthClient::initialize(options));
}

FakeHostedAuth::~FakeHostedAuth() { HostedAuthClient::resetForTesting(); }

QString FakeHostedAuth::path(const QString &operation)
{
    return QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:") + operation;
}

void FakeHostedAuth::acceptPasswordSignIn(const QString &uid, const QString &email, const QString &displayName)
{
    accept(QStringLiteral("signInWithPassword"), userBody(uid, email, displayName));
}

void FakeHostedAuth::acceptRegistration(const QString &uid, const QString &email, const QString &displayName)
{
    // Sign-up answers without a display name, as the account has none until the update call names
    // it; lookup then reports the named user.
    accept(QStringLiteral("signUp"), userBody(uid, email, QString()));
    accept(QStringLiteral("update"), userBody(uid, email, displayName));
    const ValueMap user{{"localId", uid}, {"email", email}, {"displayName", displayName}};
    accept(QStringLiteral("lookup"), store::toJson(Value(ValueMap{{"users", Value(ValueList{Value(user)})}})));
}

QString FakeHostedAuth::renewalPath() { return QStringLiteral("/securetoken.googleapis.com/v1/token"); }

FakeBackend::Reply FakeHostedAuth::error(const QString &serviceError, int status)
{
    const ValueMap error{{"code", status}, {"message", serviceError}};
    return FakeBackend::json(status, store::toJson(Value(ValueMap{{"error", Value(error)}})));
}

void FakeHostedAuth::refuse(const QString &operation, const QString &serviceError, int status)
{
    m_backend.on("POST", path(operation), error(serviceError, status));
}

void FakeHostedAuth::answerRenewals(const QList<FakeBackend::Reply> &replies) { m_backend.on("POST", renewalPath(), replies); }

void FakeHostedAuth::accept(const QString &operation, const QByteArray &body)
{
    m_backend.on("POST", path(operation), FakeBackend::json(200, body));
}

void FakeHostedAuth::neverAnswer(const QString &operation) { m_backend.on("POST", path(operation), FakeBackend::never()); }

QList<FakeBackend::Request> FakeHostedAuth::requests(const QString &operation) const
{
    return m_backend.requests("POST", path(operation));
}
