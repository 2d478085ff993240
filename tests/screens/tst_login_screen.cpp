/*
 * Drives the login screen inside a page host, backed by a fake hosted-auth service and a fake
 * backend. The tests cover form validation, mode switching, the busy lock, error texts, back keys,
 * what sign-in and registration store and send, the question shown for an unnamed account, held
 * progress uploads, password reveal, label alignment and the password-reset sheet. Each test
 * builds its own BackendFixture, FakeHostedAuth and PageHost and opens the screen with open(). It
 * then acts through real mouse and key events on children found by object name, and reads results
 * from the screen, the Store and the requests the fakes recorded. cleanup() resets the singleton
 * services after every test, so held uploads or queued results do not carry into the next one.
 */
#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "screens/account_screen.h"
#include "screens/login_screen.h"
#include "services/daily_quest_service.h"
#include "services/progress_sync_service.h"
#include "services/quiz_session.h"
#include "services/sync_queue_service.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/backend_fixture.h"
#include "support/fake_hosted_auth.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/widget_finders.h"
#include "ui/dialog_content.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {
// Store key of the current student's name; tests seed it before opening the screen and read it
// afterwards to see whether sign-in replaced it, trimmed it or left it alone.
const QString kNameKey = QString::fromLatin1(StoreKeys::kCurrentStudentName);
// Backend paths that the fake is primed with and whose recorded requests the tests count or order.
const QString kProgress = QStringLiteral("/api/me/progress");
const QString kDevices = QStringLiteral("/api/me/devices/register");
const QString kSubmissions = QStringLiteral("/api/me/assessment-submissions");

using Answer = std::shared_ptr<std::optional<QVariant>>;

// Awaits the task the navigator returned for the pushed screen and writes its result into the
// shared slot. The slot starts as an empty optional, so has_value() turns true only once the
// screen has been popped. An invalid QVariant inside it means the screen closed without a result,
// as after a back key.
QCoro::Task<> keep(QCoro::Task<QVariant> closed, Answer answer)
{
    const QVariant result = co_await closed;
    *answer = result;
}

// Pairs a guarded pointer to the screen, which becomes null once the widget is deleted, with the
// answer slot; the slot is shared so the coroutine can still write to it after open() has
// returned.
struct Opened {
    QPointer<LoginScreen> screen;
    Answer answer = std::make_shared<std::optional<QVariant>>();
};

Opened open(PageHost &host)
{
    // A plain page goes in first so the login screen has something beneath it to go back to;
    // backKeysWorkAfterAFailedSignIn reads this page back as the first route.
    host.navigator()->push(new QWidget);
    Opened o;
    o.screen = new LoginScreen(QStringLiteral("Keep your progress safe."));
    // The keep() task is started without being awaited, so open() returns while the screen is
    // still showing; settle() then lets the push finish before tests look up widgets.
    runWithoutWaiting(keep(host.navigator()->push(o.screen), o.answer));
    host.settle();
    return o;
}

// Both lookups go by object name and return null when no child has that name.
AuthFormField *field(QWidget *screen, const char *name) { return screen->findChild<AuthFormField *>(QLatin1String(name)); }
QPushButton *button(QWidget *screen, const char *name) { return screen->findChild<QPushButton *>(QLatin1String(name)); }

// Sets the two fields that both modes show; tests that register fill the name and confirm fields
// themselves.
void fill(QWidget *screen, const QString &email, const QString &password)
{
    field(screen, "emailField")->edit()->setText(email);
    field(screen, "passwordField")->edit()->setText(password);
}

// Builds the body the fake returns for GET progress, shaped {"data":{"quizzes":{id:{lessonId,
// bestScore 4}}}}. A best score of 4 differs from the seeded local score of 1, so tests can tell a
// restore from a kept local record by that number alone.
QByteArray progressReply(const QString &lessonId)
{
    const ValueMap lesson{{"lessonId", lessonId}, {"bestScore", 4}};
    const ValueMap data{{"quizzes", Value(ValueMap{{lessonId, Value(lesson)}})}};
    return store::toJson(Value(ValueMap{{"data", Value(data)}}));
}

