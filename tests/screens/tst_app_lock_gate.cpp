/*
 * Tests the app lock. It checks how `LockService` stores and checks a PIN and the schedule of
 * waits after wrong PINs, and it checks how `AppLockGate` covers the real `KorvaniApp` root
 * window. The `App` fixture can set a PIN before it builds the window, so the app starts locked.
 * It shows the window and, when torn down, frees the window before it detaches the lifecycle and
 * resets `LockService`. Tests lock the app by minimising, hiding or driving `FakeLifecycle`
 * states, and unlock it by typing the PIN into the lock screen's field as a user would.
 */
#include "helpers/student_identity.h"
#include "korvani_app.h"
#include "screens/app_lock_gate.h"
#include "screens/lock_screen.h"
#include "services/lock_service.h"
#include "store/store.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "widgets/pin_field.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>

using State = AppLifecycle::State;

namespace {
// A leading zero, so the tests prove the PIN is handled as text and not as a number.
const QString kPin = QStringLiteral("0123");

// The real root view on a fresh store, shown, with the lifecycle following its window.
struct App {
    // Members are built before the constructor body runs, so the PIN lands in this fixture's own
    // `TempStore`. It is set before the window exists, so the window opens locked.
    explicit App(bool withPin)
    {
        if (withPin) QCoro::waitFor(LockService::setPin(kPin));
        window = std::make_unique<KorvaniApp>();
        window->resize(900, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->navigator()->finishTransitions();
    }
    // The window goes first, then the lifecycle stops watching it, then `LockService` state is
    // cleared so the next test starts unlocked.
    ~App()
    {
        window.reset();
        AppLifecycle::instance().watchWindow(nullptr);
        LockService::resetForTesting();
    }
    AppLockGate *gate() const { return window->lockGate(); }
    LockScreen *lock() const { return gate()->lockScreen(); }
    // Types a PIN on the lock screen the way a user does, presses Enter and waits for the check, worked
    // out on a worker: it is over once the field is cleared or the lock gone.
    void enter(const QString &pin) const
    {
        // A `QPointer`, because a correct PIN removes the lock screen. The wait ends when the
        // field is cleared (a wrong PIN) or when the screen is gone (a right one), and gives up
        // after 5 seconds.
        QPointer<LockScreen> screen = lock();
        QTest::keyClicks(screen->pinField(), pin);
        QTest::keyClick(screen->pinField(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([screen] { return !screen || screen->pinField()->text().isEmpty(); }, 5000));
    }
    // Passing through the minimised state is what engages the lock. `processEvents` lets the state
    // changes reach the gate before the caller checks.
    void minimiseAndRestore() const
    {
        window->setWindowState(Qt::WindowMinimized);
        window->setWindowState(Qt::WindowNoState);
        window->show();
        QApplication::processEvents();
    }

    MotionSetting still{true};
    TempStore store;
    std::unique_ptr<KorvaniApp> window;
};
} // namespace

class TestAppLockGate : public QObject {
    Q_OBJECT
private slots:
    // The stored value starts with `pbkdf2-sha256$` and contains the PIN neither in the value nor
    // anywhere in the store file. Setting the same PIN again stores a different value. `disable`
    // both unlocks and turns the lock off, after which `lockIfEnabled` does nothing.
    void thePinIsKeptOnlyAsASaltedSlowHash()
    {
        TempStore store;
        QVERIFY(!LockService::isEnabled());
        QVERIFY(!QCoro::waitFor(LockService::verify(kPin)));
        QVERIFY(QCoro::waitFor(LockService::setPin(kPin)));
        const QString stored = Store::get(QString::fromLatin1(StoreKeys::kAppLockPinHash)).toText();
        QVERIFY(stored.startsWith("pbkdf2-sha256$"));
        QVERIFY(!stored.contains(kPin));
        QVERIFY(LockService::isEnabled());
        QVERIFY(!LockService::locked().value());   // setting a PIN does not lock at once
        QVERIFY(QCoro::waitFor(LockService::verify("0123")));
        QVERIFY(!QCoro::waitFor(LockService::verify("123")));       // the leading zero counts
        QVERIFY(!QCoro::waitFor(LockService::verify("01230")));
        QVERIFY(QCoro::waitFor(LockService::setPin(kPin)));
        QVERIFY(Store::get(QString::fromLatin1(StoreKeys::kAppLockPinHash)).toText() != stored);   // fresh salt
        // Reads the raw store file, so the PIN is checked to be absent on disk and not only in the
        // decoded value.
        QFile file(store.engine()->storeFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("0123"));
        LockService::lockIfEnabled();
        QVERIFY(LockService::locked().value());
        QVERIFY(LockService::disable());
        QVERIFY(!LockService::locked().value());
        QVERIFY(!LockService::isEnabled());
        LockService::lockIfEnabled();
        QVERIFY(!LockService::locked().value());
    }

