#pragma once
// Everything about the signed-in user, for the rest of the app; holds no state of its own.

#include "platform/hosted_auth_client.h"

class AuthService {
public:
    // Once at start-up; a failure leaves the app signed out for this run.
    static QCoro::Task<AuthResult> initialize();

    static std::optional<AuthUser> currentUser();
    static bool isSignedIn();
    static QCoro::Task<std::optional<QString>> idToken();

    static QCoro::Task<AuthResult> signIn(QString email, QString password);
    // "register" in the account flows; the name is set only when it is not blank.
    static QCoro::Task<AuthResult> registerUser(QString email, QString password, QString name);
    static QCoro::Task<AuthResult> sendPasswordReset(QString email);
    static QCoro::Task<AuthResult> signOut();
    static QCoro::Task<AuthResult> reauthenticate(QString password);
    static QCoro::Task<AuthResult> deleteUser();

    // The one sentence a screen shows for an error.
    static QString messageFor(const AuthError &error);
};
