/*
 * Exercises ExamSetupScreen, the form that stores an exam start code and an exit code. Each test
 * builds a Fixture: its own TempStore and a PageHost with a plain page underneath, onto which
 * open() pushes a fresh form. The tests type into the fields, press the form's buttons and read
 * the stored values. They check through ExamModeService that the start code is kept as typed while
 * the exit code is kept only as a hash that matches regardless of case. A save closes the page, so
 * a test watches it through a QPointer until either the page is deleted or its route is gone.
 */
#include "screens/exam_setup_screen.h"
#include "services/exam_mode_service.h"
#include "store/store.h"
#include "support/animation_clock.h"
#include "support/motion.h"
#include "support/page_host.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A host with a plain base page, so a pushed setup screen always has a page to close back to.
struct Fixture {
    Fixture()
    {
        host.navigator()->push(new QWidget);
        host.settle();
    }
    // Each call pushes a new form on top of the current page and waits for the push to settle.
    ExamSetupScreen *open()
    {
        auto *screen = new ExamSetupScreen;
        host.navigator()->push(screen);
        host.settle();
        return screen;
    }
    // Reads the store file as raw bytes, or returns an empty array if the file cannot be opened;
    // used to prove the typed exit code never reaches the disk.
    QByteArray fileBytes() const
    {
        QFile file(store.engine()->storeFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Declared before host, so the store is built first and destroyed last, outliving every page
    // that uses it.
    TempStore store;
    PageHost host;
};

// Blocks on the asynchronous exit-code check and returns whether the typed text matches.
bool checkExit(const QString &typed) { return QCoro::waitFor(ExamModeService::checkExit(typed)); }

} // namespace

class TestExamSetupScreen : public QObject {
    Q_OBJECT
private slots:
    void codeFieldsTakeTwelveLettersOrDigits()
    {
        Fixture f;
        ExamSetupScreen *screen = f.open();
        QLineEdit *start = screen->startField();
        start->setFocus();
        // The dash and the space are dropped as they are typed, leaving "GO24".
        QTest::keyClicks(start, "GO-2 4");
        QCOMPARE(start->text(), QString("GO24"));
        QTest::keyClicks(start, "ABCDEFGH");
        QCOMPARE(start->text(), QString("GO24ABCDEFGH"));
        QTest::keyClicks(start, "Z");   // a thirteenth is refused
        QCOMPARE(start->text(), QString("GO24ABCDEFGH"));
        // With all twelve places full, typing at the start is refused as well.
        start->setCursorPosition(0);
        QTest::keyClicks(start, "Q");
        QCOMPARE(start->text(), QString("GO24ABCDEFGH"));
        // Lowercase is kept; "-", " ", "_" and "é" are dropped, leaving "abc12345678901", which is
        // then cut to twelve characters: "abc123456789".
        QCOMPARE(ExamSetupScreen::filteredCode("a-b c_1é2345678901"), QString("abc123456789"));
    }

