/*
 * Forwards each account operation to the hosted auth client and adds the checks the screens rely
 * on. Calls that need a working client answer one fixed error when it was never initialized.
 * Emails are trimmed before they are sent, but passwords are not. Registration chains sign-up, an
 * optional display-name update and a reload, and stops at the first failure. messageFor turns any
 * error into the one sentence a screen shows.
 */
#include "services/auth_service.h"

#include "helpers/student_identity.h"

namespace {
// The single failure returned by each call that finds the client never initialized.
AuthResult notInitialized() { return AuthResult{AuthError::other()}; }
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");
} // namespace

QCoro::Task<AuthResult> AuthService::initialize()
{
    co_return co_await HostedAuthClient::initialize(HostedAuthOptions::fromSettings());
}

std::optional<AuthUser> AuthService::currentUser() { return HostedAuthClient::currentUser(); }

bool AuthService::isSignedIn() { return currentUser().has_value(); }

QCoro::Task<std::optional<QString>> AuthService::idToken()
{
    // No token is requested when nobody is signed in.
    if (!currentUser()) co_return std::nullopt;
    co_return co_await HostedAuthClient::idToken();
}

QCoro::Task<AuthResult> AuthService::signIn(QString email, QString password)
{
    if (!HostedAuthClient::isInitialized()) co_return notInitialized();
    // Only the email is trimmed: spaces in a password are part of it.
    co_return co_await HostedAuthClient::signIn(ecma::trimmed(email), password);
}

QCoro::Task<AuthResult> AuthService::registerUser(QString email, QString password, QString name)
{
    if (!HostedAuthClient::isInitialized()) co_return notInitialized();
    const AuthResult created = co_await HostedAuthClient::signUp(ecma::trimmed(email), password);
    if (!created.ok()) co_return created;
    const QString trimmedName = ecma::trimmed(name);
    // A blank name ends registration with the sign-up result, and no update or reload is made.
    if (trimmedName.isEmpty()) co_return created;
    const AuthResult named = co_await HostedAuthClient::updateDisplayName(trimmedName);
    if (!named.ok()) co_return named;
    // After a successful rename, the reload's result is what the caller gets.
    co_return co_await HostedAuthClient::reload();
}

QCoro::Task<AuthResult> AuthService::sendPasswordReset(QString email)
{
    if (!HostedAuthClient::isInitialized()) co_return notInitialized();
    co_return co_await HostedAuthClient::sendPasswordReset(ecma::trimmed(email));
}

QCoro::Task<AuthResult> AuthService::signOut()
{
    co_return co_await HostedAuthClient::signOut();
}

QCoro::Task<AuthResult> AuthService::reauthenticate(QString password)
{
    if (!HostedAuthClient::isInitialized()) co_return notInitialized();
    const auto user = currentUser();
    // Uses the signed-in user's own email. Without one it fails with code no-user, and messageFor
    // then shows its own message "Not signed in." because that code is not in the table.
    if (!user || user->email.isEmpty()) co_return AuthResult{AuthError::auth("no-user", QStringLiteral("Not signed in."))};
    co_return co_await HostedAuthClient::reauthenticate(user->email, password);
}

QCoro::Task<AuthResult> AuthService::deleteUser()
{
    if (!HostedAuthClient::isInitialized()) co_return notInitialized();
    co_return co_await HostedAuthClient::deleteUser();
}

QString AuthService::messageFor(const AuthError &error)
{
    // Any error that is not of the auth kind shows the generic sentence, whatever its code or
    // message.
    if (error.kind != AuthError::Kind::Auth) return kGeneric;
    static const QList<std::pair<QString, QString>> texts = {
        {"invalid-email", "That email address looks invalid."},
        {"user-disabled", "This account has been disabled."},
        {"user-not-found", "Wrong email or password."},
        {"wrong-password", "Wrong email or password."},
        {"invalid-credential", "Wrong email or password."},
        {"email-already-in-use", QString::fromUtf8("That email already has an account \u2014 try signing in.")},
        {"weak-password", "Choose a stronger password (at least 6 characters)."},
        {"network-request-failed", "No internet connection. Check your network and try again."},
    };
    // Three codes share "Wrong email or password.". An unknown code shows the error's own message,
    // or the generic sentence when that message is empty.
    for (const auto &[code, text] : texts)
        if (error.code == code) return text;
    return error.message.isEmpty() ? kGeneric : error.message;
}
