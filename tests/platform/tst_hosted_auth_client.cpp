/*
 * Drives AuthService's sign-in, id-token renewal and sign-out against a fake hosted auth service
 * in a fresh BackendFixture per test, with the clock pinned in init and advanced to make a token
 * due. The tests check which renewal replies end the session, and that ending it and dropping the
 * kept credential from secure storage always go together. They also check that sign-out is refused
 * while a stored credential cannot be removed, how the service's error strings become shown
 * messages, and that a success reply missing its account or tokens signs nobody in.
 */
#include "platform/hosted_auth_client.h"
#include "services/auth_service.h"
#include "support/backend_fixture.h"
#include "support/fake_hosted_auth.h"
#include "ui/clock.h"

#include <QTest>

// Lets QTest data columns and QFETCH carry FakeBackend::Reply values.
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {
// The secure-storage key of the kept sign-in: whether it is present tells whether the session's
// credential survived.
const QString kCredential = QString::fromLatin1(HostedAuthClient::kCredentialKey);
// A fixed start, so the hour renewalReplies advances lands exactly where the sign-in's token is
// due.
const QDateTime kMorning(QDate(2025, 3, 4), QTime(9, 0));

// Primes the fake to accept a password sign-in for uid-ama, then blocks until the signIn coroutine
// finishes.
AuthResult signInAsAma(FakeHostedAuth &auth)
{
    auth.acceptPasswordSignIn(QStringLiteral("uid-ama"), QStringLiteral("ama@example.com"), QStringLiteral("Ama"));
    return QCoro::waitFor(AuthService::signIn(QStringLiteral("ama@example.com"), QStringLiteral("secret1")));
}

// A successful renewal in the token endpoint's snake_case shape, with expiry as a string and the
// same refresh token, so a kept session goes on as the same account.
FakeBackend::Reply renewed(const QString &idToken)
{
    return FakeBackend::json(200, QStringLiteral(R"({"id_token":"%1","refresh_token":"refresh-uid-ama","expires_in":"3600"})")
                                      .arg(idToken)
                                      .toUtf8());
}
} // namespace