    void savingStoresTheStartCodeAndOnlyAHashOfTheExitCode()
    {
        Fixture f;
        ExamSetupScreen *screen = f.open();
        // With no exit code stored, the form opens without asking for one.
        QVERIFY(screen->isUnlocked());
        QVERIFY(labelTexts(screen).contains("No exit code is set."));
        QCOMPARE(screen->findChild<QLabel *>("codesTip")->text(),
                 QString("Tip: leave both blank to run assessments without codes. Screen pinning still applies during the test on Android."));
        QCOMPARE(screen->exitField()->echoMode(), QLineEdit::Password);
        screen->startField()->setFocus();
        QTest::keyClicks(screen->startField(), "go24");
        screen->exitField()->setFocus();
        QTest::keyClicks(screen->exitField(), "End99");
        // Saving closes and may delete the page, so the test holds it through a QPointer.
        QPointer<ExamSetupScreen> guard(screen);
        QVERIFY(clickButton(screen, "Save codes"));
        QTRY_COMPARE(f.host.navigator()->snackBars()->currentText(), QString("Exam codes saved on this device."));
        QTRY_VERIFY(!guard || !f.host.navigator()->routeOf(guard));
        // The start code is stored exactly as typed, lowercase included.
        QCOMPARE(Store::get("exam_start_code").toText(), QString("go24"));
        // The start check ignores surrounding spaces and case.
        QVERIFY(ExamModeService::checkStart(" GO24 "));
        QVERIFY(checkExit("END99"));
        // The exit code is stored only as a hash, and the raw file holds the typed code in neither
        // its typed form nor its upper-case form.
        QVERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));
        QVERIFY(!f.fileBytes().contains("End99") && !f.fileBytes().toUpper().contains("END99"));
    }

    void aSetExitCodeGuardsTheForm()
    {
        Fixture f;
        // Stores both codes before the form opens, so the form starts locked.
        QVERIFY(*runTask(ExamModeService::setCodes("go24", QString("end99"))).value);
        ExamSetupScreen *screen = f.open();
        QVERIFY(!screen->isUnlocked());
        screen->unlockField()->setFocus();
        QTest::keyClicks(screen->unlockField(), "wrong");
        QVERIFY(clickButton(screen, "Continue"));
        QTRY_COMPARE(f.host.navigator()->snackBars()->currentText(), QString("Incorrect exit code."));
        QVERIFY(!screen->isUnlocked());
        screen->unlockField()->clear();
        QTest::keyClicks(screen->unlockField(), "END99");
        // Return in the unlock field submits like Continue.
        QTest::keyClick(screen->unlockField(), Qt::Key_Return);
        QTRY_VERIFY(screen->isUnlocked());
        QCOMPARE(screen->startField()->text(), QString("go24"));
        QVERIFY(screen->exitField()->text().isEmpty());   // never filled in
        // With a code set, blank fields keep it: the tip says how to run without codes.
        QCOMPARE(screen->findChild<QLabel *>("codesTip")->text(),
                 QString("Tip: leave the start code blank and tap “Turn off exit code” to run assessments without codes. "
                         "Screen pinning still applies during the test on Android."));

        // A blank exit field keeps the code; turning it off is its own action.
        QPointer<ExamSetupScreen> first(screen);
        // Saving with the exit field blank keeps the stored exit code, as the following check
        // shows.
        QVERIFY(clickButton(screen, "Save codes"));
        QTRY_VERIFY(!first || !f.host.navigator()->routeOf(first));
        QVERIFY(checkExit("end99"));

        // A fresh form asks for the exit code again.
        screen = f.open();
        screen->unlockField()->setFocus();
        QTest::keyClicks(screen->unlockField(), "end99");
        QVERIFY(clickButton(screen, "Continue"));
        QTRY_VERIFY(screen->isUnlocked());
        QPointer<ExamSetupScreen> second(screen);
        QVERIFY(clickButton(screen, "Turn off exit code"));
        QTRY_VERIFY(!second || !f.host.navigator()->routeOf(second));
        // Turning the exit code off removes the need for it and leaves the start code untouched.
        QVERIFY(!ExamModeService::requiresExitCode());
        QCOMPARE(Store::get("exam_start_code").toText(), QString("go24"));
    }

    // Saving closes the page; an Escape that comes while it slides away is that same closing: the teacher ends
    // on the page that opened the form, not on the one under it.
    void escapeRightAfterSavingGoesBackOnePage()
    {
        Fixture f;
        // A middle page, so a second page pop would show up as landing on the base page.
        auto *settings = new QWidget;
        f.host.navigator()->push(settings);
        f.host.settle();
        // Motion is turned on and time is driven by the animation clock, so the close transition
        // is running when Escape arrives.
        MotionSetting moving(false);
        AnimationClock clock;
        ExamSetupScreen *screen = f.open();
        // The window must be active for the Escape key event to reach it.
        QApplication::setActiveWindow(f.host.window());
        QVERIFY(QTest::qWaitForWindowActive(f.host.window()));
        screen->startField()->setFocus();
        QTest::keyClicks(screen->startField(), "go24");
        QVERIFY(clickButton(screen, "Save codes"));
        QTRY_VERIFY(f.host.navigator()->isTransitioning());
        // Once the slide has started, the page beneath already counts as current.
        QCOMPARE(f.host.navigator()->currentPage(), settings);
        clock.pass(30);
        // Escape arrives 30 ms into the closing transition.
        QTest::keyClick(f.host.window()->windowHandle(), Qt::Key_Escape);
        clock.pass(Navigator::kPageTransitionMs);
        f.host.settle();
        // The Escape did not pop the middle page as well.
        QCOMPARE(f.host.navigator()->currentPage(), settings);
        QCOMPARE(Store::get("exam_start_code").toText(), QString("go24"));
        // Once it has gone, Escape goes back as ever.
        QTest::keyClick(f.host.window()->windowHandle(), Qt::Key_Escape);
        clock.pass(Navigator::kPageTransitionMs);
        f.host.settle();
        QVERIFY(f.host.navigator()->currentPage() != settings);
    }

    // A stored exit code that is not text matches nothing typed: the form opens over it instead of asking
    // for it for ever, says so, and a save puts codes that read in its place.
    void anUnreadableExitCodeOpensTheForm()
    {
        Fixture f;
        Store::put("exam_start_code", QString("go24"));
        // Stores a non-text value as the exit code.
        Store::put("exam_exit_code", 42);
        ExamSetupScreen *screen = f.open();
        QVERIFY(screen->isUnlocked());
        // No unlock field is offered, because nothing typed could match the stored value.
        QVERIFY(!screen->unlockField());
        QCOMPARE(screen->findChild<QLabel *>("exitCodeState")->text(),
                 QString("The stored exit code could not be read. Type a new one, or leave the field blank for none."));
        QCOMPARE(screen->startField()->text(), QString("go24"));
        // A blank exit field turns it off, as the tip says.
        QVERIFY(!visibleButton(screen, "Turn off exit code"));
        QCOMPARE(screen->findChild<QLabel *>("codesTip")->text(),
                 QString("Tip: leave both blank to run assessments without codes. Screen pinning still applies during the test on Android."));
        screen->exitField()->setFocus();
        QTest::keyClicks(screen->exitField(), "new77");
        QPointer<ExamSetupScreen> guard(screen);
        QVERIFY(clickButton(screen, "Save codes"));
        QTRY_VERIFY(!guard || !f.host.navigator()->routeOf(guard));
        // After the save, the exit code is a readable hash that matches regardless of case.
        QVERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));
        QVERIFY(checkExit("NEW77"));
        QVERIFY(ExamModeService::exitCodeReadable());
    }
};

// Runs each private slot as a test in a fresh application object.
QTEST_MAIN(TestExamSetupScreen)
#include "tst_exam_setup_screen.moc"
