/*
 * Widget tests for the student profile button and its menu sheet, the profile-settings hub, and
 * the app-update flows: the manual check, the hub's timed check, the banner, the prompt dialog and
 * the download. Each test builds a Fixture, pushes screens onto its navigator and calls
 * host.settle() so that transitions and popups finish before anything is checked. Update tests
 * register a canned JSON reply for the version path on the fake backend and then start a check.
 * They watch the snack bar, the dialog, the badge, the banner and the list of opened URLs. The
 * Fixture destructor resets the update service, the banner state and the test hooks, so that one
 * test's update state is not carried into the next.
 */
#include "helpers/student_identity.h"
#include "platform/app_version.h"
#include "platform/backend_http.h"
#include "platform/external_url.h"
#include "screens/account_screen.h"
#include "screens/app_lock_settings_screen.h"
#include "screens/exam_setup_screen.h"
#include "screens/faq_screen.h"
#include "screens/help_support_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/login_screen.h"
#include "screens/profile_settings_screen.h"
#include "screens/settings_screen.h"
#include "screens/simulation_screen.h"
#include "screens/subject_hub_screen.h"
#include "services/app_update_service.h"
#include "services/auth_service.h"
#include "services/lucky_dip_service.h"
#include "services/sound_service.h"
#include "services/tour_service.h"
#include "support/backend_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_sound_player.h"
#include "support/motion.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/widget_finders.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/widget_key.h"
#include "widgets/settings_tiles.h"
#include "widgets/student_initials_avatar.h"
#include "widgets/student_profile_button.h"
#include "widgets/update_prompt.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QTest>

