/*
 * Tests the app-lock settings page: the rules for a new PIN, tested directly, and the dialogs that
 * turn the lock on, change the PIN and turn it off. The `Fixture` pushes the screen over a blank
 * page in a `PageHost` on its own `TempStore`. `setPin` fills and saves the new-PIN dialog.
 * `enterCurrent` answers the current-PIN dialog, which the page shows before any change to a PIN
 * that is already set. A right current PIN leads to the new-PIN dialog (for a change) or turns the
 * lock off; a wrong one ends with a snack bar.
 */
#include "screens/app_lock_settings_screen.h"
#include "services/lock_service.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/dialog_content.h"
#include "ui/snack_bar.h"
#include "widgets/pin_field.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

struct Fixture {
    Fixture()
    {
        // A blank page underneath, so pushing the settings page gives it something to sit on.
        host.navigator()->push(new QWidget);
        host.settle();
        screen = new AppLockSettingsScreen;
        host.navigator()->push(screen);
        host.settle();
    }
    // Clears `LockService` state while the fixture's `TempStore` still exists, because members are
    // destroyed after the destructor body.
    ~Fixture() { LockService::resetForTesting(); }
    QWidget *dialog() const { return topPopupContent(*host.navigator(), Route::Kind::Dialog); }
    PinField *field(const char *name) const { return dialog()->findChild<PinField *>(name); }
    QString snack() const { return host.navigator()->snackBars()->currentText(); }
    QLabel *pinError() const { return dialog()->findChild<QLabel *>("pinError"); }
    // Opens the new-PIN dialog with the button, types both PINs and saves.
    void setPin(const QString &button, const QString &pin, const QString &confirmation)
    {
        // After a rejected save the dialog stays open, so the button is clicked only when no
        // dialog is showing. Both fields are cleared, so each call types fresh PINs.
        if (!dialog()) {
            QVERIFY(clickButton(screen, button));
            host.settle();
        }
        QVERIFY(dialog());
        field("newPin")->clear();
        field("confirmPin")->clear();
        QTest::keyClicks(field("newPin"), pin);
        QTest::keyClicks(field("confirmPin"), confirmation);
        QVERIFY(clickButton(dialog(), "Save"));
        host.settle();
    }
    // Answers the current-PIN dialog that the button opens.
    void enterCurrent(const QString &button, const QString &pin)
    {
        QVERIFY(clickButton(screen, button));
        host.settle();
        QVERIFY(dialog());
        QCOMPARE(dialog()->findChild<QLabel *>("dialogTitle")->text(), QString("Enter current PIN"));
        // The current-PIN dialog holds a single `PinField`, so the first one found is the field to
        // type into.
        auto *pinField = dialog()->findChild<PinField *>();
        QTRY_VERIFY(pinField->hasFocus());
        // Waits until this dialog is gone or a different one is on top, as happens when the
        // new-PIN dialog replaces it.
        QPointer<QWidget> current = dialog();
        QTest::keyClicks(pinField, pin);
        QTest::keyClick(pinField, Qt::Key_Return);
        // The PIN is checked on a worker; the dialog closes with the verdict.
        QTRY_VERIFY(!current || dialog() != current.data());
        host.settle();
    }
    TempStore store;
    PageHost host;
    AppLockSettingsScreen *screen = nullptr;
};

} // namespace

class TestAppLockSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    // An empty error means the PIN is accepted, so "0123" and "123456" pass. Length is checked
    // before the match, so "12" against "99" reports the length.
    void newPinRules_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        QTest::newRow("leading zero") << "0123" << "0123" << "";
        QTest::newRow("six digits") << "123456" << "123456" << "";
        QTest::newRow("too short") << "123" << "123" << "PIN must be at least 4 digits.";
        QTest::newRow("too short and different") << "12" << "99" << "PIN must be at least 4 digits.";
        QTest::newRow("different") << "1234" << "1243" << "The two PINs do not match.";
    }
    void newPinRules()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        // `value_or` turns "no error" into an empty string, so it compares equal to the accepting
        // rows.
        QCOMPARE(AppLockSettingsScreen::newPinError(pin, confirmation).value_or(QString()), error);
    }

    // A short PIN and then mismatched PINs keep the dialog open with the error shown and the lock
    // off. Matching PINs close it, turn the lock on without locking, and switch the buttons to
    // change and turn off.
    void turningOnKeepsTheDialogOpenUntilTheTwoPinsAgree()
    {
        Fixture f;
        QVERIFY(labelTexts(f.screen).contains("App lock is OFF"));
        QVERIFY(!visibleButton(f.screen, "Change PIN"));
        f.setPin("Turn on app lock", "123", "123");
        QVERIFY(f.dialog());
        QCOMPARE(f.pinError()->text(), QString("PIN must be at least 4 digits."));
        QVERIFY(!LockService::isEnabled());
        f.setPin("Turn on app lock", "0123", "0124");
        QCOMPARE(f.pinError()->text(), QString("The two PINs do not match."));
        f.setPin("Turn on app lock", "0123", "0123");
        QVERIFY(!f.dialog());
        QTRY_COMPARE(f.snack(), QString("App lock turned on"));
        QVERIFY(QCoro::waitFor(LockService::verify("0123")));
        QVERIFY(!LockService::locked().value());   // engages at the next start or return
        QTRY_VERIFY(labelTexts(f.screen).contains("App lock is ON"));
        QVERIFY(visibleButton(f.screen, "Change PIN"));
        QVERIFY(visibleButton(f.screen, "Turn off app lock"));
        QVERIFY(!visibleButton(f.screen, "Turn on app lock"));
    }

    // Cancelling either the turn-on dialog or the current-PIN dialog for turning off leaves the
    // state as it was and shows no snack bar.
    void cancellingChangesNothingAndSaysNothing()
    {
        Fixture f;
        QVERIFY(clickButton(f.screen, "Turn on app lock"));
        f.host.settle();
        QVERIFY(clickButton(f.dialog(), "Cancel"));
        f.host.settle();
        QVERIFY(!LockService::isEnabled());
        // The PIN is set behind the page's back, so the screen is rebuilt to read the lock as on.
        QVERIFY(QCoro::waitFor(LockService::setPin("4321")));
        f.screen->deleteLater();
        f.screen = new AppLockSettingsScreen;
        f.host.navigator()->push(f.screen);
        f.host.settle();
        QVERIFY(clickButton(f.screen, "Turn off app lock"));
        f.host.settle();
        QVERIFY(clickButton(f.dialog(), "Cancel"));
        f.host.settle();
        QVERIFY(!f.dialog());
        QVERIFY(LockService::isEnabled());
        QVERIFY(!f.host.navigator()->snackBars()->isShowing());
    }

    void aWrongCurrentPinStopsTheChange()
    {
        Fixture f;
        QVERIFY(QCoro::waitFor(LockService::setPin("4321")));
        f.screen->deleteLater();
        f.screen = new AppLockSettingsScreen;
        f.host.navigator()->push(f.screen);
        f.host.settle();
        // "1111" is not the PIN, so the change stops with a snack bar and "4321" still verifies.
        f.enterCurrent("Change PIN", "1111");
        QVERIFY(!f.dialog());
        QTRY_COMPARE(f.snack(), QString("Wrong PIN"));
        QVERIFY(QCoro::waitFor(LockService::verify("4321")));

        // Clearing the snack bars ensures the next comparison sees the new message and not the old
        // one.
        f.host.navigator()->snackBars()->clearAll();
        f.enterCurrent("Change PIN", "4321");
        QVERIFY(f.dialog());   // now the new-PIN dialog
        f.setPin("Change PIN", "567890", "567890");
        QTRY_COMPARE(f.snack(), QString("PIN changed"));
        QVERIFY(QCoro::waitFor(LockService::verify("567890")));
        QVERIFY(!QCoro::waitFor(LockService::verify("4321")));

        f.host.navigator()->snackBars()->clearAll();
        // Turning off also asks for the current PIN; here it is the one just changed to.
        f.enterCurrent("Turn off app lock", "567890");
        QTRY_COMPARE(f.snack(), QString("App lock turned off"));
        QVERIFY(!LockService::isEnabled());
        QTRY_VERIFY(labelTexts(f.screen).contains("App lock is OFF"));
    }
};

QTEST_MAIN(TestAppLockSettingsScreen)
#include "tst_app_lock_settings_screen.moc"