// Returns the topmost dialog's content, or null when no dialog is up or qobject_cast finds another
// type; tests poll it with QTRY_VERIFY to wait for a question to appear.
DialogContent *currentDialog(PageHost &host)
{
    return qobject_cast<DialogContent *>(topPopupContent(*host.navigator(), Route::Kind::Dialog));
}

// Signs in to an account without a name while KOFI, with one lesson record, is this computer's student.
Opened signInToUnnamedAccountOverKofi(BackendFixture &f, FakeHostedAuth &auth, PageHost &host)
{
    // Unlike the named sign-in test, no display name is passed here. The local name and one quiz
    // record with bestScore 1 are stored before the screen opens, so they are already in place
    // when sign-in succeeds.
    auth.acceptPasswordSignIn("uid-9", "someone@example.com");
    f.backend.on("POST", kDevices, FakeBackend::json(200, "{}"));
    Store::put(kNameKey, Value("KOFI"));
    Store::put("quiz_KOFI_L1", Value(ValueMap{{"lessonId", "L1"}, {"bestScore", 1}}));
    Opened o = open(host);
    fill(o.screen, "someone@example.com", "secret1");
    // Returns straight after the click with the sign-in still in flight; callers wait for the
    // dialog or the answer themselves.
    QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
    return o;
}