namespace {
// Used as the display name and as part of the lucky dip claim key; tests look for it among label
// texts.
const QString kAma = QStringLiteral("Ama Mensah");
// Every update check requests this path; tests register replies for GET on it and count the
// requests made to it.
const QString kPath = QStringLiteral("/api/app-version");

// Builds the version-check body with a single windows entry. latest is placed inside quotes, but
// url is raw JSON, so callers must quote it themselves. The default is a quoted string of two
// spaces, a blank download address, which the dialog test treats as having no download.
// reply("1.1.0") gives latest_version 1.1.0 and release notes "Faster quizzes.".
QByteArray reply(const QByteArray &latest, const QByteArray &url = "\"  \"")
{
    return "{\"windows\":{\"latest_version\":\"" + latest + "\",\"download_url\":" + url + ",\"release_notes\":\"Faster quizzes.\"}}";
}

// A shown root navigator on a loopback backend (not signed in), the installed version 1.0.3, sounds muted
// into fakes, links caught, and today's lucky dip already claimed so no sheet gets in the way.
struct Fixture {
    // Members are built in declaration order (still, clock, backend, host, opened), so the clock
    // is already fake before the backend and host exist. The body runs after all of them, so the
    // opener lambda can safely append to opened.
    Fixture() : backend(false)
    {
        // Nothing here waits out a deadline: keep the real ones, so a loaded machine cannot cut a reply off.
        BackendHttp::setDeadlineScaleForTesting(1.0);
        // The build suffix after + is dropped from what the user sees; the tests below expect
        // plain 1.0.3 in the about tile and the dialogs.
        AppVersion::setProductVersionForTesting(QStringLiteral("1.0.3+4"));
        // Every player the sound service creates is a fake; the destructor deletes the ones listed
        // in made().
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
        // Returning true reports success to the caller, and the recorded list lets tests check
        // which addresses were opened and which were refused.
        ExternalUrl::setOpenerForTesting([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // Keyed by the name and the fake clock's day; after the clock moves to a new day the claim
        // must be put again (see the three-day test).
        Store::put(LuckyDipService::claimedKey(kAma, Clock::today()), true);
        // Marks the welcome tour as already seen; the replay test relies on this flag being set
        // from the start.
        TourService::markWelcomeTourSeen();
        // A plain base route sits under every pushed page, so routes().size() counts it: base, hub
        // and the opened page give 3.
        host.navigator()->push(new QWidget);
        host.settle();
    }
    // Teardown undoes each testing hook. The banner's hidden state outlives any single hub, so it
    // has to be reset here along with the update service.
    ~Fixture()
    {
        // nullopt removes the version override set in the constructor.
        AppVersion::setProductVersionForTesting(std::nullopt);
        AppUpdateService::resetForTesting();
        SubjectSelectionScreen::resetUpdateBannerForTesting();
        ExternalUrl::setOpenerForTesting(nullptr);
        // Deletes each recorded fake player, then empties the list so the next test starts with
        // none.
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        FakeSoundPlayer::made().clear();
        SoundService::resetForTesting();
    }
    Navigator *navigator() const { return host.navigator(); }
    // Null when no bottom sheet is on top, which lets QTRY_VERIFY(!f.sheet()) wait for a sheet to
    // close.
    QWidget *sheet() const { return topPopupContent(*navigator(), Route::Kind::BottomSheet); }
    // Null when there is no dialog, or when the top dialog's content is not a DialogContent.
    DialogContent *dialog() const { return qobject_cast<DialogContent *>(topPopupContent(*navigator(), Route::Kind::Dialog)); }
    // Returns whichever message is current; later messages replace earlier ones ("Checking…" then
    // the result), so tests poll it.
    QString snack() const { return navigator()->snackBars()->currentText(); }
    // Empty keys by default; a test passes keys to see which widget the hub registers as its
    // profile button.
    SubjectSelectionScreen *openHub(HubTourKeys keys = {})
    {
        auto *hub = new SubjectSelectionScreen(kAma, nullptr, keys);
        navigator()->push(hub);
        host.settle();
        return hub;
    }
    // Returns null without clicking when the page has no profile button; otherwise it clicks and
    // settles so the sheet is open.
    StudentProfileButton *openMenu(QWidget *page)
    {
        auto *button = page->findChild<StudentProfileButton *>();
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        host.settle();
        return button;
    }
    MotionSetting still{true};
    FakeClock clock;
    BackendFixture backend;
    PageHost host;
    // Addresses handed to the opener, in call order.
    QList<QUrl> opened;
};
} // namespace

class TestProfileAndUpdates : public QObject {
    Q_OBJECT
private slots:
    void initialsOfTheFirstAndLastWord()
    {
        // Padded three-word input: the first letters of the first and last words, uppercased, with
        // the middle word ignored. A blank name falls back to S.
        QCOMPARE(studentInitials("  ama  kofi  mensah "), QString("AM"));
        QCOMPARE(studentInitials("   "), QString("S"));
    }

    void theHubsProfileButtonOpensTheMenu()
    {
        Fixture f;
        WidgetKey key;
        HubTourKeys keys;
        // Binding the key through HubTourKeys lets the test check that the hub registers its
        // profile button there.
        keys.profileButton = &key;
        SubjectSelectionScreen *hub = f.openHub(keys);
        auto *button = hub->findChild<StudentProfileButton *>();
        QVERIFY(button);
        QCOMPARE(key.widget(), static_cast<QWidget *>(button));
        QCOMPARE(button->toolTip(), QString("Profile and settings"));
        f.openMenu(hub);
        QWidget *sheet = f.sheet();
        QVERIFY(sheet);
        QVERIFY(labelTexts(sheet).contains(kAma));
        QVERIFY(labelTexts(sheet).contains("Student account"));
        // The row text is the failure message, so a failure names the missing row.
        for (const char *row : {"View account", "Profile & settings", "Certificates", "Help & support"}) QVERIFY2(visibleButton(sheet, row), row);
        // The fixture's backend starts signed out, so Sign in shows and Sign out does not.
        QVERIFY(visibleButton(sheet, "Sign in"));
        QVERIFY(!visibleButton(sheet, "Sign out"));
        QVERIFY(visibleButton(sheet, "Check for updates"));   // the fixture's backend is configured
    }

