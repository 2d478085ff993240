// Against the hosted service's local emulator; scripts/test starts it and names its address.
#include "services/auth_service.h"
#include "support/fake_secure_storage.h"

#include <QTest>

class TestAuthEmulator : public QObject {
    Q_OBJECT

    QString m_host;
    int m_serial = 0;
    // Made by init and deleted by cleanup, so each case gets a fresh credential store.
    FakeSecureStorage *m_storage = nullptr;

    // Builds the address from the process id and a rising serial, so registrations do not meet
    // accounts made by other cases or by another process running at the same time.
    QString freshEmail() { return QStringLiteral("student%1.%2@example.com").arg(QCoreApplication::applicationPid()).arg(++m_serial); }
    // Blocks until the coroutine yields its result.
    static AuthResult wait(QCoro::Task<AuthResult> &&task) { return QCoro::waitFor(std::move(task)); }

private slots:
    void initTestCase()
    {
        m_host = qEnvironmentVariable("KORVANI_AUTH_EMULATOR_HOST");
        // Without the emulator address, the whole class is skipped instead of failing.
        if (m_host.isEmpty()) QSKIP("needs the auth emulator (scripts/test starts it)");
    }
    void init()
    {
        m_storage = new FakeSecureStorage;
        // The client is reset before initialize so that no signed-in user carries over from an
        // earlier case.
        HostedAuthClient::resetForTesting();
        QVERIFY(wait(AuthService::initialize()).ok());
    }
    void cleanup()
    {
        HostedAuthClient::resetForTesting();
        delete m_storage;
    }

    // Email and display name are trimmed but the password is not, and a blank name leaves the
    // display name empty. Registering stores a credential, and signing out removes every stored
    // entry.
    void registerSetsTrimmedNameOnlyWhenNotBlank()
    {
        const QString email = freshEmail();
        QVERIFY(wait(AuthService::registerUser("  " + email + " ", "secret1 ", "  Ama Mensah ")).ok());
        QCOMPARE(AuthService::currentUser()->displayName, QString("Ama Mensah"));
        QCOMPARE(AuthService::currentUser()->email, email);
        QVERIFY(m_storage->entries.contains(HostedAuthClient::kCredentialKey));

        QVERIFY(wait(AuthService::signOut()).ok());
        QVERIFY(!AuthService::isSignedIn());
        QVERIFY(m_storage->entries.isEmpty());
        // The password keeps its trailing space.
        QCOMPARE(AuthService::messageFor(*wait(AuthService::signIn(email, "secret1")).error), QString("Wrong email or password."));
        QVERIFY(wait(AuthService::signIn(email, "secret1 ")).ok());

        QVERIFY(wait(AuthService::registerUser(freshEmail(), "secret1", "   ")).ok());
        QVERIFY(AuthService::currentUser()->displayName.isEmpty());
    }

    void serviceErrorsShowTheirSentences()
    {
        const QString email = freshEmail();
        QVERIFY(wait(AuthService::registerUser(email, "secret1", "")).ok());
        QCOMPARE(AuthService::messageFor(*wait(AuthService::registerUser(email, "secret1", "")).error),
                 QString::fromUtf8("That email already has an account \u2014 try signing in."));
        QCOMPARE(AuthService::messageFor(*wait(AuthService::registerUser(freshEmail(), "abc", "")).error),
                 QString("Choose a stronger password (at least 6 characters)."));
        QCOMPARE(AuthService::messageFor(*wait(AuthService::signIn("nobody@example.com", "secret1")).error),
                 QString("Wrong email or password."));
        QCOMPARE(AuthService::messageFor(*wait(AuthService::signIn("not-an-address", "secret1")).error),
                 QString("That email address looks invalid."));
    }

    void keptUserComesBackAndRenewsItsToken()
    {
        QVERIFY(wait(AuthService::registerUser(freshEmail(), "secret1", "Kofi")).ok());
        const QString uid = AuthService::currentUser()->uid;
        // The stored entries are copied, the client is reset and the copy is put back. initialize
        // must then rebuild the user from storage alone, and the token check needs a renewed id
        // token.
        const QHash<QString, QString> kept = m_storage->entries;
        HostedAuthClient::resetForTesting();
        QVERIFY(!AuthService::isSignedIn());
        m_storage->entries = kept;
        QVERIFY(wait(AuthService::initialize()).ok());
        QCOMPARE(AuthService::currentUser()->uid, uid);   // at once, before any network call
        QCOMPARE(AuthService::currentUser()->displayName, QString("Kofi"));
        const auto token = QCoro::waitFor(AuthService::idToken());
        QVERIFY(token && !token->isEmpty());
    }

    void withoutCredentialStoreStaysSignedInForThisRun()
    {
        // With storage that fails, registration still succeeds and the session lasts for this
        // process.
        m_storage->setBroken(true);
        QVERIFY(wait(AuthService::registerUser(freshEmail(), "secret1", "")).ok());
        QVERIFY(AuthService::isSignedIn());
        QVERIFY(QCoro::waitFor(AuthService::idToken()));
    }

    void resetReauthenticateAndDelete()
    {
        const QString email = freshEmail();
        QVERIFY(wait(AuthService::sendPasswordReset(" " + email)).error.has_value());   // unknown address
        QVERIFY(wait(AuthService::registerUser(email, "secret1", "")).ok());
        // Spaces around the address are trimmed, so the reset for the newly registered account
        // succeeds.
        QVERIFY(wait(AuthService::sendPasswordReset(" " + email + " ")).ok());
        QCOMPARE(AuthService::messageFor(*wait(AuthService::reauthenticate("wrong1")).error), QString("Wrong email or password."));
        QVERIFY(wait(AuthService::reauthenticate("secret1")).ok());
        // Deleting the account also signs out, and the address can no longer sign in afterwards.
        QVERIFY(wait(AuthService::deleteUser()).ok());
        QVERIFY(!AuthService::isSignedIn());
        QCOMPARE(AuthService::messageFor(*wait(AuthService::signIn(email, "secret1")).error), QString("Wrong email or password."));
        // With nobody signed in, reauthenticate fails with code no-user, and that error's own
        // message is shown as is.
        const AuthResult noUser = wait(AuthService::reauthenticate("secret1"));
        QCOMPARE(noUser.error->code, QString("no-user"));
        QCOMPARE(AuthService::messageFor(*noUser.error), QString("Not signed in."));
    }

    void unreachableServiceIsANetworkFailure()
    {
        HostedAuthClient::resetForTesting();
        HostedAuthOptions options = HostedAuthOptions::fromSettings();
        // This is port 1 on loopback. initialize still succeeds there, so the failure only shows
        // at sign-in, where it maps to the offline sentence.
        options.emulatorHost = QStringLiteral("127.0.0.1:1");   // nothing listens there
        QVERIFY(QCoro::waitFor(HostedAuthClient::initialize(options)).ok());
        QCOMPARE(AuthService::messageFor(*wait(AuthService::signIn("a@example.com", "secret1")).error),
                 QString("No internet connection. Check your network and try again."));
    }
};

QTEST_GUILESS_MAIN(TestAuthEmulator)
#include "tst_auth_emulator.moc"
