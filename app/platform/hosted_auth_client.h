#pragma once
// Our client of the hosted e-mail-and-password service's REST API. It holds the signed-in user in
// memory (readable at once) and in the system credential store between runs, and renews ID tokens.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

struct AuthError {
    enum class Kind { Auth, Other };
    Kind kind = Kind::Other;
    QString code;     // hyphenated service code, such as "wrong-password" (Auth only)
    QString message;  // null when the error has none
    static AuthError auth(QString code, QString message = {}) { return {Kind::Auth, std::move(code), std::move(message)}; }
    static AuthError other() { return {Kind::Other, {}, {}}; }
};

// The outcome of an operation: no error means it was done.
struct AuthResult {
    std::optional<AuthError> error;
    bool ok() const { return !error.has_value(); }
};

struct AuthUser {
    QString uid;
    QString email;        // null when absent
    QString displayName;  // null when absent
};

// The project's options: deployment settings, read from the environment over built-in values.
struct HostedAuthOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;
    // "host:port" of a local emulator, or empty for the hosted service.
    QString emulatorHost;
    static HostedAuthOptions fromSettings();
};

class HostedAuthClient {
public:
    static constexpr char kCredentialKey[] = "hosted_auth_user";
    static constexpr char kCredentialNotRemoved[] =
        "This computer's saved sign-in could not be removed, so you are still signed in. Please try again.";

    // Sets up the default application once per run and brings back a user kept from an earlier run.
    static QCoro::Task<AuthResult> initialize(HostedAuthOptions options);
    static bool isInitialized();

    static std::optional<AuthUser> currentUser();
    // The current ID token, renewed first when it is close to expiry; nullopt when signed out or
    // when it cannot be renewed.
    static QCoro::Task<std::optional<QString>> idToken();

    static QCoro::Task<AuthResult> signIn(QString email, QString password);
    static QCoro::Task<AuthResult> signUp(QString email, QString password);
    static QCoro::Task<AuthResult> updateDisplayName(QString displayName);
    static QCoro::Task<AuthResult> reload();
    static QCoro::Task<AuthResult> sendPasswordReset(QString email);
    // Fails, still signed in, when a kept sign-in could not be removed from the credential store.
    static QCoro::Task<AuthResult> signOut();
    static QCoro::Task<AuthResult> reauthenticate(QString email, QString password);
    static QCoro::Task<AuthResult> deleteUser();

    // A user signed in without the service, for tests of the backend clients.
    static void setSignedInForTesting(const AuthUser &user, const QString &idToken);
    static void resetForTesting();
};