class TestHostedAuthClient : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(kMorning); }
    void cleanup() { Clock::resetForTesting(); }

    // Only the service's refusals of the refresh token end the session; anything else keeps it, and the
    // kept sign-in, for the next try.
    void renewalReplies_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<bool>("ends");
        QTest::newRow("400 token expired") << FakeHostedAuth::error("TOKEN_EXPIRED") << true;
        QTest::newRow("400 invalid refresh token") << FakeHostedAuth::error("INVALID_REFRESH_TOKEN") << true;
        QTest::newRow("400 user disabled") << FakeHostedAuth::error("USER_DISABLED") << true;
        QTest::newRow("400 user not found") << FakeHostedAuth::error("USER_NOT_FOUND") << true;
        // A 400 whose code is not one of the four above keeps the session like a transient
        // failure, so the split goes by code, not by status.
        QTest::newRow("400 some other refusal") << FakeHostedAuth::error("INVALID_ARGUMENT : API key not valid.") << false;
        QTest::newRow("500 not JSON") << FakeBackend::json(500, "upstream failed") << false;
        QTest::newRow("500 with an error") << FakeHostedAuth::error("INTERNAL", 500) << false;
        QTest::newRow("429") << FakeHostedAuth::error("TOO_MANY_ATTEMPTS_TRY_LATER", 429) << false;
        QTest::newRow("200 not JSON") << FakeBackend::json(200, "<html>sign in</html>") << false;
        // The renewal gets no reply at all, yet idToken still ends with no token, so it does not
        // wait on it for ever.
        QTest::newRow("no answer") << FakeBackend::never() << false;
    }
    void renewalReplies()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(bool, ends);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        QVERIFY(signInAsAma(auth).ok());
        QVERIFY(f.secureStorage.entries.contains(kCredential));
        // The sign-in's own token, showing that no renewal has been made yet.
        QCOMPARE(QCoro::waitFor(AuthService::idToken()), std::optional<QString>(QStringLiteral("id-uid-ama")));

        // Replies are used in order: the row's reply answers this renewal, and the success answers
        // the retry, which only a kept session reaches.
        auth.answerRenewals({reply, renewed(QStringLiteral("renewed-id"))});
        Clock::advanceForTesting(3600 * 1000);   // the token is due for renewal
        // Whatever the reply, this call yields no token, and exactly one renewal POST goes out,
        // carrying the kept refresh token as a form field.
        QCOMPARE(QCoro::waitFor(AuthService::idToken()), std::nullopt);
        QCOMPARE(f.backend.requests("POST", FakeHostedAuth::renewalPath()).size(), 1);
        QVERIFY(f.backend.requests("POST", FakeHostedAuth::renewalPath()).first().body.contains("refresh_token=refresh-uid-ama"));
        QCOMPARE(AuthService::isSignedIn(), !ends);
        QCOMPARE(f.secureStorage.entries.contains(kCredential), !ends);
        if (ends) return;
        // The next try renews and the session carries on.
        QCOMPARE(QCoro::waitFor(AuthService::idToken()), std::optional<QString>(QStringLiteral("renewed-id")));
        QCOMPARE(AuthService::currentUser()->uid, QStringLiteral("uid-ama"));
    }

    void signOutFailsWhileTheKeptSignInCannotBeRemoved()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        QVERIFY(signInAsAma(auth).ok());
        f.secureStorage.setBroken(true);
        // With the store failing, sign-out is refused with kCredentialNotRemoved and the session
        // stays, so no signed-out state leaves a credential stored.
        const AuthResult refused = QCoro::waitFor(AuthService::signOut());
        QVERIFY(!refused.ok());
        QCOMPARE(AuthService::messageFor(*refused.error), QString::fromLatin1(HostedAuthClient::kCredentialNotRemoved));
        QVERIFY(AuthService::isSignedIn());
        // Once the store works again, the same call signs out and the credential is gone.
        f.secureStorage.setBroken(false);
        QVERIFY(QCoro::waitFor(AuthService::signOut()).ok());
        QVERIFY(!AuthService::isSignedIn());
        QVERIFY(!f.secureStorage.entries.contains(kCredential));
    }

    void withoutACredentialStoreSigningOutStillWorks()
    {
        BackendFixture f(false);
        f.secureStorage.setBroken(true);   // nothing can be kept, so nothing is left behind
        FakeHostedAuth auth(f.backend);
        QVERIFY(signInAsAma(auth).ok());
        // Unlike the test above, nothing was ever stored here, so a failing store does not block
        // the sign-out.
        QVERIFY(QCoro::waitFor(AuthService::signOut()).ok());
        QVERIFY(!AuthService::isSignedIn());
    }

    void refusalsShowTheServicesOwnWordsOutsideTheTable_data()
    {
        QTest::addColumn<QString>("serviceError");
        QTest::addColumn<QString>("shown");
        // Service errors read as a code, then optionally " : " and a reason. A code outside the
        // message table shows the reason, a code in the table shows the table's text, and a bare
        // unknown code shows the generic message.
        QTest::newRow("unknown code with a reason")
            << "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled."
            << "Access to this account has been temporarily disabled.";
        QTest::newRow("known code keeps its text") << "WEAK_PASSWORD : Password should be at least 6 characters"
                                                   << "Choose a stronger password (at least 6 characters).";
        QTest::newRow("a bare name is no message") << "OPERATION_NOT_ALLOWED" << "Something went wrong. Please try again.";
    }
    void refusalsShowTheServicesOwnWordsOutsideTheTable()
    {
        QFETCH(QString, serviceError);
        QFETCH(QString, shown);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.refuse(QStringLiteral("signInWithPassword"), serviceError);
        const AuthResult r = QCoro::waitFor(AuthService::signIn(QStringLiteral("ama@example.com"), QStringLiteral("secret1")));
        QVERIFY(!r.ok());
        QCOMPARE(AuthService::messageFor(*r.error), shown);
    }

    // A reply of success that names no account or brings no tokens signs nobody in.
    void aSignInWithoutAnAccountFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("an empty object") << QByteArray("{}");
        QTest::newRow("no account id") << QByteArray(R"({"idToken":"id-1","refreshToken":"r-1","expiresIn":"3600"})");
        QTest::newRow("an empty account id") << QByteArray(R"({"localId":"","idToken":"id-1","refreshToken":"r-1"})");
        // The account id must be a non-empty string: a number counts as no account.
        QTest::newRow("an account id of another kind") << QByteArray(R"({"localId":7,"idToken":"id-1","refreshToken":"r-1"})");
        // Both tokens are required even when the account id is good.
        QTest::newRow("no id token") << QByteArray(R"({"localId":"uid-ama","refreshToken":"r-1"})");
        QTest::newRow("no refresh token") << QByteArray(R"({"localId":"uid-ama","idToken":"id-1"})");
    }
    void aSignInWithoutAnAccountFails()
    {
        QFETCH(QByteArray, body);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.accept(QStringLiteral("signInWithPassword"), body);
        const AuthResult r = QCoro::waitFor(AuthService::signIn(QStringLiteral("ama@example.com"), QStringLiteral("secret1")));
        QVERIFY(!r.ok());
        QCOMPARE(AuthService::messageFor(*r.error), QStringLiteral("Something went wrong. Please try again."));
        QVERIFY(!AuthService::currentUser());
        // The credential read comes back empty: a failed sign-in keeps nothing.
        QVERIFY(!QCoro::waitFor(f.secureStorage.read(kCredential)));
    }
};

QTEST_GUILESS_MAIN(TestHostedAuthClient)
#include "tst_hosted_auth_client.moc"
