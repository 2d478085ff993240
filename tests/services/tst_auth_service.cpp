/*
 * Checks how AuthService turns an AuthError into the sentence a user sees, and how its calls
 * behave before the hosted client is initialised.
 */
#include "services/auth_service.h"

#include <QTest>

class TestAuthService : public QObject {
    Q_OBJECT
private slots:
    // Only errors of kind Auth are mapped. Known codes give fixed sentences, matched
    // case-sensitively. Other codes show the error's own message when it has one, and the generic
    // sentence otherwise. An Other error stays generic even when it carries a message.
    void messageFor_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Kinds travel through the data table as ints and are cast back in messageFor.
        const int a = int(AuthError::Kind::Auth), o = int(AuthError::Kind::Other);
        const QString generic = "Something went wrong. Please try again.";
        QTest::newRow("not an auth error") << o << "wrong-password" << "x" << generic;
        QTest::newRow("invalid email") << a << "invalid-email" << "" << "That email address looks invalid.";
        QTest::newRow("disabled") << a << "user-disabled" << "" << "This account has been disabled.";
        QTest::newRow("not found") << a << "user-not-found" << "" << "Wrong email or password.";
        QTest::newRow("wrong password") << a << "wrong-password" << "" << "Wrong email or password.";
        QTest::newRow("bad credential") << a << "invalid-credential" << "" << "Wrong email or password.";
        QTest::newRow("weak") << a << "weak-password" << "" << "Choose a stronger password (at least 6 characters).";
        QTest::newRow("offline") << a << "network-request-failed" << "" << "No internet connection. Check your network and try again.";
        QTest::newRow("case matters") << a << "Invalid-Email" << "" << generic;
        QTest::newRow("own message") << a << "no-user" << "Not signed in." << "Not signed in.";
        QTest::newRow("no message") << a << "too-many-requests" << "" << generic;
    }
    void messageFor()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(AuthService::messageFor(AuthError{AuthError::Kind(kind), code, message}), shown);
    }

    void withoutInitialisationEverythingIsSignedOut()
    {
        // After a reset there is no user and no token, and sign-in fails with the generic
        // sentence, not the network one.
        HostedAuthClient::resetForTesting();
        QVERIFY(!AuthService::currentUser());
        QVERIFY(!QCoro::waitFor(AuthService::idToken()));
        const AuthResult r = QCoro::waitFor(AuthService::signIn("a@example.com", "secret1"));
        QCOMPARE(AuthService::messageFor(*r.error), QString("Something went wrong. Please try again."));
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