    // Wrong PINs 1 to 3 cost nothing; from the fourth on, the wait doubles: 4 gives 5000 ms, 5
    // gives 10000 ms, 6 gives 20000 ms and 7 gives 40000 ms. A long run such as 40 wrong PINs is
    // held at `kLongestWaitMs`.
    void wrongPinsInARowEarnLongerWaits_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("first") << 1 << qint64(0);
        QTest::newRow("third") << 3 << qint64(0);
        QTest::newRow("fourth") << 4 << qint64(5000);
        QTest::newRow("fifth") << 5 << qint64(10000);
        QTest::newRow("seventh") << 7 << qint64(40000);
        QTest::newRow("capped") << 40 << LockService::kLongestWaitMs;
    }
    void wrongPinsInARowEarnLongerWaits()
    {
        QFETCH(int, wrong);
        QFETCH(qint64, waitMs);
        QCOMPARE(LockService::waitAfter(wrong), waitMs);
    }

    // With no PIN, minimising and restoring shows no lock, and the navigator stays enabled.
    void withoutAPinNothingEverLocks()
    {
        App app(false);
        QVERIFY(!app.lock());
        app.minimiseAndRestore();
        QVERIFY(!app.lock());
        QVERIFY(app.window->navigator()->isEnabled());
    }

    // At start the lock fills the gate exactly and takes the keyboard focus. The right PIN removes
    // it and enables the navigator.
    void startsLockedWhenAPinIsSet()
    {
        App app(true);
        QVERIFY(app.lock());
        QVERIFY(app.lock()->isVisible());
        QCOMPARE(app.lock()->geometry(), app.gate()->rect());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(app.lock()->pinField()));
        app.enter(kPin);
        QVERIFY(!app.lock());
        QVERIFY(!LockService::locked().value());
        QVERIFY(app.window->navigator()->isEnabled());
    }

    // Hiding alone does not lock, because there is nothing to see; the lock appears once the
    // window is shown again.
    void minimisingOrHidingLocksLosingFocusDoesNot()
    {
        App app(true);
        app.enter(kPin);
        QVERIFY(!app.lock());

        app.minimiseAndRestore();
        QVERIFY(app.lock());
        app.enter(kPin);
        QVERIFY(!app.lock());

        app.window->hide();
        QVERIFY(!app.lock());   // nothing to see while hidden: it locks as the window comes back
        app.window->show();
        QApplication::processEvents();
        QVERIFY(app.lock());
        app.enter(kPin);

        // Inactive then Resumed, which is what losing focus looks like, leaves the app open.
        // Paused then Resumed locks it.
        FakeLifecycle lifecycle;
        lifecycle.moveTo(State::Inactive);
        lifecycle.moveTo(State::Resumed);
        QVERIFY(!app.lock());
        lifecycle.moveTo(State::Paused);
        QVERIFY(!app.lock());
        lifecycle.moveTo(State::Resumed);
        QVERIFY(app.lock());
    }

    // A dialog with a text field and a snack bar are open before the PIN is set, so the lock then
    // has to cover both.
    void theLockCoversDialogsAndSnackBarsAndTakesTheKeys()
    {
        App app(false);
        Navigator *navigator = app.window->navigator();
        auto *dialog = new DialogContent("Rename", QString());
        auto *field = new TextField("Name", dialog);
        dialog->body()->addWidget(field);
        QPushButton *ok = dialog->addAction("OK", DialogContent::ButtonKind::Filled, true);
        // `showDialog` is started without waiting for it, so the test carries on while the dialog
        // stays open.
        runWithoutWaiting(navigator->showDialog(dialog));
        navigator->snackBars()->show("Saved.");
        navigator->finishTransitions();
        field->setFocus();
        QVERIFY(QCoro::waitFor(LockService::setPin(kPin)));

        app.minimiseAndRestore();
        QVERIFY(app.lock());
        // Everything underneath is covered and out of reach: clicks land on the lock, keys go to its field.
        const QPoint onOk = ok->mapTo(app.window.get(), ok->rect().center());
        QWidget *hit = app.window->childAt(onOk);
        QVERIFY(hit == app.lock() || app.lock()->isAncestorOf(hit));
        QTest::mouseClick(app.window->windowHandle(), Qt::LeftButton, {}, onOk);
        QVERIFY(navigator->currentRoute()->isPopup());
        QVERIFY(!ok->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(app.lock()->pinField()));
        QTest::keyClicks(QApplication::focusWidget(), "12");
        QCOMPARE(field->text(), QString());
        QCOMPARE(app.lock()->pinField()->text(), QString("12"));
        // Tab stays on the lock; Escape pops nothing.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(app.lock()->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(navigator->currentRoute()->isPopup());
        QVERIFY(app.lock());

        // Clears the "12" typed earlier, so `enter` submits exactly the PIN.
        app.lock()->pinField()->clear();
        app.enter(kPin);
        QVERIFY(!app.lock());
        // After unlocking, OK is enabled again and the focus returns to the dialog's own field.
        QVERIFY(ok->isEnabled());
        QVERIFY(navigator->currentRoute()->isPopup());   // the dialog kept its state underneath
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    }

