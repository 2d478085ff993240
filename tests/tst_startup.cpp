/*
 * Tests the application's start as a whole. Each test builds a temporary store, runs
 * startApplication to completion through start(), then checks the window, the navigator's routes,
 * the theme and any dialogs the start raises. init resets theme preferences, system UI, the hosted
 * sign-in client and the platform text scale, and puts in a fresh FakeSecureStorage, so no test
 * sees another's global state. Several tests damage the store's files on disk, or reroute its disk
 * calls through a DiskForTesting hook, before a second start, to check which file was moved aside
 * and what the dialog says. Others check that a store that cannot open yields an error string and
 * no window.
 */
#include "helpers/student_identity.h"
#include "main.h"
#include "theme/current_look.h"
#include "platform/hosted_auth_client.h"
#include "screens/role_choice_screen.h"
#include "screens/role_gate.h"
#include "screens/splash_screen.h"
#include "services/root_reset.h"
#include "services/auth_service.h"
#include "services/device_eviction.h"
#include "store/store_files.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/system_ui.h"

#include <QTest>
#include <QLabel>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
// A credential store whose every read fails outright.
class FailingSecureStorage : public FakeSecureStorage {
public:
    // The co_return after the throw is never reached; it is there so the function is a coroutine,
    // so each call raises inside the awaited task and counts once in failedReads.
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++failedReads;
        throw std::runtime_error("no credential store");
        co_return std::nullopt;
    }
    int failedReads = 0;
};

