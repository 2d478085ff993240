/*
 * Tests the class-joining page and its link from the account page, each against a BackendFixture
 * whose fake backend answers the class-list GET and the join POST. The Joining helper opens the
 * screen on top of a blank page and settles the host, so every test starts with the screen
 * showing. The tests cover how the code field filters and upper-cases input, how each membership
 * status is shown, and what a join reply does to the snack bar, the field and the class list. The
 * last test checks that returning from the join screen makes the account page reload its list.
 */
#include "screens/account_screen.h"
#include "screens/join_class_screen.h"
#include "support/backend_fixture.h"
#include "support/page_host.h"
#include "support/snack_bars.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"
#include "ui/text_input_formatters.h"
#include "widgets/card_kit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kClasses = QStringLiteral("/api/me/classes");
const QString kJoin = QStringLiteral("/api/me/classes/join");

// Puts a plain page under the join screen before pushing it, so the screen has a page to pop back
// to.
struct Joining {
    Joining()
    {
        host.navigator()->push(new QWidget);
        screen = new JoinClassScreen;
        host.navigator()->push(screen);
        host.settle();
    }
    // Returns the text of the snack bar currently shown on the navigator.
    QString takeSnack() const { return takeSnackBar(*host.navigator()); }
    PageHost host;
    JoinClassScreen *screen = nullptr;
};
} // namespace

