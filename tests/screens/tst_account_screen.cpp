/*
 * Tests the account page: what it shows signed out and signed in, switching role, signing out and
 * deleting the account. A `Page` pushes `AccountScreen` over a blank page on a `Navigator` and
 * hooks `RootReset` so that a reset to welcome leaves one page named "welcome". Each test checks
 * the outcome through the requests a `BackendFixture` recorded, the dialogs and snack bars on the
 * navigator, and what the store still holds. Tests that build the fixture with `false` either stay
 * signed out or sign in through `FakeHostedAuth` themselves, so the secure storage and the hosted
 * endpoints take part.
 */
#include "helpers/student_identity.h"
#include "screens/account_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "services/app_role.h"
#include "services/auth_service.h"
#include "services/progress_sync_service.h"
#include "services/root_reset.h"
#include "support/backend_fixture.h"
#include "support/fake_hosted_auth.h"
#include "support/popups.h"
#include "support/widget_finders.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Built through `FakeHostedAuth::path` so the deletion tests can compare the recorded request
// paths exactly, in order.
const QString kPasswordPath = FakeHostedAuth::path(QStringLiteral("signInWithPassword"));
const QString kDeletePath = FakeHostedAuth::path(QStringLiteral("delete"));

// An account page on a navigator, with a welcome page that signing out and deleting end on.
struct Page {
    // The blank page pushed first gives two routes, so the tests can tell "stayed on the account
    // page" (two routes) from "reset to welcome" (one). `finishTransitions` lets every test start
    // with no animation pending.
    Page()
    {
        navigator.resize(600, 800);
        navigator.push(new QWidget);   // what lay under the account page
        screen = new AccountScreen;
        navigator.push(screen);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        navigator.finishTransitions();
        // `pushAndRemoveUntil` is given no predicate, and `onlyWelcome` then expects the welcome
        // page to be the sole route left.
        RootReset::setToWelcome([this] {
            auto *welcome = new QWidget;
            welcome->setObjectName(QStringLiteral("welcome"));
            navigator.pushAndRemoveUntil(welcome, nullptr);
        });
    }
    // Null while no dialog is on top, which is what the tests use to tell that a dialog has
    // closed.
    QWidget *dialog() const { return topPopupContent(navigator, Route::Kind::Dialog); }
    bool onlyWelcome() const { return navigator.routes().size() == 1 && navigator.currentPage()->objectName() == "welcome"; }
    // Waits for the dialog first because dialogs open asynchronously after a click. `QVERIFY2`
    // prints the missing button's text.
    void answer(const QString &button)
    {
        QTRY_VERIFY(dialog());
        QAbstractButton *b = buttonWithText(dialog(), button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }
    Navigator navigator;
    AccountScreen *screen = nullptr;
};

// What the page's actions sent: everything but the class list it loads whenever it opens.
QList<FakeBackend::Request> actionRequests(const FakeBackend &backend)
{
    QList<FakeBackend::Request> out;
    for (const auto &r : backend.requests())
        if (r.path != u"/api/me/classes") out.append(r);
    return out;
}

// Checks visibility relative to `root`, so a child that exists but is hidden counts as absent.
bool hasVisible(const QWidget *root, const QString &objectName)
{
    const QWidget *w = root->findChild<QWidget *>(objectName);
    return w && w->isVisibleTo(root);
}
} // namespace

class TestAccountScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test, so progress-sync state left by one sign-out does not carry into the
    // next.
    void cleanup() { ProgressSyncService::resetForTesting(); }

    // Signed out, the page shows the local profile and only a sign-in button. It sends no request
    // at all, not even for the class list, and the button opens `LoginScreen`.
    void signedOutShowsNoAccountActions()
    {
        BackendFixture f(false);
        Store::put(StoreKeys::kCurrentStudentName, "Ama Lee");
        Page p;
        QCOMPARE(p.screen->findChild<QLabel *>("identityName")->text(), QStringLiteral("Ama Lee"));
        QCOMPARE(p.screen->findChild<QLabel *>("identitySubtitle")->text(), QStringLiteral("Local student profile"));
        QVERIFY(hasVisible(p.screen, "personMark"));
        QVERIFY(!hasVisible(p.screen, "dangerZone"));
        QVERIFY(!hasVisible(p.screen, "signOutButton"));
        QVERIFY(!buttonWithText(p.screen, "Join a class"));
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(hasVisible(p.screen, "signInButton"));
        p.screen->findChild<QAbstractButton *>("signInButton")->click();
        QTRY_COMPARE(p.navigator.currentPage()->metaObject()->className(), "LoginScreen");
    }

    // Switching role clears the role and replaces every route with `RoleChoiceScreen`, while the
    // stored student name and the signed-in user stay as they were.
    void switchingRoleKeepsAccountAndName()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        AppRole::setStudent();
        Page p;
        QVERIFY(!hasVisible(p.screen, "signInButton"));
        p.screen->findChild<QAbstractButton *>("switchRoleCard")->click();
        QTRY_COMPARE(p.navigator.routes().size(), 1);
        QCOMPARE(p.navigator.currentPage()->metaObject()->className(), "RoleChoiceScreen");
        QVERIFY(AppRole::value().isNull());
        QCOMPARE(currentStudentName(), QStringLiteral("Ama"));
        QVERIFY(AuthService::currentUser());
    }

    // When the role cannot be stored as cleared, the page stays with its two routes, the role
    // still reads "student", and a snack bar explains.
    void aRoleThatCannotBeClearedKeepsThePageAndSaysSo()
    {
        BackendFixture f;
        AppRole::setStudent();
        Page p;
        // Created after the page is up, so only the writes caused by the click meet failure.
        FailingWrites failing;
        p.screen->findChild<QAbstractButton *>("switchRoleCard")->click();
        QTRY_COMPARE(p.navigator.snackBars()->currentText(), QStringLiteral("Could not change the role on this device. Please try again."));
        QCOMPARE(p.navigator.currentPage(), p.screen);
        QCOMPARE(p.navigator.routes().size(), 2);
        QCOMPARE(AppRole::value(), QStringLiteral("student"));
    }

    // With the default fixture the user is signed in: the subtitle names the account, a verified
    // mark shows, and so do the danger zone and sign-out.
    void signedInShowsAccountAndDangerZone()
    {
        BackendFixture f;
        Page p;
        QCOMPARE(p.screen->findChild<QLabel *>("identityName")->text(), QStringLiteral("Student"));
        QCOMPARE(p.screen->findChild<QLabel *>("identitySubtitle")->text(), QStringLiteral("Signed in as ama@example.com"));
        QVERIFY(hasVisible(p.screen, "verifiedMark"));
        QVERIFY(hasVisible(p.screen, "dangerZone"));
        QVERIFY(hasVisible(p.screen, "signOutButton"));
    }

    // The offline exam opens its own page, from the library that holds the local network's work.
    void joiningALocalExamOpensItsPage()
    {
        // Opening a local exam pushes a `JoinLocalExamScreen`. `QTRY` is used because the push
        // completes asynchronously.
        BackendFixture f;
        Page p;
        p.screen->findChild<QAbstractButton *>("joinLocalExamButton")->click();
        QTRY_VERIFY(qobject_cast<JoinLocalExamScreen *>(p.navigator.currentPage()));
    }

    // Sign-out first uploads progress while the bearer token is still valid, then ends on the
    // welcome page with the user signed out and the student name forgotten.
    void signOutUploadsFirstThenLeavesOnlyTheWelcomePage()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        // A completed quiz record for lesson L1, stored under the student's name, which the single
        // progress PUT must carry in its body.
        Store::put("quiz_Ama_L1", Value(ValueMap{{"lessonId", "L1"}, {"completed", true}}));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        Page p;
        p.screen->findChild<QAbstractButton *>("signOutButton")->click();
        QTRY_VERIFY(p.dialog());
        QCOMPARE(p.dialog()->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("Sign out?"));
        p.answer("Sign out");
        QTRY_VERIFY(p.onlyWelcome());
        const auto puts = f.backend.requests("PUT", "/api/me/progress");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().header("Authorization"), QByteArray("Bearer token-uid-1"));   // still signed in then
        QVERIFY(puts.first().body.contains("L1"));
        QVERIFY(!AuthService::currentUser());
        QVERIFY(!Store::contains(StoreKeys::kCurrentStudentName));
    }

    // On a shared computer a sign-in left in the credential store would come back at the next start.
    void aSignOutThatCannotRemoveTheKeptSignInSaysSoAndKeepsTheName()
    {
        // The sign-in goes through the hosted auth client so that a credential entry is kept in
        // secure storage before that storage breaks.
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.acceptPasswordSignIn(QStringLiteral("uid-1"), QStringLiteral("ama@example.com"));
        QVERIFY(QCoro::waitFor(AuthService::signIn(QStringLiteral("ama@example.com"), QStringLiteral("secret1"))).ok());
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        // Broken only after sign-in, so the credential is already stored and only its removal
        // fails. Sign-out then stops: the user, the name and the stored credential all remain.
        f.secureStorage.setBroken(true);
        Page p;
        p.screen->findChild<QAbstractButton *>("signOutButton")->click();
        p.answer("Sign out");
        QTRY_COMPARE(p.navigator.snackBars()->currentText(), QString::fromLatin1(HostedAuthClient::kCredentialNotRemoved));
        QCOMPARE(p.navigator.currentPage(), p.screen);
        QVERIFY(AuthService::currentUser());
        QCOMPARE(currentStudentName(), QStringLiteral("Ama"));
        QVERIFY(f.secureStorage.entries.contains(QString::fromLatin1(HostedAuthClient::kCredentialKey)));
    }

    // Here sign-out itself completes, since there is no current user afterwards, but the name
    // cannot be removed, so the page stays and a snack bar says so.
    void aNameThatCannotBeForgottenKeepsThePageAndSaysSo()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        Page p;
        p.screen->findChild<QAbstractButton *>("signOutButton")->click();
        // Created after the sign-out dialog opens and before it is answered, so only the writes
        // that follow the confirmation fail.
        FailingWrites failing;
        p.answer("Sign out");
        QTRY_COMPARE(p.navigator.snackBars()->currentText(),
                     QStringLiteral("You are signed out, but this device could not forget your name. Please try again."));
        QVERIFY(!AuthService::currentUser());
        QCOMPARE(p.navigator.currentPage(), p.screen);
        QCOMPARE(currentStudentName(), QStringLiteral("Ama"));
    }

    // Cancel leaves the user, the name and the page untouched and sends no action request.
    void cancellingSignOutChangesNothing()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        Page p;
        p.screen->findChild<QAbstractButton *>("signOutButton")->click();
        p.answer("Cancel");
        QTRY_VERIFY(!p.dialog());
        // Gives any queued work a moment to run before the checks that nothing changed.
        QTest::qWait(20);
        QVERIFY(AuthService::currentUser());
        QCOMPARE(currentStudentName(), QStringLiteral("Ama"));
        QCOMPARE(p.navigator.currentPage(), p.screen);
        QVERIFY(actionRequests(f.backend).isEmpty());
    }

    // Deletion asks for confirmation, then for the password in a masked field, and then sends
    // three requests in a fixed order: password sign-in, backend DELETE, hosted delete. Afterwards
    // only the welcome page is left, with no user and no stored name.
    void deletingAskedForPasswordInOrder()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        f.signIn();
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        // The fake accepts the password sign-in and the hosted delete, and the backend answers the
        // DELETE with 200, so every step of the chain succeeds.
        auth.acceptPasswordSignIn(QStringLiteral("uid-1"), QStringLiteral("ama@example.com"));
        f.backend.on("DELETE", "/api/me/account", FakeBackend::json(200, "{}"));
        auth.accept(QStringLiteral("delete"));
        Page p;
        p.screen->findChild<QAbstractButton *>("deleteAccountButton")->click();
        p.answer("Continue");
        QTRY_VERIFY(p.dialog() && p.dialog()->findChild<QLineEdit *>("passwordField"));
        auto *field = p.dialog()->findChild<QLineEdit *>("passwordField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, " secret ");
        p.answer("Delete account");
        QTRY_VERIFY(p.onlyWelcome());

        QStringList order;
        for (const auto &r : actionRequests(f.backend)) order.append(QString::fromLatin1(r.method) + u' ' + r.path);
        QCOMPARE(order, (QStringList{"POST " + kPasswordPath, "DELETE /api/me/account", "POST " + kDeletePath}));
        QVERIFY(f.backend.requests("POST", kPasswordPath).first().body.contains("\" secret \""));   // not trimmed
        // The backend DELETE carries the `id-uid-1` bearer token, which differs from the
        // `token-uid-1` token the sign-out upload carried.
        QCOMPARE(f.backend.requests("DELETE", "/api/me/account").first().header("Authorization"), QByteArray("Bearer id-uid-1"));
        QVERIFY(!AuthService::currentUser());
        QVERIFY(!Store::contains(StoreKeys::kCurrentStudentName));
    }

    // Rows give the status of the password step, the backend status, the expected snack text and
    // how many action requests were sent. A wrong password stops after 1 request; a backend 500
    // stops after 2, before the hosted delete.
    void deletionFailuresDeleteNothingMore_data()
    {
        QTest::addColumn<int>("passwordStatus");
        QTest::addColumn<int>("backendStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("wrong password") << 400 << 200 << "Wrong email or password." << 1;
        QTest::newRow("backend 500") << 200 << 500 << "Could not reach the server. Please try again." << 2;
    }
    void deletionFailuresDeleteNothingMore()
    {
        QFETCH(int, passwordStatus);
        QFETCH(int, backendStatus);
        QFETCH(QString, message);
        QFETCH(int, requests);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        f.signIn();
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        // A 200 row accepts the password; any other row refuses it with `INVALID_PASSWORD` at that
        // status.
        if (passwordStatus == 200)
            auth.acceptPasswordSignIn(QStringLiteral("uid-1"), QStringLiteral("ama@example.com"));
        else
            auth.refuse(QStringLiteral("signInWithPassword"), QStringLiteral("INVALID_PASSWORD"), passwordStatus);
        f.backend.on("DELETE", "/api/me/account", FakeBackend::json(backendStatus, "{}"));
        auth.accept(QStringLiteral("delete"));
        Page p;
        p.screen->findChild<QAbstractButton *>("deleteAccountButton")->click();
        p.answer("Continue");
        QTRY_VERIFY(p.dialog() && p.dialog()->findChild<QLineEdit *>("passwordField"));
        QTest::keyClicks(p.dialog()->findChild<QLineEdit *>("passwordField"), "secret");
        // Pressing Return in the field submits the same way the "Delete account" button does.
        QTest::keyClick(p.dialog()->findChild<QLineEdit *>("passwordField"), Qt::Key_Return);
        QTRY_COMPARE(p.navigator.snackBars()->currentText(), message);
        QVERIFY(!p.dialog());   // the progress ring is gone
        QCOMPARE(p.navigator.currentPage(), p.screen);
        QCOMPARE(actionRequests(f.backend).size(), requests);
        QVERIFY(f.backend.requests("POST", kDeletePath).isEmpty());
        QVERIFY(AuthService::currentUser());
        QCOMPARE(currentStudentName(), QStringLiteral("Ama"));
    }

    // Both cancelling and confirming with an empty field end the deletion with no message and no
    // request.
    void noPasswordEndsSilently_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "Cancel";
        QTest::newRow("empty") << "Delete account";
    }
    void noPasswordEndsSilently()
    {
        QFETCH(QString, button);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        f.signIn();
        Page p;
        p.screen->findChild<QAbstractButton *>("deleteAccountButton")->click();
        p.answer("Continue");
        QTRY_VERIFY(p.dialog() && p.dialog()->findChild<QLineEdit *>("passwordField"));
        p.answer(button);
        QTRY_VERIFY(!p.dialog());
        // Waits and checks again, so a dialog or snack bar that appeared late would still be
        // caught.
        QTest::qWait(30);
        QVERIFY(!p.dialog());
        QVERIFY(!p.navigator.snackBars()->isShowing());
        QVERIFY(actionRequests(f.backend).isEmpty());
        QVERIFY(AuthService::currentUser());
    }
};

QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