// Blocks on the coroutine with QCoro::waitFor, so each test gets the window or the error
// synchronously.
Startup start()
{
    return QCoro::waitFor(startApplication());
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeSecureStorage> m_credentials;

private slots:
    // Runs before every test slot, because themes, system UI, text scale and the sign-in client
    // are process-wide and would otherwise carry over from the test before.
    void init()
    {
        resetThemePreferencesForTesting();
        SystemUi::resetForTesting();
        TextScale::setPlatformScaleForTesting(1.0);
        HostedAuthClient::resetForTesting();
        m_credentials = std::make_unique<FakeSecureStorage>();
    }
    // Drops the forced platform scale of 1.0 and the credentials fake, then resets the sign-in
    // client again so nothing the test did reaches the next one.
    void cleanup()
    {
        TextScale::setPlatformScaleForTesting(std::nullopt);
        m_credentials.reset();
        HostedAuthClient::resetForTesting();
    }

    // The baseline that later tests measure against: light theme, a 14 pixel font at scale 1.0,
    // one route, and an empty store.
    void aFreshStoreShowsTheFirstPageInLightAtScaleOne()
    {
        TempStore store;
        Startup startup = start();
        QVERIFY(startup.window);
        KorvaniApp &app = *startup.window;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        QCOMPARE(app.windowTitle(), QStringLiteral("Korvani Learn"));
        QCOMPARE(Navigator::root(), app.navigator());
        QCOMPARE(app.navigator()->routes().size(), 1);
        QWidget *first = app.navigator()->currentPage();
        QVERIFY(first && first->isVisible());
        QVERIFY(app.navigator()->isCurrent(first));
        // The only page fills the navigator's whole rectangle.
        QCOMPARE(first->geometry(), app.navigator()->rect());

        QCOMPARE(themeModeNotifier().value(), ThemeMode::Light);
        QVERIFY(!viewIsDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::light().pageBackground());
        QCOMPARE(TextScale::effective(), 1.0);
        QCOMPARE(QApplication::font().pixelSize(), 14);
        QCOMPARE(SystemUi::mode(), SystemUi::Mode::EdgeToEdge);
        QVERIFY(!SystemUi::overlayStyle().navigationBarIconsLight);
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QVERIFY(Store::keys().isEmpty());   // starting writes nothing
    }

    void storedPreferencesApplyAtStartAndChangesFollow()
    {
        MotionSetting motion(false);
        TempStore store;
        // Both preferences are written before the start, so they must be read while starting, not
        // applied afterwards.
        Store::put(QString::fromLatin1(StoreKeys::kThemeMode), Value("dark"));
        Store::put(QString::fromLatin1(StoreKeys::kFontScale), Value(2));
        Startup startup = start();
        QVERIFY(startup.window);
        startup.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(startup.window.get()));
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::dark().pageBackground());
        QVERIFY(SystemUi::overlayStyle().navigationBarIconsLight);
        // A stored scale of 2 doubles the 14 pixel base font: 14 × 2 = 28.
        QCOMPARE(QApplication::font().pixelSize(), 28);

        // The theme changes in place: the navigator and its pages stay as they were.
        QWidget *first = startup.window->navigator()->currentPage();
        // Flips the stored dark mode back to light.
        toggleThemeMode();
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::light().pageBackground());
        QCOMPARE(startup.window->navigator()->currentPage(), first);
        QVERIFY(!SystemUi::overlayStyle().navigationBarIconsLight);
        setFontScale(5.0);
        // 14 × 3.0 = 42: the applied scale stops at 3.0 even though 5.0 was asked for.
        QCOMPARE(QApplication::font().pixelSize(), 42);   // clamped to 3.0
        // The store keeps the value as requested, 5.0; only the applied font is limited.
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kFontScale)), Value(5.0));
    }

    // Every credential read throws, yet the start must still produce a window with its single
    // first page and no signed-in user.
    void aFailingSignInClientStillShowsTheRootView()
    {
        TempStore store;
        auto failing = std::make_unique<FailingSecureStorage>();
        FailingSecureStorage *credentials = failing.get();
        // Assigning destroys the previous fake after the new one exists; the next check expects
        // SecureStorage::instance() to return the new one.
        m_credentials = std::move(failing);   // the old fake goes; this one stays in place
        QCOMPARE(&SecureStorage::instance(), credentials);
        Startup startup = start();
        QCOMPARE(credentials->failedReads, 1);   // the start really met the failing client
        QVERIFY(startup.window);
        QCOMPARE(startup.window->navigator()->routes().size(), 1);
        QVERIFY(!AuthService::currentUser());
    }

    // A page and a bottom sheet sit over the first page when the device sign-out arrives, so the
    // test shows that all of them are cleared.
    void aDeviceSignOutShowsItsDialogThenLeavesOneFirstPage()
    {
        MotionSetting motion(true);
        TempStore store;
        Startup startup = start();
        QVERIFY(startup.window);
        startup.window->show();
        Navigator *navigator = startup.window->navigator();
        QPointer<QWidget> firstPage = navigator->currentPage();
        navigator->push(new QWidget);
        navigator->showBottomSheet(new QWidget);

        // handle returns an awaitable that is still pending while its dialog is on screen; it is
        // only awaited after OK is clicked.
        auto eviction = DeviceEviction::handle(QStringLiteral("Signed in on another computer."));
        QTRY_COMPARE(navigator->currentRoute()->kind(), Route::Kind::Dialog);
        auto *dialog = qobject_cast<DialogContent *>(navigator->currentRoute()->widget());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Signed out"));
        QCOMPARE(dialog->textLabel()->text(), QStringLiteral("Signed in on another computer."));
        auto buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("OK"));
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        // The eviction ends only after the dialog's single button is pressed.
        QCoro::waitFor(eviction);

        QCOMPARE(navigator->routes().size(), 1);
        QVERIFY(qobject_cast<RoleGate *>(navigator->currentPage()));
        // The QPointer turns null once the old first page is destroyed; QTRY waits for that to
        // happen as the event loop runs.
        QTRY_VERIFY(firstPage.isNull());   // a fresh first page, deciding afresh
    }

    // On a fresh store the gate shows the role choice, and RootReset::toWelcome replaces the whole
    // stack with one splash page.
    void theFirstPageIsTheRoleGateAndSigningOutLeavesTheWelcomePage()
    {
        MotionSetting motion(true);
        TempStore store;
        Startup startup = start();
        Navigator *navigator = startup.window->navigator();
        auto *gate = qobject_cast<RoleGate *>(navigator->currentPage());
        QVERIFY(gate);
        QVERIFY(qobject_cast<RoleChoiceScreen *>(gate->page()));   // a fresh store: nobody has chosen yet

        navigator->push(new QWidget);
        RootReset::toWelcome();
        // One pass of the event loop runs before the checks, so the reset may finish from queued
        // work.
        QCoreApplication::processEvents();
        QCOMPARE(navigator->routes().size(), 1);
        QVERIFY(qobject_cast<SplashScreen *>(navigator->currentPage()));
    }

    // What the open moved out of its way is told once, with where it went: the unreadable end of the file,
    // the file that had taken the progress file's name when the copy kept of it comes back, a copy that
    // cannot be used.
    void whatTheOpenMovedAsideIsToldOnceWithWhereItWent_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("movedTo");   // the name pattern of where the file went
        QTest::addColumn<int>("keys");
        // Expected keys per row: 6 when nothing was touched; 3 when a byte inside the fourth
        // record is broken; 1 when a kept copy holding only the first record is put back; 6 when
        // the kept copy is cut short and set aside instead.
        QTest::newRow("nothing") << "" << "" << "" << 6;
        QTest::newRow("damaged in the middle") << "damaged" << "Some progress could not be read" << "*.kvdamaged" << 3;
        QTest::newRow("a kept copy") << "kept" << "Your progress was put back" << "lesson_progress-replaced-*" << 1;
        QTest::newRow("a half-made kept copy") << "half" << "A copy of your progress could not be used" << "lesson_progress-set-aside-*" << 6;
    }
    void whatTheOpenMovedAsideIsToldOnceWithWhereItWent()
    {
        QFETCH(QString, found);
        QFETCH(QString, title);
        QFETCH(QString, movedTo);
        QFETCH(int, keys);
        MotionSetting motion(false);
        TempStore store;
        QList<qint64> ends;
        // ends[i] is the file offset just after key i's record, so ends[2] is where the third
        // record ends.
        for (int i = 0; i < 6; ++i) {
            QVERIFY(Store::put(QStringLiteral("key%1").arg(i), Value(i)).ok);
            ends.append(store.engine()->writeOffset());
        }
        const QString path = store.engine()->storeFilePath();
        const QString kept = store.engine()->keptCopyPath();
        // Closes the store so its file can be edited on disk and reopened by the start.
        Store::resetForTesting();
        if (found == QLatin1String("damaged")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Six bytes past the end of the third record lands inside the fourth record, so only
            // key0 to key2 can be read back.
            file.seek(ends[2] + 6);
            file.write("\xff");
        } else if (found == QLatin1String("kept")) {
            writeBytes(kept, fileBytes(path).left(int(ends[0])));   // a whole store of one value
        } else if (found == QLatin1String("half")) {
            // Three bytes short of the end of the third record, so the copy ends in the middle of
            // a record.
            writeBytes(kept, fileBytes(path).left(int(ends[2]) - 3));
        }
        // Points the store back at the temporary directory before the start reopens it.
        Store::setHomeDirectory(store.directory());

        Startup startup = start();
        QVERIFY(startup.window);
        startup.window->show();
        Navigator *navigator = startup.window->navigator();
        // Gives a dialog time to appear. In the untouched case this shows that none did.
        QTest::qWait(50);
        QCOMPARE(Store::keys().size(), keys);
        if (found.isEmpty()) {
            QCOMPARE(navigator->currentRoute()->kind(), Route::Kind::Page);
            QCOMPARE(QDir(store.directory()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);   // the store and its lock
            return;
        }
        const QStringList moved = QDir(store.directory()).entryList({movedTo}, QDir::Files);
        QCOMPARE(moved.size(), 1);
        QTRY_COMPARE(navigator->currentRoute()->kind(), Route::Kind::Dialog);
        auto *dialog = qobject_cast<DialogContent *>(navigator->currentRoute()->widget());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), title);
        // The dialog's text must end with the full native path of the one moved file.
        QVERIFY(dialog->textLabel()->text().endsWith(QDir::toNativeSeparators(QDir(store.directory()).filePath(moved.first()))));
        // Plain text, so a file name is shown exactly as it is on disk.
        QCOMPARE(dialog->textLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        QTRY_COMPARE(navigator->currentRoute()->kind(), Route::Kind::Page);
        // After the dialog closes, a further wait with the page still on top shows the notice is
        // not repeated.
        QTest::qWait(50);
        QCOMPARE(navigator->currentRoute()->kind(), Route::Kind::Page);   // told once
    }

    // A file the store moves out of its way while it runs is named at the next start as the others are:
    // one that another program put at the kept copy's name, found when the store has to keep what it holds
    // because another file took its name (the next start puts the progress back and names both); or one
    // that took the store's name just before a compaction's swap, which could not put it back.
    void whatTheStoreMovedAsideWhileRunningIsToldAtTheNextStart_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("set aside from the kept copy's name")
            << "set-aside" << QStringList{QStringLiteral("Your progress was put back"), QStringLiteral("A copy of your progress could not be used")};
        QTest::newRow("replaced by a compaction") << "replaced" << QStringList{QStringLiteral("Another file was moved out of the way")};
    }
    void whatTheStoreMovedAsideWhileRunningIsToldAtTheNextStart()
    {
        QFETCH(QString, moved);
        QFETCH(QStringList, titles);
        MotionSetting motion(false);
        TempStore store;
        // Six keys, the count the next start must find again.
        for (int i = 0; i < 6; ++i) QVERIFY(Store::put(QStringLiteral("key%1").arg(i), Value(i)).ok);
        const QString path = store.engine()->storeFilePath();
        const QString other = QDir(store.directory()).filePath(QStringLiteral("other.bin"));
        // A 64 byte file of 'x' that takes the store's name in both rows.
        writeBytes(other, QByteArray(64, 'x'));
        if (moved == QLatin1String("set-aside")) {
            // An unusable file sits at the kept copy's name before the store file is replaced by
            // other.bin.
            writeBytes(store.engine()->keptCopyPath(), QByteArray("not a copy"));
            QVERIFY(QFile::remove(path) && QFile::rename(other, path));
            // With its file swapped out from under it, the store's sync must fail.
            QVERIFY(!Store::box()->sync().ok);
        } else {
            // The other file takes the name just before the swap, and the swap back fails.
            class SwapBackFails : public store::files::DiskForTesting {
            public:
                QString planted, storePath;
                int swaps = 0;
                // Writes go straight to pwrite, bypassing any other disk behaviour of the base
                // class.
                qint64 write(int fd, qint64 offset, const char *data, qint64 size) override
                {
                    return qint64(::pwrite(fd, data, size_t(size), off_t(offset)));
                }
                qint64 freeRoom(const QString &) override { return -1; }
                int refuseNewFile(const QString &) override { return 0; }
                void renaming(const QString &, const QString &to) override
                {
                    // On the first rename onto the store's path, moves the planted file into that
                    // name first; std::exchange empties planted, so this happens once.
                    if (to == storePath && !planted.isEmpty())
                        std::rename(QFile::encodeName(std::exchange(planted, QString())).constData(), QFile::encodeName(storePath).constData());
                }
                // Counts only renames onto the store's path: the first succeeds and the second
                // fails with EIO, so the swap lands and the swap back fails.
                int renameFails(const QString &, const QString &to) override { return to == storePath && ++swaps == 2 ? EIO : 0; }
            } disk;
            disk.planted = other;
            disk.storePath = path;
            store::files::setDiskForTesting(&disk);
            for (int i = 0; i < 6; ++i) QVERIFY(Store::put(QStringLiteral("key%1").arg(i), Value(i + 1)).ok);
            QVERIFY(!Store::compact().ok);
            // The hook is removed before the next put, so that write uses the real disk.
            store::files::setDiskForTesting(nullptr);
            // The store still accepts writes after the failed compaction.
            QVERIFY(Store::put(QStringLiteral("key0"), Value(7)).ok);
        }
        // Exactly one file named lesson_progress-<moved>-* must exist before the restart.
        const QStringList aside = QDir(store.directory()).entryList({QStringLiteral("lesson_progress-%1-*").arg(moved)}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        Store::resetForTesting();
        Store::setHomeDirectory(store.directory());

        Startup startup = start();
        QVERIFY(startup.window);
        startup.window->show();
        QCOMPARE(Store::keys().size(), 6);
        Navigator *navigator = startup.window->navigator();
        QStringList shown;
        // Dialogs come one after another; each title is recorded and its button clicked, and only
        // the last is checked for the moved file's path.
        while (shown.size() < titles.size()) {
            QTRY_COMPARE(navigator->currentRoute()->kind(), Route::Kind::Dialog);
            auto *dialog = qobject_cast<DialogContent *>(navigator->currentRoute()->widget());
            QVERIFY(dialog);
            shown.append(dialog->titleLabel()->text());
            if (shown.size() == titles.size())
                QVERIFY(dialog->textLabel()->text().endsWith(QDir::toNativeSeparators(QDir(store.directory()).filePath(aside.first()))));
            QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
            // Waits until the clicked dialog is replaced before reading the next route.
            QTRY_VERIFY(navigator->currentRoute()->widget() != dialog);
        }
        QCOMPARE(shown, titles);
        QCOMPARE(navigator->currentRoute()->kind(), Route::Kind::Page);
    }

    // The box names the user's own folder as it is, even when the folder's name looks like markup.
    void aStoreThatCannotOpenIsReportedInsteadOfStarting()
    {
        QTemporaryDir dir;
        // A folder name can hold no "/", so no closing tag.
        const QString markup = QStringLiteral("<b>x<img src=x.png>");
        QVERIFY(QDir(dir.path()).mkdir(markup));
        // Creates a plain file where the home path expects a folder, so the store's directory
        // below it cannot be created.
        QFile blocker(dir.filePath(markup + QStringLiteral("/not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Store::resetForTesting();
        Store::setHomeDirectory(blocker.fileName() + QStringLiteral("/documents"));
        Startup startup = start();
        // Resets the store again right after the failed start so later tests do not inherit its
        // state.
        Store::resetForTesting();
        QVERIFY(!startup.window);
        QVERIFY(startup.error.contains(QStringLiteral("cannot open its data file")));
        QVERIFY(startup.error.contains(markup + QStringLiteral("/not-a-folder")));
        // A failed start leaves no root navigator.
        QCOMPARE(Navigator::root(), nullptr);

        // The box must show the error as plain text, word for word, with the critical icon.
        const std::unique_ptr<QMessageBox> box = startupErrorBox(startup.error);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), startup.error);
        QCOMPARE(box->icon(), QMessageBox::Critical);
    }

    // A disk with no room for the store's files: the box says the disk is full, not that the folder is
    // missing or the program already running.
    void aFullDiskIsNamedWhenTheStoreCannotOpen()
    {
        QTemporaryDir dir;
        Store::resetForTesting();
        Store::setHomeDirectory(dir.path());
        Startup startup;
        {
            // The disk limit and the refusal of new files hold only inside this block, ending
            // before the checks.
            SmallDisk disk(dir.path(), 0);
            disk.setNoNewFiles(true);
            startup = start();
        }
        Store::resetForTesting();
        QVERIFY(!startup.window);
        QVERIFY2(startup.error.contains(QStringLiteral("disk")) && startup.error.contains(QStringLiteral("is full")), qPrintable(startup.error));
        QVERIFY(startup.error.contains(QStringLiteral("Free some space")));
        QVERIFY(!startup.error.contains(QStringLiteral("already running")));
        // Accepts the folder in either native or Qt separators.
        QVERIFY(startup.error.contains(QDir::toNativeSeparators(dir.path())) || startup.error.contains(dir.path()));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