    void menuRowsCloseTheSheetAndOpenTheirPage_data()
    {
        // Each row gives a menu label and the class name expected of the page on top afterwards.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("account") << "View account" << "AccountScreen";
        QTest::newRow("hub") << "Profile & settings" << "ProfileSettingsScreen";
        QTest::newRow("certificates") << "Certificates" << "CertificatesScreen";
        QTest::newRow("help") << "Help & support" << "HelpSupportScreen";
        QTest::newRow("sign in") << "Sign in" << "LoginScreen";
    }
    void menuRowsCloseTheSheetAndOpenTheirPage()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        Fixture f;
        SubjectSelectionScreen *hub = f.openHub();
        f.openMenu(hub);
        QVERIFY(clickButton(f.sheet(), row));
        // The sheet closes with an animation; poll until it is gone, then settle before checking
        // the new page.
        QTRY_VERIFY(!f.sheet());
        f.host.settle();
        // Compares by metaObject class name, so each expected screen must declare Q_OBJECT.
        QTRY_COMPARE(QString(f.navigator()->currentPage()->metaObject()->className()), page);
    }

    void aBlankNameShowsStudentAndNoUpdateRowWithoutABackend()
    {
        Fixture f;
        // Without a backend the update row is hidden, and a manual check fails without sending a
        // request.
        f.backend.unconfigure();
        auto *page = new QWidget;
        auto *button = new StudentProfileButton("  ", {}, page);
        f.navigator()->push(page);
        f.host.settle();
        QTest::mouseClick(button, Qt::LeftButton);
        f.host.settle();
        QVERIFY(labelTexts(f.sheet()).contains("Student"));
        QCOMPARE(f.sheet()->findChild<StudentInitialsAvatar *>()->initials(), QString("S"));
        QCOMPARE(f.sheet()->findChild<StudentInitialsAvatar *>()->accessibleName(), QString("Student profile"));
        QVERIFY(!visibleButton(f.sheet(), "Check for updates"));
    }

    void signingOutFromTheMenuAsksFirst()
    {
        Fixture f;
        // Signing in swaps the menu's Sign in row for Sign out.
        f.backend.signIn();
        SubjectSelectionScreen *hub = f.openHub();
        f.openMenu(hub);
        QVERIFY(!visibleButton(f.sheet(), "Sign in"));
        QVERIFY(clickButton(f.sheet(), "Sign out"));
        f.host.settle();
        QTRY_VERIFY(f.dialog());
        QCOMPARE(f.dialog()->titleLabel()->text(), QString("Sign out?"));
        // Cancelling must leave the user signed in and the hub still on top.
        QVERIFY(clickButton(f.dialog(), "Cancel"));
        f.host.settle();
        QVERIFY(AuthService::currentUser());
        QCOMPARE(f.navigator()->currentPage(), static_cast<QWidget *>(hub));
    }