class TestJoinClassScreen : public QObject {
    Q_OBJECT
private slots:
    // Each row gives keys typed, text pasted after them and the field text expected.
    void codeFieldKeepsSixCapitalsAndDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typing drops the dash") << "ab-12" << "" << "AB12";
        // The paste is cut to six characters before filtering: "abc-def-12" becomes "abc-de", then
        // the dash is dropped and the rest upper-cased, giving "ABCDE".
        QTest::newRow("a paste is cut before the filter") << "" << "abc-def-12" << "ABCDE";
        // The sixth character fills the field, so the trailing "x" is refused.
        QTest::newRow("a full field takes no more") << "abc123x" << "" << "ABC123";
    }
    void codeFieldKeepsSixCapitalsAndDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        BackendFixture f;
        Joining j;
        QLineEdit *field = j.screen->codeField();
        QTest::keyClicks(field, typed);
        // Rows with no pasted text only type; keyClicks with an empty string types nothing.
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(field, QKeySequence::Paste);
        }
        QCOMPARE(field->text(), shown);
    }

    void upperCaseKeepsTheCursor()
    {
        // format takes the old and the new value; upper-casing "ab" must leave the cursor where
        // the new value had it, at 1.
        const TextEditingValue out = UpperCaseTextFormatter().format({"a", 1}, {"ab", 1});
        QCOMPARE(out.text, QStringLiteral("AB"));
        QCOMPARE(out.cursor, 1);
    }

    void classListShowsEachState()
    {
        BackendFixture f;
        // Replies are given one per request in order: the first load gets never(), yet the screen
        // must leave loading and show the empty message; the explicit refresh gets the three
        // classes.
        f.backend.on("GET", kClasses, QList<FakeBackend::Reply>{FakeBackend::never(), FakeBackend::json(200, R"({"classes":[
            {"id":1,"name":"7B","teacher":"Mr Mensah","status":"approved"},
            {"id":2,"name":"8A","status":"rejected"},
            {"id":3,"name":"9C","status":"waiting"}]})")});
        Joining j;
        QVERIFY(j.screen->isLoading());
        QTRY_VERIFY(!j.screen->isLoading());
        QVERIFY(labelTexts(j.screen).contains("You haven't joined any classes yet."));
        QCoro::waitFor(j.screen->refresh());
        QTRY_VERIFY(labelTexts(j.screen).contains("7B"));
        const QStringList labels = labelTexts(j.screen);
        // Each status has its own label: approved shows "Approved", rejected shows "Not accepted",
        // waiting shows "Pending approval"; only the class with a teacher gets a teacher line.
        for (const char *text : {"7B", "Teacher: Mr Mensah", "Approved", "8A", "Not accepted", "9C", "Pending approval"})
            QVERIFY2(labels.contains(text), text);
        QVERIFY(!labels.contains("You haven't joined any classes yet."));
        // The pending label's stylesheet must hold the pending colour, written through cssRgba.
        for (QLabel *status : j.screen->findChildren<QLabel *>("classStatus"))
            if (status->text() == "Pending approval") QVERIFY(status->styleSheet().contains(cssRgba(QColor(0xFFEF6C00))));
    }

    void joiningSaysWhereTheStudentStands_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("cleared");
        // A 200 reply uses status and class name for the text; pending without a name gets the
        // fixed text; a 422 shows the server's message and keeps the typed code.
        QTest::newRow("approved") << 200 << QByteArray(R"({"status":"approved","class":{"name":"7B"}})") << "You're in 7B." << true;
        QTest::newRow("pending, no name") << 200 << QByteArray(R"({"status":"pending"})")
                                          << "Request sent to the class. Your teacher will approve you shortly." << true;
        QTest::newRow("refused") << 422 << QByteArray(R"({"message":"No class has that code."})") << "No class has that code." << false;
    }
    void joiningSaysWhereTheStudentStands()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        QFETCH(bool, cleared);
        BackendFixture f;
        f.backend.on("GET", kClasses, FakeBackend::json(200, R"({"classes":[]})"));
        f.backend.on("POST", kJoin, FakeBackend::json(status, body));
        Joining j;
        QTRY_VERIFY(!j.screen->isLoading());
        QTest::keyClicks(j.screen->codeField(), "abc123");
        // The spy is made before the click so a joinFinished emitted during the click is still
        // counted.
        QSignalSpy done(j.screen, &JoinClassScreen::joinFinished);
        QVERIFY(clickButton(j.screen, "Join class"));
        QVERIFY(!done.isEmpty() || done.wait(3000));
        // The code typed as "abc123" is sent upper-cased.
        QCOMPARE(f.backend.requests("POST", kJoin).first().body, QByteArray(R"({"code":"ABC123"})"));
        QCOMPARE(j.takeSnack(), snack);
        QCOMPARE(j.screen->codeField()->text().isEmpty(), cleared);
        // A successful join reloads the list, giving a second GET; a refusal leaves only the first
        // load.
        QCOMPARE(f.backend.requests("GET", kClasses).size(), cleared ? 2 : 1);
        // The button is enabled again after either outcome.
        QVERIFY(buttonWithText(j.screen, "Join class")->isEnabled());
    }

    void anEmptyCodeSendsNothing()
    {
        BackendFixture f;
        Joining j;
        // Only spaces are typed, then Return: no POST may go out and the screen must not enter the
        // joining state.
        QTest::keyClicks(j.screen->codeField(), "   ");
        QTest::keyClick(j.screen->codeField(), Qt::Key_Return);
        j.host.settle();
        QVERIFY(f.backend.requests("POST", kJoin).isEmpty());
        QVERIFY(!j.screen->isJoining());
    }

    void theAccountPageListsClassesAndOpensJoining()
    {
        BackendFixture f;
        // Three GETs are expected: the account page's first load, the join screen's load, and the
        // account page's reload once the join screen is popped.
        f.backend.on("GET", kClasses, QList<FakeBackend::Reply>{FakeBackend::json(200, R"({"classes":[]})"),
                                                                FakeBackend::json(200, R"({"classes":[{"id":1,"name":"7B","status":"waiting"}]})")});
        PageHost host;
        host.navigator()->push(new QWidget);
        auto *account = new AccountScreen;
        host.navigator()->push(account);
        host.settle();
        QTRY_VERIFY(!account->isLoadingClasses());
        QTRY_VERIFY(labelTexts(account).contains(
            QStringLiteral("You haven't joined any classes yet. Tap “Join a class” below to enter your teacher's code.")));
        QVERIFY(clickButton(account, "Join a class"));
        JoinClassScreen *join = nullptr;
        // The assignment inside QTRY_VERIFY keeps the found screen for the next steps.
        QTRY_VERIFY((join = host.current<JoinClassScreen>()));
        QTRY_VERIFY(!join->isLoading());
        QVERIFY(host.navigator()->maybePop());
        QTRY_VERIFY(labelTexts(account).contains("Pending approval"));
        QCOMPARE(f.backend.requests("GET", kClasses).size(), 3);
    }
};

QTEST_MAIN(TestJoinClassScreen)
#include "tst_join_class_screen.moc"