    void wrongPinsShowTheErrorClearTheFieldAndBackOff()
    {
        // Created before the app, so every wait runs on the fake clock and passes only through
        // `clock.advance`.
        FakeClock clock;
        App app(true);
        LockScreen *lock = app.lock();
        QVERIFY(lock->errorLabel()->isHidden());
        // Three wrong PINs each show the error, clear the field and leave it enabled.
        for (int i = 0; i < 3; ++i) {
            app.enter("9999");
            QVERIFY(lock->errorLabel()->isVisible());
            QCOMPARE(lock->errorLabel()->text(), QString("Wrong PIN. Try again."));
            QCOMPARE(lock->pinField()->text(), QString());
            QVERIFY(lock->pinField()->isEnabled());
        }
        QTest::keyClicks(lock->pinField(), "0");
        QVERIFY(lock->errorLabel()->isHidden());   // typing clears the error
        lock->pinField()->clear();
        // Three wrong PINs in a row cost nothing: the right one still unlocks at once.
        app.enter(kPin);
        QVERIFY(!app.lock());

        app.minimiseAndRestore();
        lock = app.lock();
        // A new run of wrong PINs: the fourth sets the 5-second wait, as in the data above.
        for (int i = 0; i < 4; ++i) app.enter("1111");
        // The fourth wrong PIN in a row earns a wait: the lock takes no PIN until it is over.
        QVERIFY(lock->waitLabel()->isVisible());
        QCOMPARE(lock->waitLabel()->text(), QString("Too many wrong PINs. Try again in 5 seconds."));
        QVERIFY(!lock->pinField()->isEnabled());
        QVERIFY(!lock->unlockButton()->isEnabled());
        // During the wait even the right PIN is refused and the lock stays.
        lock->pinField()->setText(kPin);
        lock->submit();
        QVERIFY(app.lock());
        clock.advance(5000);
        QTRY_VERIFY(lock->pinField()->isEnabled());
        QVERIFY(lock->waitLabel()->isHidden());
        app.enter("2222");
        // The fifth wrong PIN in a row sets 10000 ms.
        QCOMPARE(LockService::remainingWaitMs(), qint64(10000));   // longer each time
        // Hiding and showing the window does not start the count afresh.
        app.minimiseAndRestore();
        QVERIFY(!app.lock()->pinField()->isEnabled());
        clock.advance(10000);
        QTRY_VERIFY(app.lock()->pinField()->isEnabled());
        app.enter(kPin);
        QVERIFY(!app.lock());
        // A right PIN resets the count of wrong PINs in a row to 0.
        QCOMPARE(LockService::wrongInARow(), 0);
    }

    // The PIN is checked on a worker: a second press meanwhile is no second try.
    void aPressWhileThePinIsCheckedIsIgnored()
    {
        App app(true);
        LockScreen *lock = app.lock();
        QTest::keyClicks(lock->pinField(), "9999");
        lock->submit();
        // The second submit arrives while the first check is still running, and the count of wrong
        // PINs ends at 1.
        lock->submit();
        QTRY_VERIFY(lock->errorLabel()->isVisible());
        QTest::qWait(500);   // time for a second check, had one started
        QCOMPARE(LockService::wrongInARow(), 1);
    }

    // Typed letters are dropped and digits stop at six. An inserted text that contains letters is
    // refused whole, and an all-digit insert of seven is cut to six.
    void pinFieldsTakeSixDigitsAtMost()
    {
        PinField field("PIN");
        field.show();
        field.setFocus();
        QTest::keyClicks(&field, "12a3b4567");
        QCOMPARE(field.text(), QString("123456"));
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        field.clear();
        field.insert("12ab");   // a paste with letters is refused whole
        QCOMPARE(field.text(), QString());
        field.insert("1234567");
        QCOMPARE(field.text(), QString("123456"));
    }
};

QTEST_MAIN(TestAppLockGate)
#include "tst_app_lock_gate.moc"