    void theHubRowsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("account") << "Account and classes" << "AccountScreen";
        QTest::newRow("preferences") << "Reading, appearance and sound" << "SettingsScreen";
        QTest::newRow("certificates") << "Certificates" << "CertificatesScreen";
        QTest::newRow("lock") << "App lock" << "AppLockSettingsScreen";
        QTest::newRow("help") << "Help & support" << "HelpSupportScreen";
        QTest::newRow("faq") << "Frequently asked questions" << "FaqScreen";
        QTest::newRow("privacy") << "Privacy policy" << "SimulationScreen";
        QTest::newRow("terms") << "Terms of service" << "SimulationScreen";
        QTest::newRow("exam mode") << "Exam mode setup" << "ExamSetupScreen";
    }
    void theHubRowsOpenTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        Fixture f;
        auto *hub = new ProfileSettingsScreen(kAma);
        f.navigator()->push(hub);
        f.host.settle();
        QVERIFY(labelTexts(hub).contains(kAma));
        QVERIFY2(clickButton(hub, row), qPrintable(row));
        f.host.settle();
        QCOMPARE(QString(f.navigator()->currentPage()->metaObject()->className()), page);
        // Base route, hub and opened page: each row pushes exactly one page.
        QCOMPARE(f.navigator()->routes().size(), 3);
    }

    void aboutShowsTheInstalledVersion()
    {
        Fixture f;
        auto *hub = new ProfileSettingsScreen(kAma);
        f.navigator()->push(hub);
        f.host.settle();
        auto *about = qobject_cast<SettingsTile *>(visibleButton(hub, "About Korvani Learn"));
        // The subtitle shows the version without the +4 build part.
        QCOMPARE(about->subtitle(), QString("Version 1.0.3"));
        QVERIFY(clickButton(hub, "About Korvani Learn"));
        f.host.settle();
        QVERIFY(f.dialog());
        QCOMPARE(f.dialog()->titleLabel()->text(), QString("Korvani Learn"));
        QVERIFY(f.dialog()->textLabel()->text().contains("1.0.3"));
        QVERIFY(f.dialog()->textLabel()->text().contains("Learn · Apply · Build"));
    }

    void replayingTheTourLeavesOnlyTheHomeShell()
    {
        Fixture f;
        auto *hub = new ProfileSettingsScreen(kAma);
        f.navigator()->push(hub);
        f.host.settle();
        QVERIFY(TourService::hasSeenWelcomeTour());
        QVERIFY(clickButton(hub, "Replay welcome tour"));
        f.host.settle();
        // Replaying clears the navigator down to one route, a HomeShellScreen, and clears the seen
        // flag that the fixture set.
        QTRY_COMPARE(f.navigator()->routes().size(), 1);
        QVERIFY(f.host.current<HomeShellScreen>());
        QVERIFY(!TourService::hasSeenWelcomeTour());
    }

    void manualCheckWithoutABackendFailsWithoutTraffic()
    {
        Fixture f;
        f.backend.unconfigure();
        auto *page = new QWidget;
        f.navigator()->push(page);
        f.host.settle();
        // Starts the asynchronous check without blocking; the outcome is read from the snack bar.
        runWithoutWaiting(checkForUpdatesManually(page));
        QTRY_COMPARE(f.snack(), QString("Couldn't check for updates. Connect to the internet and try again."));
        // An empty request list proves that nothing was sent.
        QVERIFY(f.backend.backend.requests().isEmpty());
    }

    void manualCheckSaysUpToDateAndClearsTheBadge()
    {
        Fixture f;
        // A preset known update makes the badge show before the check; the reply then reports
        // 1.0.3, the installed version, and the badge must hide.
        AppUpdateService::available().setValue(AvailableUpdate{"1.1.0", "1.0.3", {}, {}});
        auto *page = new QWidget;
        auto *button = new StudentProfileButton(kAma, {}, page);
        f.navigator()->push(page);
        f.host.settle();
        QVERIFY(button->badge()->isBadgeShown());
        f.backend.backend.on("GET", kPath, FakeBackend::json(200, reply("1.0.3")));
        runWithoutWaiting(checkForUpdatesManually(page));
        // The checking message is shown before any reply arrives, so a plain compare works right
        // after the start.
        QCOMPARE(f.snack(), QString("Checking for updates…"));
        QTRY_COMPARE(f.snack(), QString("Korvani Learn is up to date (version 1.0.3)."));
        QVERIFY(!button->badge()->isBadgeShown());
    }

    void manualCheckAlwaysShowsTheDialogForAnUpdate()
    {
        Fixture f;
        auto *page = new QWidget;
        f.navigator()->push(page);
        f.host.settle();
        f.backend.backend.on("GET", kPath, FakeBackend::json(200, reply("1.1.0")));
        // 1.1.0 is recorded as already prompted, yet the manual check must still show the dialog.
        AppUpdateService::markPrompted("1.1.0");   // a manual check asks anyway
        runWithoutWaiting(checkForUpdatesManually(page));
        QTRY_VERIFY(f.dialog());
        QCOMPARE(f.dialog()->titleLabel()->text(), QString("Korvani Learn 1.1.0 is ready"));
        const QStringList texts = labelTexts(f.dialog());
        QVERIFY(texts.contains("You have version 1.0.3. Updating takes about a minute, and your progress is kept."));
        QVERIFY(texts.contains("What's new"));
        QVERIFY(texts.contains("Faster quizzes."));
        // A blank download address: no instructions and no download button.
        QVERIFY(!texts.contains("How to update"));
        QVERIFY(!visibleButton(f.dialog(), "Download update"));
        // The prompt time is stored as the fake clock's current milliseconds.
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kUpdatePromptAt)).toInt(), Clock::nowMs());
        QVERIFY(clickButton(f.dialog(), "Later"));
        f.host.settle();
        QVERIFY(!f.dialog());
        // Later opens no address.
        QVERIFY(f.opened.isEmpty());
    }

    // Shown anyway, the dialog would come back at every check instead of once in three days.
    void aPromptThatCannotBeRecordedIsNotShown_data()
    {
        // Chooses the path that starts the check: the manual check, or the hub's checkForUpdate.
        QTest::addColumn<bool>("fromTheHub");
        QTest::newRow("manual check") << false;
        QTest::newRow("the hub's check") << true;
    }
    void aPromptThatCannotBeRecordedIsNotShown()
    {
        QFETCH(bool, fromTheHub);
        Fixture f;
        SubjectSelectionScreen *hub = fromTheHub ? f.openHub() : nullptr;
        // With no hub, a plain page is pushed in its place, so both paths check from a page on
        // top.
        auto *page = hub ? static_cast<QWidget *>(hub) : new QWidget;
        if (!hub) f.navigator()->push(page);
        f.host.settle();
        f.backend.backend.on("GET", kPath, FakeBackend::json(200, reply("1.1.0")));
        // Store writes fail while this object is in scope, so the prompt cannot be recorded and a
        // snack explains why instead.
        FailingWrites failing;
        runWithoutWaiting(hub ? hub->checkForUpdate() : checkForUpdatesManually(page));
        QTRY_COMPARE(f.snack(), QString("Version 1.1.0 is available, but this device could not save that you were told. Try again later."));
        f.host.settle();
        QVERIFY(!f.dialog());
        // Nothing was recorded, so 1.1.0 still counts as due for a prompt.
        QVERIFY(AppUpdateService::shouldPrompt("1.1.0"));
    }

    void downloadOpensTheHttpsAddressInTheBrowser()
    {
        Fixture f;
        auto *page = new QWidget;
        f.navigator()->push(page);
        f.host.settle();
        const AvailableUpdate update{"1.1.0", "1.0.3", QString("https://downloads.example.com/Korvani-Learn-Setup.exe"), {}};
        runWithoutWaiting(showAppUpdateDialog(page, update));
        f.host.settle();
        QVERIFY(labelTexts(f.dialog()).contains("How to update"));
        QVERIFY(clickButton(f.dialog(), "Download update"));
        QTRY_COMPARE(f.opened, QList<QUrl>({QUrl("https://downloads.example.com/Korvani-Learn-Setup.exe")}));
        // An http address opens nothing: opened keeps only the earlier https entry.
        runWithoutWaiting(downloadAppUpdate(AvailableUpdate{"1.1.0", "1.0.3", QString("http://downloads.example.com/x.exe"), {}}));
        QCOMPARE(f.opened.size(), 1);
    }

    void theMenuRowTellsOfAKnownUpdate()
    {
        Fixture f;
        auto *page = new QWidget;
        auto *button = new StudentProfileButton(kAma, {}, page);
        f.navigator()->push(page);
        f.host.settle();
        QTest::mouseClick(button, Qt::LeftButton);
        f.host.settle();
        auto *row = qobject_cast<SettingsTile *>(visibleButton(f.sheet(), "Check for updates"));
        QCOMPARE(row->subtitle(), QString());
        // Setting the value updates the already open row and the badge without reopening the menu.
        AppUpdateService::available().setValue(AvailableUpdate{"1.2.0", "1.0.3", {}, {}});
        QCOMPARE(row->subtitle(), QString("Version 1.2.0 is available"));
        QVERIFY(button->badge()->isBadgeShown());
    }

    void theHubShowsOneBannerAndPromptsOncePerThreeDays()
    {
        Fixture f;
        // A quoted download address, so both the banner's Download button and the dialog have
        // somewhere to send the user.
        f.backend.backend.on("GET", kPath, FakeBackend::json(200, reply("1.1.0", "\"https://downloads.example.com/setup.exe\"")));
        SubjectSelectionScreen *hub = f.openHub();
        // 1800 × 1000 ms is a check every 30 minutes.
        QCOMPARE(hub->updateTimer()->interval(), 1800 * 1000);
        QVERIFY(hub->updateTimer()->isActive());
        QTRY_VERIFY(hub->updateBanner());
        QVERIFY(labelTexts(hub->updateBanner()).contains("Version 1.1.0 is available"));
        // Above the page: the page and its pinned title bar move down under it, nothing is covered.
        QWidget *titleBar = hub->findChild<QWidget *>("hubTitleBar");
        // QRect::bottom() is top + height − 1, so bottom() + 1 places the scroll area directly
        // under the banner with no overlap.
        QTRY_COMPARE(hub->scrollArea()->y(), hub->updateBanner()->geometry().bottom() + 1);
        QTRY_COMPARE(titleBar->y(), hub->scrollArea()->y());
        QTRY_VERIFY(f.dialog());
        QVERIFY(clickButton(f.dialog(), "Later"));
        f.host.settle();
        // The next tick: still one banner, and no second dialog within three days.
        runWithoutWaiting(hub->checkForUpdate());
        // Waits for the second GET; the first came from opening the hub.
        QTRY_COMPARE(f.backend.backend.requests("GET", kPath).size(), 2);
        f.host.settle();
        // Counting children by object name shows that the second check reused the banner instead
        // of adding another.
        QCOMPARE(hub->findChildren<QWidget *>("updateBanner").size(), 1);
        QVERIFY(!f.dialog());
        QVERIFY(clickButton(hub->updateBanner(), "Download"));
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(hub->updateBanner());   // the banner stays up
        QTest::mouseClick(hub->updateBanner()->findChild<QAbstractButton *>("hideUpdateBanner"), Qt::LeftButton);
        // Accepts either a removed banner or a hidden one.
        QVERIFY(!hub->updateBanner() || !hub->updateBanner()->isVisible());
        QTRY_COMPARE(titleBar->y(), 0);
        // Hidden until the app restarts, even on a new hub; three days on the dialog may come again.
        f.clock.advance(259200LL * 1000);
        // The day has changed, so today's claim is needed again, or the lucky dip sheet would
        // appear.
        Store::put(LuckyDipService::claimedKey(kAma, Clock::today()), true);
        f.navigator()->pop();
        f.host.settle();
        SubjectSelectionScreen *again = f.openHub();
        QTRY_VERIFY(f.dialog());
        // The banner stays hidden on the new hub, because only the destructor's reset clears its
        // hidden state.
        QVERIFY(!again->updateBanner());
    }

    void noDialogOverAPageInFrontOfTheHub()
    {
        Fixture f;
        f.backend.backend.on("GET", kPath, FakeBackend::json(200, reply("1.1.0")));
        SubjectSelectionScreen *hub = f.openHub();
        QTRY_VERIFY(f.dialog());
        QVERIFY(clickButton(f.dialog(), "Later"));
        f.host.settle();
        // Three days on the prompt would be due again, but a page now sits in front of the hub.
        f.clock.advance(259200LL * 1000);
        f.navigator()->push(new QWidget);
        f.host.settle();
        runWithoutWaiting(hub->checkForUpdate());
        QTRY_COMPARE(f.backend.backend.requests("GET", kPath).size(), 2);
        f.host.settle();
        QVERIFY(!f.dialog());
        // The dialog was not shown, so 1.1.0 stays unmarked and still due.
        QVERIFY(AppUpdateService::shouldPrompt("1.1.0"));   // not marked: it was not shown
    }
};

QTEST_MAIN(TestProfileAndUpdates)
#include "tst_profile_and_updates.moc"