// Topmost bottom sheet content, or null once the sheet has closed.
QWidget *currentSheet(PageHost &host) { return topPopupContent(*host.navigator(), Route::Kind::BottomSheet); }
} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test function and every data row; it resets the four services
    // so held uploads, queued submissions and counters start fresh.
    void cleanup()
    {
        ProgressSyncService::resetForTesting();
        SubmissionSyncService::resetForTesting();
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
    }

    // Each row gives the typed values and the expected errors in the order name, email, password,
    // confirm; an empty string means no error. A whitespace-only email or name counts as empty,
    // and an address without a full stop or an at sign is invalid. Sign-in accepts five password
    // characters while registration needs six, and six spaces pass that length rule. In sign-in
    // mode the name and confirm fields report nothing.
    void validationRefusesBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QStringList>("typed");    // name, email, password, confirm
        QTest::addColumn<QStringList>("errors");   // the same fields' messages
        QTest::newRow("all empty") << false << QStringList{"", "", "", ""}
                                   << QStringList{"", "Enter your email", "Enter your password", ""};
        QTest::newRow("spaces for an email") << false << QStringList{"", "   ", "pw", ""}
                                             << QStringList{"", "Enter your email", "", ""};
        QTest::newRow("no full stop; five characters do for sign-in")
            << false << QStringList{"", "ama@example", "12345", ""} << QStringList{"", "Enter a valid email", "", ""};
        QTest::newRow("no at sign") << false << QStringList{"", "ama.example.com", "x", ""}
                                    << QStringList{"", "Enter a valid email", "", ""};
        QTest::newRow("register: five characters are too few")
            << true << QStringList{"  ", "ama@example.com", "12345", "12345"}
            << QStringList{"Enter your name", "", "At least 6 characters", ""};
        QTest::newRow("register: confirm missing, spaces count as characters")
            << true << QStringList{"Ama", "ama@example", "      ", ""}
            << QStringList{"", "Enter a valid email", "", "Re-enter your password"};
        QTest::newRow("register: mismatch") << true << QStringList{"Ama", "", "secret1", "secret2"}
                                            << QStringList{"", "Enter your email", "", "Passwords do not match"};
    }
    // Registration mode is switched on first because only that mode checks name and confirm. The
    // last two checks show that a refused form leaves the screen idle and sends no request at all.
    void validationRefusesBeforeAnythingIsSent()
    {
        QFETCH(bool, registering);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, errors);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        PageHost host;
        Opened o = open(host);
        if (registering) QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        QCOMPARE(o.screen->isRegisterMode(), registering);
        const char *names[] = {"nameField", "emailField", "passwordField", "confirmField"};
        // The name and confirm fields are filled even when sign-in mode hides them; their expected
        // errors are then empty.
        for (int i = 0; i < 4; ++i) field(o.screen, names[i])->edit()->setText(typed[i]);
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        for (int i = 0; i < 4; ++i) QCOMPARE(field(o.screen, names[i])->error(), errors[i]);
        QVERIFY(!o.screen->isBusy());
        QVERIFY(f.backend.requests().isEmpty());
    }

    void switchingModesKeepsEmailAndPasswordOnly()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // Sign-up is refused with EMAIL_EXISTS so that an error is on screen before switching
        // back, which shows the toggle clears it.
        auth.refuse("signUp", "EMAIL_EXISTS");
        PageHost host;
        Opened o = open(host);
        QCOMPARE(o.screen->findChild<QLabel *>("loginTitle")->text(), QStringLiteral("Sign in to your account"));
        QVERIFY(button(o.screen, "forgotButton")->isVisible());
        QVERIFY(!field(o.screen, "confirmField")->isVisible());

        // Toggling changes the title, the submit text and the toggle text, and hides the
        // forgot-password button.
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        QCOMPARE(o.screen->findChild<QLabel *>("loginTitle")->text(), QStringLiteral("Create your account"));
        QCOMPARE(button(o.screen, "submitButton")->text(), QStringLiteral("Create account"));
        QCOMPARE(button(o.screen, "toggleModeButton")->text(), QStringLiteral("Already have an account? Sign in"));
        QVERIFY(!button(o.screen, "forgotButton")->isVisible());
        field(o.screen, "nameField")->edit()->setText("Ama");
        fill(o.screen, "ama@example.com", "secret1");
        field(o.screen, "confirmField")->edit()->setText("secret1");
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY(!o.screen->isBusy());
        QCOMPARE(o.screen->error(), QString::fromUtf8("That email already has an account \u2014 try signing in."));

        // Switching back clears the error and hides its box. Email and password survive the
        // switch, while the confirm field is emptied.
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        QVERIFY(!o.screen->isRegisterMode());
        QCOMPARE(o.screen->error(), QString());
        QVERIFY(!o.screen->findChild<QLabel *>("errorBox")->isVisible());
        QCOMPARE(field(o.screen, "emailField")->text(), QStringLiteral("ama@example.com"));
        QCOMPARE(field(o.screen, "passwordField")->text(), QStringLiteral("secret1"));
        QCOMPARE(field(o.screen, "confirmField")->text(), QString());
        QCOMPARE(button(o.screen, "toggleModeButton")->text(), QStringLiteral("New here? Create an account"));
    }

    void wrongPasswordIsShownAndTheFieldsStay()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.refuse("signInWithPassword", "INVALID_PASSWORD");
        // A stored name is seeded so the final checks can show that a failed sign-in leaves it
        // untouched and registers no device.
        Store::put(kNameKey, Value("Kofi"));
        PageHost host;
        Opened o = open(host);
        fill(o.screen, "ama@example.com", "wrong one");
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(o.screen->error(), QStringLiteral("Wrong email or password."));
        QVERIFY(o.screen->findChild<QLabel *>("errorBox")->isVisible());
        QVERIFY(!o.screen->isBusy());
        QCOMPARE(button(o.screen, "submitButton")->text(), QStringLiteral("Sign in"));
        QCOMPARE(field(o.screen, "passwordField")->text(), QStringLiteral("wrong one"));
        // The screen is still current and the answer slot is still empty, so whatever pushed the
        // screen has not been resumed.
        QCOMPARE(host.navigator()->currentPage(), o.screen.data());
        QVERIFY(!o.answer->has_value());
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Kofi"));
        QVERIFY(f.backend.requests("POST", kDevices).isEmpty());
    }

    // The form lets go of the focus as it sends; once the sign-in has failed the page's keys still go back,
    // without a click on the page first.
    void backKeysWorkAfterAFailedSignIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Two ways back: Escape alone, and Left with Alt held.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void backKeysWorkAfterAFailedSignIn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.refuse("signInWithPassword", "INVALID_PASSWORD");
        PageHost host;
        Opened o = open(host);
        // The page open() placed beneath the screen; the test asserts that the back key returns to
        // it.
        QWidget *beneath = host.navigator()->routes().first()->widget();
        // Keys sent to the window handle reach the widgets only in an active window;
        // qWaitForWindowActive fails the test if activation never comes.
        QApplication::setActiveWindow(host.window());
        QVERIFY(QTest::qWaitForWindowActive(host.window()));
        fill(o.screen, "ama@example.com", "wrong one");
        QLineEdit *password = field(o.screen, "passwordField")->edit();
        password->setFocus();
        // Return in the password field submits. Straight after, the screen is busy and the field
        // has lost focus, which is the state the back keys must still work from.
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(o.screen->isBusy());
        QVERIFY(!password->hasFocus());
        QTRY_COMPARE(o.screen->error(), QStringLiteral("Wrong email or password."));
        QVERIFY(!o.screen->isBusy());
        // The key goes to the window rather than to a chosen widget, so it tests whatever holds
        // focus after the failure.
        QTest::keyClick(host.window()->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        host.settle();
        QCOMPARE(host.navigator()->currentPage(), beneath);
        QTRY_VERIFY(o.answer->has_value());
        // Going back resolves the answer with an invalid QVariant, where a successful sign-in
        // gives true.
        QVERIFY(!o.answer->value().isValid());
    }

    void busyLocksTheFormUntilTheServiceGivesUp()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // The sign-in request is left unanswered so the busy state can be inspected for as long as
        // needed.
        auth.neverAnswer("signInWithPassword");
        PageHost host;
        Opened o = open(host);
        fill(o.screen, "ama@example.com", "secret1");
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        QVERIFY(o.screen->isBusy());
        QVERIFY(!button(o.screen, "submitButton")->isEnabled());
        // While busy, the submit button is empty and disabled with the busy ring shown, and toggle
        // and forgot are disabled; a click on toggle therefore leaves the mode unchanged.
        QCOMPARE(button(o.screen, "submitButton")->text(), QString());
        QVERIFY(o.screen->findChild<QWidget *>("busyRing")->isVisible());
        QVERIFY(!button(o.screen, "toggleModeButton")->isEnabled());
        QVERIFY(!button(o.screen, "forgotButton")->isEnabled());
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        QVERIFY(!o.screen->isRegisterMode());
        // The service's deadline (shortened for tests) ends it as a network failure.
        QTRY_VERIFY(!o.screen->isBusy());
        // The deadline surfaces as the no-connection message, and the submit button is enabled
        // again.
        QCOMPARE(o.screen->error(), QStringLiteral("No internet connection. Check your network and try again."));
        QVERIFY(button(o.screen, "submitButton")->isEnabled());
    }

    void signInStoresTheNameRegistersRestoresAndResends()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // The display name comes with spaces outside it and two spaces inside, to check that
        // trimming keeps the inner ones.
        auth.acceptPasswordSignIn("uid-7", "ama@example.com", "  Ama  Lee ");
        f.backend.on("POST", kDevices, FakeBackend::json(200, "{}"));
        f.backend.on("GET", kProgress, FakeBackend::json(200, progressReply("L1")));
        f.backend.on("POST", kSubmissions, FakeBackend::json(201, "{}"));
        // A result saved while nobody was signed in goes up with this account.
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(ValueMap{{"clientSubmissionId", "r1"}, {"score", 2}})));
        Store::put(kNameKey, Value("Kofi"));
        PageHost host;
        Opened o = open(host);
        // The email is typed with spaces around it, and Return in the password field submits just
        // as the button does.
        fill(o.screen, "  ama@example.com ", "secret1");
        QTest::keyClick(field(o.screen, "passwordField")->edit(), Qt::Key_Return);

        QTRY_VERIFY(o.answer->has_value());
        QCOMPARE(**o.answer, QVariant(true));
        // The popped screen gets deleted, which turns the guarded pointer null.
        QTRY_VERIFY(o.screen.isNull());
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Ama  Lee"));   // trimmed, inner spaces kept
        QCOMPARE(f.backend.requests("POST", kDevices).size(), 1);
        // Restored progress lands under a key built from the new name, with the inner spaces
        // becoming a single underscore, and keeps the server's best score of 4; the previous
        // student's record is removed.
        QCOMPARE(Store::get("quiz_Ama_Lee_L1")["bestScore"].toInt(), 4);
        QVERIFY(!Store::contains("quiz_Kofi_L1"));
        QTRY_COMPARE(f.backend.requests("POST", kSubmissions).size(), 1);
        // The device registration comes before the restore.
        const auto all = f.backend.requests();
        // Index of the first recorded request with that path, or -1 when there is none.
        const auto at = [&](const QString &path) {
            for (int i = 0; i < all.size(); ++i)
                if (all[i].path == path) return i;
            return -1;
        };
        // Order is judged by position in the full request log, so registration must precede the
        // progress fetch.
        QVERIFY(at(kDevices) < at(kProgress));
    }

    void registeringUsesTheTypedName()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // The typed name has spaces around it; the stored name is trimmed, and exactly one signUp
        // request goes out.
        auth.acceptRegistration("uid-8", "kofi@example.com", "Kofi");
        PageHost host;
        Opened o = open(host);
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        field(o.screen, "nameField")->edit()->setText(" Kofi ");
        fill(o.screen, "kofi@example.com", "secret1");
        field(o.screen, "confirmField")->edit()->setText("secret1");
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY(o.answer->has_value());
        QCOMPARE(**o.answer, QVariant(true));
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Kofi"));
        QCOMPARE(auth.requests("signUp").size(), 1);
    }

    void anAccountWithoutANameAsksBeforeReplacingTheLocalStudent_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("restored");
        // Each row names the button to press and whether the server's progress should replace the
        // local record.
        QTest::newRow("keep") << "Keep Kofi's progress" << false;
        QTest::newRow("restore") << "Restore" << true;
    }
    void anAccountWithoutANameAsksBeforeReplacingTheLocalStudent()
    {
        QFETCH(QString, choice);
        QFETCH(bool, restored);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        f.backend.on("GET", kProgress, FakeBackend::json(200, progressReply("L1")));
        PageHost host;
        Opened o = signInToUnnamedAccountOverKofi(f, auth, host);

        // The question appears while the screen is still busy and before any progress GET, so
        // nothing is fetched until the student answers.
        QTRY_VERIFY(currentDialog(host));
        DialogContent *question = currentDialog(host);
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Restore this account's progress?"));
        QCOMPARE(question->textLabel()->text(),
                 QStringLiteral("This account has no name, so its saved progress would replace Kofi's progress on this computer."));
        QVERIFY(o.screen->isBusy());
        QVERIFY(f.backend.requests("GET", kProgress).isEmpty());
        // The button is looked up by the text in the current row.
        QPushButton *pick = buttonWithText<QPushButton>(question, choice, Among::All);
        QVERIFY(pick);
        QTest::mouseClick(pick, Qt::LeftButton);

        QTRY_VERIFY(o.answer->has_value());
        QCOMPARE(**o.answer, QVariant(true));
        // Either way the stored name stays the local one. Only Restore fetches progress, turning
        // the seeded best score 1 into the server's 4.
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("KOFI"));
        QCOMPARE(f.backend.requests("GET", kProgress).size(), restored ? 1 : 0);
        QCOMPARE(Store::get("quiz_KOFI_L1")["bestScore"].toInt(), restored ? 4 : 1);
    }

    // Keeping this computer's progress leaves the account's saved progress alone: quiz answers upload nothing
    // for that account until the student chooses, on the account tab, to replace it.
    void keepingThisComputersProgressHoldsUploadsUntilTheStudentReplaces()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // Only PUT is primed. After choosing to keep local progress, uploadsHeld() reports true.
        f.backend.on("PUT", kProgress, FakeBackend::json(200, "{}"));
        PageHost host;
        Opened o = signInToUnnamedAccountOverKofi(f, auth, host);
        QTRY_VERIFY(currentDialog(host));
        QTest::mouseClick(buttonWithText<QPushButton>(currentDialog(host), "Keep Kofi's progress", Among::All), Qt::LeftButton);
        QTRY_VERIFY(o.answer->has_value());
        QVERIFY(ProgressSyncService::uploadsHeld());

        // A one-question lesson is built and answered correctly so that the quiz session writes a
        // local record for it.
        LessonContent lesson;
        lesson.id = QStringLiteral("L2");
        QuizQuestion question;
        question.question = QStringLiteral("Which one?");
        question.options = {QStringLiteral("this"), QStringLiteral("that")};
        question.correctAnswer = QStringLiteral("this");
        lesson.quizQuestions = {question};
        QuizSession quiz;
        quiz.start(lesson, QStringLiteral("ICT"));
        quiz.select(0, QStringLiteral("this"));
        // The short wait gives any upload a chance to go out before the test asserts that none
        // did.
        QTest::qWait(100);
        QVERIFY(Store::contains("quiz_KOFI_L2"));
        QVERIFY(f.backend.requests("PUT", kProgress).isEmpty());

        // While uploads are held, the account screen shows a visible replace button, and pressing
        // it asks for confirmation in a dialog.
        auto *account = new AccountScreen;
        host.navigator()->push(account);
        host.settle();
        auto *replace = account->findChild<QPushButton *>("replaceSavedProgressButton");
        QVERIFY(replace && replace->isVisible());
        QTest::mouseClick(replace, Qt::LeftButton);
        QTRY_VERIFY(currentDialog(host));
        QCOMPARE(currentDialog(host)->titleLabel()->text(), QStringLiteral("Replace saved progress?"));
        QTest::mouseClick(buttonWithText<QPushButton>(currentDialog(host), "Replace", Among::All), Qt::LeftButton);
        QTRY_COMPARE(f.backend.requests("PUT", kProgress).size(), 1);
        // The uploaded quizzes are the local ones: the seeded L1 and the newly answered L2.
        const ValueMap sent = store::parseJson(f.backend.requests("PUT", kProgress).first().body)->toMap().value("data").toMap();
        QCOMPARE(sent.value("quizzes").toMap().keys(), (QStringList{"L1", "L2"}));
        // Once the replacement is done the button goes away, and from then on a new answer sends a
        // second PUT without asking.
        QTRY_VERIFY(!account->findChild<QPushButton *>("replaceSavedProgressButton"));

        quiz.select(0, QStringLiteral("that"));   // from now on every answer backs up
        QTRY_COMPARE(f.backend.requests("PUT", kProgress).size(), 2);
    }

    // With no stored name there is nothing to replace, so no question is asked: the answer is
    // true, no name is stored, and the device is still registered once.
    void anAccountWithoutANameAndNoLocalStudentIsNotAsked()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        auth.acceptPasswordSignIn("uid-9", "someone@example.com");
        f.backend.on("POST", kDevices, FakeBackend::json(200, "{}"));
        PageHost host;
        Opened o = open(host);
        fill(o.screen, "someone@example.com", "secret1");
        QTest::mouseClick(button(o.screen, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY(o.answer->has_value());
        QCOMPARE(**o.answer, QVariant(true));
        QVERIFY(!Store::contains(kNameKey));
        QCOMPARE(f.backend.requests("POST", kDevices).size(), 1);
    }

    void eyeButtonsShowAndHideEachPassword()
    {
        BackendFixture f(false);
        PageHost host;
        Opened o = open(host);
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        TextField *password = field(o.screen, "passwordField")->edit();
        TextField *confirm = field(o.screen, "confirmField")->edit();
        // The reveal toggle is an action on the line edit. Triggering it flips the echo mode to
        // Normal and the tooltip to Hide, while the confirm field stays in Password mode.
        QAction *eye = password->findChild<QAction *>("revealToggle");
        QVERIFY(eye);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        QCOMPARE(confirm->echoMode(), QLineEdit::Password);   // each field has its own
    }

    // "Your name" sits over the text it labels, whatever is typed: the floated label's first stroke stands over
    // the text's first, past the person symbol, focused or not.
    void theNameLabelStartsWhereTheTextDoes()
    {
        BackendFixture f(false);
        PageHost host;
        Opened o = open(host);
        QTest::mouseClick(button(o.screen, "toggleModeButton"), Qt::LeftButton);
        TextField *name = field(o.screen, "nameField")->edit();
        QVERIFY(name->isVisible() && name->text().isEmpty());
        // Where the icon ends: the text and its label start to the right of it.
        int iconEnd = 0;
        // Rightmost edge of any child widget of the field; child geometry is relative to the
        // field, which matches the coordinates of the grabbed image.
        for (QWidget *w : name->findChildren<QWidget *>()) iconEnd = qMax(iconEnd, w->geometry().right());
        QVERIFY(iconEnd > 0);
        // Scans columns left to right from just past the icon, and rows top to bottom within each
        // column. It returns the first x whose colour differs from the background by more than 120
        // in summed RGB distance, or -1. The background is sampled 8 pixels in from the right edge
        // at half height, and the scan stops there too. Black ink on white differs by 765 and
        // counts; faint antialiasing under 120 does not.
        const auto firstInk = [&](const QImage &image, int top, int bottom) {
            const QColor ground(image.pixel(image.width() - 8, image.height() / 2));
            for (int x = iconEnd + 1; x < image.width() - 8; ++x)
                for (int y = top; y < bottom; ++y) {
                    const QColor c(image.pixel(x, y));
                    if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 120) return x;
                }
            return -1;
        };
        name->setFocus();
        QTest::keyClicks(name, "Ama Mensah");
        // Checked while focused and again after focus is cleared, since with text present the
        // label floats in both states.
        for (const bool focused : {true, false}) {
            if (!focused) name->clearFocus();
            QVERIFY(name->isLabelFloating());
            const QImage image = name->grab().toImage();
            // Integer split at 45% of the height. For a field 56 pixels high, split is 56*45/100 =
            // 25, so the label is sought in rows 3 to 24 and the text in rows 25 to 52.
            const int split = image.height() * 45 / 100;   // the floated label above, the text below
            const int label = firstInk(image, 3, split);
            const int text = firstInk(image, split, image.height() - 3);
            // Both starts must be found and lie within 2 pixels of each other; on failure the
            // message prints both x values.
            QVERIFY2(label > 0 && text > 0 && qAbs(label - text) <= 2,
                     qPrintable(QStringLiteral("label at %1, text at %2").arg(label).arg(text)));
        }
    }

    void resetSheetAnswers_data()
    {
        QTest::addColumn<QString>("serviceError");   // empty: accepted; "never": no answer
        QTest::addColumn<QString>("error");          // empty: the sent view
        QTest::newRow("sent") << QString() << QString();
        // An unknown address shows the same sent view as an accepted one; only an invalid address
        // and a timeout show errors.
        QTest::newRow("unknown address looks sent too") << "EMAIL_NOT_FOUND" << QString();
        QTest::newRow("invalid address") << "INVALID_EMAIL" << "Enter a valid email";
        QTest::newRow("time-out is a failure") << "never" << "No internet connection. Check your network and try again.";
    }
    void resetSheetAnswers()
    {
        QFETCH(QString, serviceError);
        QFETCH(QString, error);
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        // An empty column means accept, "never" leaves the request unanswered, and anything else
        // is sent back as a service error code.
        if (serviceError.isEmpty()) auth.accept("sendOobCode", R"({"email":"ama@example.com"})");
        else if (serviceError == "never") auth.neverAnswer("sendOobCode");
        else auth.refuse("sendOobCode", serviceError);
        PageHost host;
        Opened o = open(host);
        // The login email has a leading space. The sheet copies it as typed, yet the request body
        // carries the trimmed address.
        field(o.screen, "emailField")->edit()->setText(" ama@example.com");
        QTest::mouseClick(button(o.screen, "forgotButton"), Qt::LeftButton);
        QWidget *sheet = currentSheet(host);
        QVERIFY(sheet);
        auto *email = sheet->findChild<TextField *>("resetEmail");
        QCOMPARE(email->text(), QStringLiteral(" ama@example.com"));   // as typed
        // A pre-filled address does not pull focus into the field; the next test shows that an
        // empty field does get focus.
        QVERIFY(host.window()->focusWidget() != email);                 // pre-filled: not focused
        QTest::mouseClick(button(sheet, "sendResetButton"), Qt::LeftButton);
        // Send disables at once. The wait ends when it is enabled again, after an error, or when
        // the stack shows page 1, the sent view.
        QVERIFY(!button(sheet, "sendResetButton")->isEnabled());
        QTRY_VERIFY(button(sheet, "sendResetButton")->isEnabled() || sheet->findChild<QStackedWidget *>()->currentIndex() == 1);

        QCOMPARE(auth.requests("sendOobCode").size(), 1);
        QCOMPARE(store::parseJson(auth.requests("sendOobCode").first().body)->toMap().value("email").toText(),
                 QStringLiteral("ama@example.com"));
        // Index 1 of the sheet's stacked widget is the sent view; every row with an empty expected
        // error should reach it.
        const bool sent = sheet->findChild<QStackedWidget *>()->currentIndex() == 1;
        QCOMPARE(sent, error.isEmpty());
        if (sent) {
            QCOMPARE(sheet->findChild<QLabel *>("resetSentText")->text(),
                     QStringLiteral("If an account exists for ama@example.com, a password reset link is on its way."));
            QVERIFY(sheet->findChild<QLabel *>("spamNoteText")->text().endsWith(LoginScreen::resetSenderAddress() + "."));
            // The first push button on the sent page closes the sheet, after which no sheet is on
            // top.
            QTest::mouseClick(sheet->findChild<QStackedWidget *>()->currentWidget()->findChild<QPushButton *>(), Qt::LeftButton);
            host.settle();
            QVERIFY(!currentSheet(host));
        } else {
            QCOMPARE(sheet->findChild<QLabel *>("resetError")->text(), error);
        }
    }

    void resetSheetChecksTheAddressAndFocusesAnEmptyField()
    {
        BackendFixture f(false);
        FakeHostedAuth auth(f.backend);
        PageHost host;
        Opened o = open(host);
        QTest::mouseClick(button(o.screen, "forgotButton"), Qt::LeftButton);
        QWidget *sheet = currentSheet(host);
        auto *email = sheet->findChild<TextField *>("resetEmail");
        QCOMPARE(host.window()->focusWidget(), email);
        // An address with no full stop is refused inside the sheet, with no request sent.
        email->setText("ama@example");
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(sheet->findChild<QLabel *>("resetError")->text(), QStringLiteral("Enter a valid email"));
        QVERIFY(auth.requests("sendOobCode").isEmpty());

        // A client that never started cannot have sent anything.
        HostedAuthClient::resetForTesting();
        email->setText("ama@example.com");
        QTest::keyClick(email, Qt::Key_Return);
        QTRY_COMPARE(sheet->findChild<QLabel *>("resetError")->text(), QStringLiteral("Something went wrong. Please try again."));
        QCOMPARE(sheet->findChild<QStackedWidget *>()->currentIndex(), 0);
    }
};

// QTEST_MAIN supplies main(), which creates the QApplication and runs every private slot. The moc
// include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
