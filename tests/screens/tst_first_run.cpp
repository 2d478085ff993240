/*
 * Exercises the first-start flow. RoleGate::decide picks a destination from the stored role, the
 * stored student name, the sign-in state and the teacher-tour flag, and a pushed RoleGate shows
 * the matching page. The tests drive the role choice, the teacher landing page, the teacher
 * welcome tour, the student welcome page with its name entry and sign-in, the dashboard opener,
 * and the paths where a store write fails. Every test opens its own TempStore; store.reopen()
 * followed by a fresh RoleGate shows what the next start of the app would open. cleanup resets the
 * auth client, the URL opener hook, the API configuration and RootReset after each test.
 */
#include "helpers/student_identity.h"
#include "platform/external_url.h"
#include "platform/hosted_auth_client.h"
#include "screens/net/host_exam_screen.h"
#include "screens/login_screen.h"
#include "screens/role_choice_screen.h"
#include "screens/role_gate.h"
#include "screens/splash_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "services/api_config.h"
#include "services/app_role.h"
#include "services/root_reset.h"
#include "services/tour_service.h"
#include "store/store.h"
#include "support/fake_secure_storage.h"
#include "support/page_host.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"
#include "widgets/tour_carousel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QPushButton>

namespace {
// The store key for the current student's name, shared by the gate's decision and the welcome
// page.
const QString kNameKey = QString::fromLatin1(StoreKeys::kCurrentStudentName);

// QVERIFY2 returns only from this helper, so a failed click is logged as a failure while the
// calling test runs on to its next check.
void click(QWidget *root, const QString &text)
{
    QVERIFY2(clickButton(root, text), qPrintable(text));
}

// Returns the first visible heading label's text, or an empty string when no heading is visible.
QString heading(SplashScreen *splash)
{
    for (QLabel *l : splash->findChildren<QLabel *>(QStringLiteral("heading")))
        if (l->isVisibleTo(splash)) return l->text();
    return {};
}

// Signs in a user with a fixed id, email and token; only the display name varies between tests.
void signInAs(const QString &displayName)
{
    HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid-1"), QStringLiteral("a@example.com"), displayName},
                                            QStringLiteral("token"));
}
} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        HostedAuthClient::resetForTesting();
        ExternalUrl::setOpenerForTesting(nullptr);
        ApiConfig::resetForTesting();
        RootReset::resetForTesting();
    }

    void gateDecides_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("tourSeen");
        QTest::addColumn<int>("destination");
        // Destinations are compared as ints, because the data columns hold plain ints.
        const int teacher = int(RoleGate::Destination::TeacherLanding), tour = int(RoleGate::Destination::TeacherTour),
                  welcome = int(RoleGate::Destination::Welcome), choice = int(RoleGate::Destination::RoleChoice);
        QTest::newRow("first start") << QString() << QString() << false << false << choice;
        QTest::newRow("student") << "student" << QString() << false << false << welcome;
        QTest::newRow("teacher, tour not seen") << "teacher" << QString() << false << false << tour;
        QTest::newRow("teacher, tour seen") << "teacher" << QString() << false << true << teacher;
        // A signed-in teacher stays on the teacher path; sign-in does not switch the role.
        QTest::newRow("signed-in teacher stays a teacher") << "teacher" << "Ama" << true << true << teacher;
        // A student role wins over a seen teacher tour.
        QTest::newRow("student who saw a teacher tour") << "student" << QString() << false << true << welcome;
        QTest::newRow("no role, a stored name") << QString() << "Ama" << false << false << welcome;
        // A name made only of spaces counts as no name.
        QTest::newRow("no role, a name of spaces") << QString() << "   " << false << false << choice;
        // Being signed in without a role counts as a student.
        QTest::newRow("no role, signed in") << QString() << QString() << true << false << welcome;
        // A role value the gate does not know is treated like no role.
        QTest::newRow("unknown role") << "admin" << QString() << false << false << choice;
    }
    void gateDecides()
    {
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(bool, signedIn);
        QFETCH(bool, tourSeen);
        QFETCH(int, destination);
        TempStore store;
        if (tourSeen) TourService::markTeacherTourSeen();
        // A null string means "leave unset", so the rows with no role and no name write nothing to
        // the store.
        if (!role.isNull()) Store::put(QString::fromLatin1(StoreKeys::kAppRole), Value(role));
        if (!name.isNull()) Store::put(kNameKey, Value(name));
        if (signedIn) signInAs(QString());
        QCOMPARE(int(RoleGate::decide()), destination);
    }

    void studentChoiceThenRestartShowsTheWelcomePage()
    {
        TempStore store;
        FakeSecureStorage credentials;
        PageHost host;
        host.navigator()->push(new RoleGate);
        auto *gate = host.current<RoleGate>();
        QVERIFY(gate);
        // The gate shows its destination as an inner page, which this test reads through page().
        auto *choice = qobject_cast<RoleChoiceScreen *>(gate->page());
        QVERIFY(choice);
        // The accessible name joins the button's title and its description.
        QCOMPARE(visibleButton(choice, "I'm a student")->accessibleName(),
                 QStringLiteral("I'm a student. Learn topics, take assessments, track your progress."));

        click(choice, "I'm a student");
        host.settle();
        QCOMPARE(AppRole::value(), QStringLiteral("student"));
        QVERIFY(host.current<SplashScreen>());
        // The splash page replaced the gate, so the stack still has one route.
        QCOMPARE(host.navigator()->routes().size(), 1);   // replaced, not stacked

        store.reopen();
        // A new gate reading the reopened store stands in for the next start; with no name stored,
        // the welcome page opens in its choosing mode.
        RoleGate restarted;
        auto *splash = qobject_cast<SplashScreen *>(restarted.page());
        QVERIFY(splash);
        QCOMPARE(splash->mode(), SplashScreen::Mode::Choosing);
    }

    void teacherChoiceOpensTheLandingPageAtOnce()
    {
        TempStore store;
        PageHost host;
        host.navigator()->push(new RoleGate);
        click(host.current<RoleGate>()->page(), "I'm a teacher");
        host.settle();
        QCOMPARE(AppRole::value(), QStringLiteral("teacher"));
        auto *landing = host.current<TeacherLandingScreen>();
        QVERIFY(landing);
        QCOMPARE(host.navigator()->routes().size(), 1);
        // Choosing teacher does not mark the tour as seen, which is why the next start shows the
        // tour.
        QVERIFY(!TourService::hasSeenTeacherTour());
        QStringList offered;
        // Collects the visible button texts in child order, so the offered actions and their order
        // are both checked.
        for (QAbstractButton *b : landing->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(landing)) offered << b->text();
        QCOMPARE(offered, (QStringList{"Open teacher dashboard", "Host an exam (offline / no internet)", "Whiteboard (for Zoom / Meet)",
                                       "I'm a student instead", "Replay welcome tour"}));
        // Hosting opens its own page, from the library that holds the local network's work.
        click(landing, "Host an exam (offline / no internet)");
        host.settle();
        QVERIFY(host.current<HostExamScreen>());
    }

    // The next start shows the tour; skipping it on its first page counts as seen, and every later start
    // goes straight to the landing page.
    void teacherTourComesAtTheNextStartOnce_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("finished") << false;
        QTest::newRow("skipped on page 1") << true;
    }
    void teacherTourComesAtTheNextStartOnce()
    {
        QFETCH(bool, skip);
        TempStore store;
        // A teacher whose tour is unseen, so the gate opens the tour.
        AppRole::setTeacher();
        PageHost host;
        host.navigator()->push(new RoleGate);
        auto *tour = qobject_cast<TeacherWelcomeTourScreen *>(host.current<RoleGate>()->page());
        QVERIFY(tour);
        TourCarousel *carousel = tour->carousel();
        QCOMPARE(carousel->pageCount(), 4);
        if (skip) {
            QTest::mouseClick(carousel->skipButton(), Qt::LeftButton);
        } else {
            // Three presses of the main button reach pages 1 to 3 (zero-based) of the four.
            for (int page = 1; page < 4; ++page) {
                QTest::mouseClick(carousel->mainButton(), Qt::LeftButton);
                QTRY_COMPARE(carousel->currentIndex(), page);
            }
            // On the last page the main button reads Get started.
            QCOMPARE(carousel->mainButton()->text(), QStringLiteral("Get started"));
            QTest::mouseClick(carousel->mainButton(), Qt::LeftButton);
        }
        host.settle();
        QVERIFY(TourService::hasSeenTeacherTour());
        QVERIFY(host.current<TeacherLandingScreen>());
        QCOMPARE(host.navigator()->routes().size(), 1);   // Back cannot return to the tour

        store.reopen();
        RoleGate restarted;
        // With the tour seen, the next start goes straight to the landing page.
        QVERIFY(qobject_cast<TeacherLandingScreen *>(restarted.page()));
    }

    void replayingTheTourStoresItUnseenFirst()
    {
        TempStore store;
        AppRole::setTeacher();
        TourService::markTeacherTourSeen();
        PageHost host;
        host.navigator()->push(new RoleGate);
        click(host.current<RoleGate>()->page(), "Replay welcome tour");
        host.settle();
        auto *tour = host.current<TeacherWelcomeTourScreen>();
        QVERIFY(tour);
        // The replayed tour goes on top of the landing page instead of replacing it.
        QCOMPARE(host.navigator()->routes().size(), 2);   // on top of the landing page
        // Closing the app now would show the tour at the next start.
        QVERIFY(!TourService::hasSeenTeacherTour());
        // Replaying first cleared the seen flag, so the gate decision turns back to the tour.
        QCOMPARE(int(RoleGate::decide()), int(RoleGate::Destination::TeacherTour));

        QWidget *firstLanding = host.navigator()->routes().first()->widget();
        QTest::mouseClick(tour->carousel()->skipButton(), Qt::LeftButton);
        host.settle();
        QVERIFY(TourService::hasSeenTeacherTour());
        // The tour's place goes to a new landing page; the one beneath stays as it was.
        QCOMPARE(host.navigator()->routes().size(), 2);
        auto *landing = host.current<TeacherLandingScreen>();
        QVERIFY(landing);
        // A new landing page takes the tour's place, and it is not nested inside the first one.
        QVERIFY(landing != firstLanding && !firstLanding->isAncestorOf(landing));
    }

    void returningStudentIsGreetedByName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("offersSignIn");
        // An all-capitals stored name is shown in title case, with its double space reduced to
        // one.
        QTest::newRow("name in capitals is re-cased") << "KOFI  MENSAH" << QString() << false << "Welcome back, Kofi Mensah" << true;
        QTest::newRow("mixed case kept") << "McKenzie" << QString() << false << "Welcome back, McKenzie" << true;
        // The display name is trimmed and used when no name is stored; a signed-in student is not
        // offered sign-in.
        QTest::newRow("signed in, no stored name") << QString() << " Ama Lee " << true << "Welcome back, Ama Lee" << false;
        // With neither a stored nor a signed-in name, the greeting has no name.
        QTest::newRow("signed in, nobody named") << QString() << QString() << true << "Welcome back!" << false;
    }
    void returningStudentIsGreetedByName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, displayName);
        QFETCH(bool, signedIn);
        QFETCH(QString, heading);
        QFETCH(bool, offersSignIn);
        TempStore store;
        if (!stored.isNull()) Store::put(kNameKey, Value(stored));
        if (signedIn) signInAs(displayName);
        PageHost host;
        auto *splash = new SplashScreen;
        host.navigator()->push(splash);
        // A stored name or a sign-in makes the welcome page open in its returning mode.
        QCOMPARE(splash->mode(), SplashScreen::Mode::Returning);
        QCOMPARE(::heading(splash), heading);
        // The sign-in offer is shown only to a student who is not signed in.
        QCOMPARE(bool(visibleButton(splash, "Sign in to save my progress")), offersSignIn);
    }

    void continuingWithoutAnyNameEntersAsStudent()
    {
        TempStore store;
        // Signed in with no display name and no stored name.
        signInAs(QString());
        PageHost host;
        auto *splash = new SplashScreen;
        host.navigator()->push(splash);
        click(splash, "Continue");
        // Continue then stores the fallback name "Student".
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Student"));
    }

    void newStudentMustTypeAName()
    {
        TempStore store;
        PageHost host;
        auto *splash = new SplashScreen;
        host.navigator()->push(splash);
        QCOMPARE(splash->mode(), SplashScreen::Mode::Choosing);
        click(splash, "Continue without an account");
        QCOMPARE(splash->mode(), SplashScreen::Mode::EnteringName);
        TextField *field = splash->nameField()->edit();
        QCOMPARE(field->labelText(), QStringLiteral("Your name"));
        // Entering a name moves keyboard focus into the name field.
        QCOMPARE(host.window()->focusWidget(), field);

        // A name of spaces only is refused with an error, and nothing is stored.
        QTest::keyClicks(field, "   ");
        click(splash, "Start learning");
        QCOMPARE(splash->nameField()->error(), QStringLiteral("Please enter your name."));
        QVERIFY(splash->nameField()->errorLabel()->isVisibleTo(splash));
        QVERIFY(!Store::contains(kNameKey));

        // Back keeps the typed text but not the error.
        click(splash, "Back");
        QCOMPARE(splash->mode(), SplashScreen::Mode::Choosing);
        QCOMPARE(splash->nameField()->error(), QString());
        click(splash, "Continue without an account");
        QCOMPARE(field->text(), QStringLiteral("   "));

        field->setText(QStringLiteral("  Ama  Lee "));
        QTest::keyClick(field, Qt::Key_Return);   // the field's own "done"
        // Stored with the outer spaces trimmed and the inner double space kept.
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Ama  Lee"));
    }

    void switchingStudentForgetsNothingUntilANewNameIsEntered()
    {
        TempStore store;
        Store::put(kNameKey, Value("Kofi"));
        PageHost host;
        auto *splash = new SplashScreen;
        host.navigator()->push(splash);
        // Switching student clears the field but keeps the stored name until a new one is entered.
        click(splash, "Not you? Switch student");
        QCOMPARE(splash->mode(), SplashScreen::Mode::Choosing);
        QCOMPARE(splash->nameField()->text(), QString());
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Kofi"));
    }

    void signInFromTheWelcomePage()
    {
        TempStore store;
        PageHost host;
        auto *splash = new SplashScreen;
        host.navigator()->push(splash);

        // Closed by Back: the welcome page stays as it was.
        click(splash, "Sign in / Create account");
        host.settle();
        auto *login = host.current<LoginScreen>();
        QVERIFY(login);
        // The login page's back button is found by its object name.
        QTest::mouseClick(login->findChild<QAbstractButton *>(QStringLiteral("authBackButton")), Qt::LeftButton);
        host.settle();
        QCOMPARE(host.navigator()->currentPage(), splash);
        QCOMPARE(splash->mode(), SplashScreen::Mode::Choosing);
        QVERIFY(!Store::contains(kNameKey));

        // Signed in to an account without a name: the welcome page enters as "Student".
        click(splash, "Sign in / Create account");
        host.settle();
        // Closing the login route with true stands for a completed sign-in.
        closeRouteOf(host.current<LoginScreen>(), true);
        host.settle();
        // The account had no name, so the fallback "Student" is stored.
        QCOMPARE(Store::get(kNameKey).toText(), QStringLiteral("Student"));
    }

    void dashboardOpensInTheBrowser()
    {
        TempStore store;
        PageHost host;
        auto *landing = new TeacherLandingScreen;
        host.navigator()->push(landing);
        QList<QUrl> opened;
        bool succeed = true;
        // The hook records each URL it is asked to open and reports success or failure as succeed
        // says.
        ExternalUrl::setOpenerForTesting([&](const QUrl &url) {
            opened << url;
            return succeed;
        });
        // Opened even while the base address is still the placeholder.
        ApiConfig::setBaseUrlForTesting(QString::fromLatin1(ApiConfig::kDefaultBaseUrl));
        QVERIFY(!ApiConfig::isConfigured());
        click(landing, "Open teacher dashboard");
        // The dashboard URL is the base address with "/teacher" appended.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://YOUR-LARAVEL-APP.example.com/teacher"))});
        // A successful open shows no message.
        QVERIFY(!host.navigator()->snackBars()->isShowing());

        ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:9"));
        // The opener now reports failure, which must show a message and leave the page in place.
        succeed = false;
        click(landing, "Open teacher dashboard");
        QCOMPARE(opened.last(), QUrl(QStringLiteral("http://127.0.0.1:9/teacher")));
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Could not open the teacher dashboard."));
        // The failure message stays for 4000 ms.
        QCOMPARE(host.navigator()->snackBars()->currentDurationMs(), 4000);
        QCOMPARE(host.navigator()->currentPage(), landing);
    }

    void teacherSwitchesToStudent()
    {
        TempStore store;
        AppRole::setTeacher();
        TourService::markTeacherTourSeen();
        PageHost host;
        host.navigator()->push(new RoleGate);
        click(host.current<RoleGate>()->page(), "I'm a student instead");
        host.settle();
        QVERIFY(host.current<SplashScreen>());
        QCOMPARE(host.navigator()->routes().size(), 1);
        // The stored role changes as well, so the next start opens the student welcome page.
        QCOMPARE(int(RoleGate::decide()), int(RoleGate::Destination::Welcome));   // and at the next start
    }

    // The role could not be stored: the choice stays on screen and says so, rather than moving on to be asked
    // again at the next start.
    void aRoleChoiceWhoseWriteFailsStaysAndSaysSo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("student") << QStringLiteral("I'm a student");
        QTest::newRow("teacher") << QStringLiteral("I'm a teacher");
    }
    void aRoleChoiceWhoseWriteFailsStaysAndSaysSo()
    {
        QFETCH(QString, button);
        TempStore store;
        PageHost host;
        host.navigator()->push(new RoleGate);
        QWidget *choice = host.current<RoleGate>()->page();
        QVERIFY(qobject_cast<RoleChoiceScreen *>(choice));
        {
            // Writes fail only while this object lives, so the retry after the block can store the
            // role.
            FailingWrites full;
            click(choice, button);
            host.settle();
        }
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Could not save your choice on this device. Please try again."));
        QCOMPARE(host.navigator()->routes().size(), 1);
        QVERIFY(host.current<RoleGate>());
        // The same choice page stays shown, ready for another tap.
        QCOMPARE(host.current<RoleGate>()->page(), choice);
        // No role was stored.
        QVERIFY(AppRole::value().isNull());
        // Once the store takes it, the same tap goes on.
        click(choice, button);
        host.settle();
        QVERIFY(!AppRole::value().isNull());
        // Once the write succeeds, the gate is replaced by the chosen role's page.
        QVERIFY(!host.current<RoleGate>());
    }

    // What the page was to store could not be: it stays on the landing page and says so, and the next start
    // goes where it went before.
    void aLandingStepWhoseWriteFailsStaysAndSaysSo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("student instead") << QStringLiteral("I'm a student instead")
                                         << QStringLiteral("Could not change the role on this device. Please try again.");
        QTest::newRow("the tour again") << QStringLiteral("Replay welcome tour")
                                        << QStringLiteral("Could not reset the welcome tour on this device. Please try again.");
    }
    void aLandingStepWhoseWriteFailsStaysAndSaysSo()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        TempStore store;
        AppRole::setTeacher();
        TourService::markTeacherTourSeen();
        PageHost host;
        host.navigator()->push(new RoleGate);
        QWidget *page = host.current<RoleGate>()->page();
        {
            // Writes fail only inside this block, around the tap and the settle.
            FailingWrites full;
            click(page, button);
            host.settle();
        }
        QCOMPARE(host.navigator()->snackBars()->currentText(), message);
        QCOMPARE(host.navigator()->routes().size(), 1);
        QVERIFY(host.current<RoleGate>());
        QCOMPARE(AppRole::value(), QStringLiteral("teacher"));
        QVERIFY(TourService::hasSeenTeacherTour());
        // The stored role and the tour flag are both unchanged, so the next start still opens the
        // teacher landing page.
        QCOMPARE(int(RoleGate::decide()), int(RoleGate::Destination::TeacherLanding));
    }
};

// Runs each private slot as a test, with cleanup after each one.
QTEST_MAIN(TestFirstRun)
#include "tst_first_run.moc"
