/*
 * Drives the settings, study-reminder, help and FAQ pages through a hosted navigator, and checks
 * that each switch, choice and button updates the shared services and the Store and that the page
 * redraws to match. Each test builds its own Fixture. Its constructor installs a fake sound player
 * factory and pushes a blank first page. Its destructor deletes the fake players and resets the
 * sound, theme and URL-opener hooks, so state set in one test does not leak into the next. Pages
 * are opened with Fixture::open, and their rows are then found by their visible title through
 * tile.
 */
#include "helpers/student_identity.h"
#include "platform/external_url.h"
#include "screens/faq_screen.h"
#include "screens/help_support_screen.h"
#include "screens/notification_settings_screen.h"
#include "screens/settings_screen.h"
#include "services/narration_service.h"
#include "services/notification_service.h"
#include "services/sound_service.h"
#include "store/store.h"
#include "support/fake_sound_player.h"
#include "support/narration_fixture.h"
#include "support/page_host.h"
#include "support/widget_finders.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/snack_bar.h"
#include "widgets/settings_tiles.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Finds the visible button with this title and narrows it with qobject_cast, so the result is null
// when no visible button has the title or the button is not a SettingsTile. Callers that
// dereference it therefore rely on the row being shown.
SettingsTile *tile(const QWidget *page, const QString &title)
{
    return qobject_cast<SettingsTile *>(visibleButton(page, title));
}

// A page over a first one, on the shown root navigator, with the narration service on a fake engine.
struct Fixture {
    Fixture()
    {
        // Empties the list of fakes left by earlier tests, so player counts such as the one in
        // turningSoundOnPlaysTheCorrectSoundOnce start from zero.
        FakeSoundPlayer::made().clear();
        // From here on, every player the sound service creates is a FakeSoundPlayer and is
        // recorded in made().
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
        // A blank base page, so each page opened later has one below it to return to; the tests
        // that wait for a page to close after saving depend on this.
        host.navigator()->push(new QWidget);
        host.settle();
    }
    ~Fixture()
    {
        // Deletes each fake player recorded during the test, then restores the sound, theme and
        // URL-opener hooks for the next test.
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        SoundService::resetForTesting();
        resetThemePreferencesForTesting();
        ExternalUrl::setOpenerForTesting(nullptr);
    }
    // Pushes the page, waits for the navigator to settle and returns the same pointer, so a test
    // can write auto *page = f.open(new X).
    template <typename Page>
    Page *open(Page *page)
    {
        host.navigator()->push(page);
        host.settle();
        return page;
    }
    // Members are built in declaration order, so the narration fixture exists before the host and
    // its pages, and is destroyed after them.
    NarrationFixture narration;
    PageHost host;
};

} // namespace

class TestSettingsPages : public QObject {
    Q_OBJECT
private slots:
    // The three exact scales each select their own row; 1.2 matches no choice, so Default stays
    // selected.
    void textSizeRowFollowsTheStoredScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("selected");
        QTest::newRow("small") << 0.9 << "Small";
        QTest::newRow("large") << 1.15 << "Large";
        QTest::newRow("extra large") << 1.3 << "Extra large";
        QTest::newRow("no such choice") << 1.2 << "Default";
    }
    void textSizeRowFollowsTheStoredScale()
    {
        QFETCH(double, scale);
        QFETCH(QString, selected);
        Fixture f;
        Store::put(QString::fromLatin1(StoreKeys::kFontScale), scale);
        loadFontScale();
        auto *page = f.open(new SettingsScreen);
        // Exactly one row is on: the one whose label equals selected.
        for (const auto &[label, value] : SettingsScreen::textSizes()) QCOMPARE(tile(page, label)->value(), label == selected);
        // A scale that matches no choice is not rounded to one, so 1.2 is still 1.2 after loading.
        QCOMPARE(fontScaleNotifier().value(), scale);   // the app keeps the stored scale
    }

    void choosingATextSizeScalesTheAppAndStoresIt()
    {
        Fixture f;
        auto *page = f.open(new SettingsScreen);
        QVERIFY(tile(page, "Default")->value());
        QVERIFY(clickButton(page, "Extra large"));
        QCOMPARE(fontScaleNotifier().value(), 1.3);
        // The effective scale is the platform scale combined with the chosen 1.3 through
        // clampedProduct, not 1.3 alone.
        QCOMPARE(TextScale::effective(), TextScale::clampedProduct(TextScale::platformScale(), 1.3));
        // The scale is stored as a real number, not as text.
        QVERIFY(Store::get(QString::fromLatin1(StoreKeys::kFontScale)).isReal());
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kFontScale)).toReal(), 1.3);
        QVERIFY(tile(page, "Extra large")->value());
        QVERIFY(!tile(page, "Default")->value());
    }

    void darkModeSwitchFlipsAndStoresTheLook()
    {
        Fixture f;
        auto *page = f.open(new SettingsScreen);
        QVERIFY(!tile(page, "Dark mode")->value());
        QVERIFY(clickButton(page, "Dark mode"));
        QCOMPARE(themeModeNotifier().value(), ThemeMode::Dark);
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kThemeMode)).toText(), QString("dark"));
        // The tile is looked up again, with a null check, on each retry because the rebuilt page
        // has new tiles.
        QTRY_VERIFY(tile(page, "Dark mode") && tile(page, "Dark mode")->value());   // the page is drawn afresh in the new look
        QVERIFY(clickButton(page, "Dark mode"));
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kThemeMode)).toText(), QString("light"));
        QTRY_VERIFY(tile(page, "Dark mode") && !tile(page, "Dark mode")->value());
    }

    void turningSoundOnPlaysTheCorrectSoundOnce()
    {
        Fixture f;
        // Sound starts off, so turning it on is a real change that should play the sample.
        SoundService::setEnabled(false);
        auto *page = f.open(new SettingsScreen);
        QVERIFY(!tile(page, "Sound effects")->value());
        QVERIFY(clickButton(page, "Sound effects"));
        QVERIFY(SoundService::enabled());
        // Playback may happen after the click returns, so QTRY waits until the single fake player
        // exists.
        QTRY_COMPARE(FakeSoundPlayer::made().size(), 1);
        QCOMPARE(FakeSoundPlayer::made().first()->file().fileName(), QString("correct.wav"));
        QVERIFY(tile(page, "Sound effects")->value());
        QVERIFY(clickButton(page, "Sound effects"));
        QVERIFY(!SoundService::enabled());
        // Leaves 20 ms for any delayed playback to appear before checking that no second player
        // was made.
        QTest::qWait(20);
        QCOMPARE(FakeSoundPlayer::made().size(), 1);   // turning them off plays nothing
    }

    void theChosenVoiceSurvivesARestart()
    {
        Fixture f;
        auto *page = f.open(new SettingsScreen);
        // Dovrel is the voice that is selected on a fresh store.
        QVERIFY(tile(page, "Dovrel")->value());
        QVERIFY(clickButton(page, "Mireb"));
        QVERIFY(tile(page, "Mireb")->value());
        QVERIFY(!tile(page, "Dovrel")->value());
        // Popping and reopening the page shows that the new page reads the voice from the service
        // rather than from the old page.
        f.host.navigator()->pop();
        f.host.settle();
        auto *again = f.open(new SettingsScreen);
        QVERIFY(tile(again, "Mireb")->value());
        // Reopening the store and resetting the service makes loadPreferences read only what the
        // store holds, as it would after a restart.
        f.narration.store().reopen();
        NarrationService::resetForTesting();
        NarrationService::loadPreferences();
        QCOMPARE(NarrationService::voice(), NarratorVoice::Mireb);
    }

    void continueOffScreenFollowsTheSetting()
    {
        Fixture f;
        auto *page = f.open(new SettingsScreen);
        QVERIFY(!tile(page, "Continue narration off-screen")->value());
        QVERIFY(clickButton(page, "Continue narration off-screen"));
        QVERIFY(NarrationService::continueOffscreen());
        NarrationService::setContinueOffscreen(false);   // changed elsewhere: the switch follows
        // The switch follows the service at once, with no click and no settle in between.
        QVERIFY(!tile(page, "Continue narration off-screen")->value());
    }

    void studyRemindersRowOpensTheRemindersPage()
    {
        Fixture f;
        auto *page = f.open(new SettingsScreen);
        QVERIFY(clickButton(page, "Study reminders"));
        f.host.settle();
        // The reminders row pushes the notification settings page on top of the settings page.
        QVERIFY(f.host.current<NotificationSettingsScreen>());
    }

    void remindersStartAtTheDefaults()
    {
        Fixture f;
        auto *page = f.open(new NotificationSettingsScreen);
        QVERIFY(tile(page, "Daily reminders")->value());
        QCOMPARE(tile(page, "Daily reminders")->subtitle(), QString("On"));
        // On a fresh store, morning is off while afternoon and evening are on.
        QVERIFY(!tile(page, "Morning · 5:00 AM")->value());
        QVERIFY(tile(page, "Afternoon · 5:00 PM")->value());
        QVERIFY(tile(page, "Evening · 7:00 PM")->value());
        QVERIFY(tile(page, "Remind me on weekends")->value());
        QCOMPARE(tile(page, "Remind me on weekends")->subtitle(), QString("Saturday & Sunday too"));
    }

    void addingMorningStoresTheChosenOrderAndCloses()
    {
        Fixture f;
        auto *page = f.open(new NotificationSettingsScreen);
        // The QPointer becomes null once the page is deleted, which is how the test sees the page
        // close after saving.
        QPointer<NotificationSettingsScreen> guard(page);
        QVERIFY(clickButton(page, "Morning · 5:00 AM"));
        QVERIFY(clickButton(page, "Remind me on weekends"));
        QCOMPARE(tile(page, "Remind me on weekends")->subtitle(), QString("Weekdays only"));
        QVERIFY(!Store::contains(QString::fromLatin1(StoreKeys::kReminderSlotKeys)));   // nothing before Save
        QVERIFY(clickButton(page, "Save reminders"));
        QTRY_COMPARE(f.host.navigator()->snackBars()->currentText(), QString("Reminder settings saved."));
        QTRY_VERIFY(!guard);
        const Value keys = Store::get(QString::fromLatin1(StoreKeys::kReminderSlotKeys));
        QCOMPARE(keys.type(), Value::Type::TextList);
        // Slots are kept in the order they were turned on: afternoon and evening from the
        // defaults, then morning, which was added last.
        QCOMPARE(keys.toTextList(), QStringList({"afternoon", "evening", "morning"}));
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kRemindersEnabled)), Value(true));
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kRemindersWeekends)), Value(false));
    }

    void remindersOffGreyTheRowsAndAnEmptyChoiceStaysEmpty()
    {
        Fixture f;
        auto *page = f.open(new NotificationSettingsScreen);
        // Turns off both default slots so that no slot is chosen, then turns reminders off as a
        // whole.
        QVERIFY(clickButton(page, "Afternoon · 5:00 PM"));
        QVERIFY(clickButton(page, "Evening · 7:00 PM"));
        QVERIFY(clickButton(page, "Daily reminders"));
        QCOMPARE(tile(page, "Daily reminders")->subtitle(), QString("Off"));
        // With reminders off, the slot and weekend rows are disabled.
        QVERIFY(!tile(page, "Morning · 5:00 AM")->isEnabled());
        QVERIFY(!tile(page, "Remind me on weekends")->isEnabled());
        QVERIFY(tile(page, "Remind me on weekends")->value());   // kept as it was
        QVERIFY(clickButton(page, "Save reminders"));
        QTRY_VERIFY(!f.host.current<NotificationSettingsScreen>());
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kRemindersEnabled)), Value(false));
        // An empty choice is saved as empty; the service does not fall back to the default slots.
        QCOMPARE(NotificationService::enabledSlotKeys(), QStringList());
        f.host.settle();
        auto *again = f.open(new NotificationSettingsScreen);
        // A reopened page shows every slot off, confirming that the empty list was read back as it
        // was saved.
        for (const ReminderSlot &slot : NotificationService::reminderSlots()) QVERIFY(!tile(again, slot.label)->value());
    }

    void aFailedSaveLeavesThePageUsable()
    {
        Fixture f;
        auto *page = f.open(new NotificationSettingsScreen);
        // A write hook that returns -1 makes the store engine report a failed write, so Save
        // fails.
        f.narration.store().engine()->setWriteHookForTesting([](const char *, qint64) -> qint64 { return -1; });
        QVERIFY(clickButton(page, "Save reminders"));
        QTRY_COMPARE(f.host.navigator()->snackBars()->currentText(), QString("Couldn't save the reminder settings. Try again."));
        QCOMPARE(f.host.current<NotificationSettingsScreen>(), page);
        // After the failure the page is idle again: not saving, the button label restored and the
        // button enabled.
        QVERIFY(!page->isSaving());
        QCOMPARE(page->saveButton()->text(), QString("Save reminders"));
        QVERIFY(page->saveButton()->isEnabled());
        // Removes the failing hook before the fixture is torn down.
        f.narration.store().engine()->setWriteHookForTesting({});
    }

    void storedReminderValuesOfTheWrongKindReadAsDefaults()
    {
        Fixture f;
        Store::put(QString::fromLatin1(StoreKeys::kRemindersEnabled), Value(QStringLiteral("yes")));
        Store::put(QString::fromLatin1(StoreKeys::kReminderSlotKeys), Value(QStringLiteral("morning")));
        // Text stored where a bool is expected reads as the default, which is on.
        QVERIFY(NotificationService::enabled());
        // A single text stored where a list is expected reads as the default afternoon and
        // evening, not as morning.
        QCOMPARE(NotificationService::enabledSlotKeys(), QStringList({"afternoon", "evening"}));
        Store::put(QString::fromLatin1(StoreKeys::kReminderSlotKeys), Value(ValueList{Value("evening"), Value(7), Value("evening")}));
        // A list is read item by item: the number 7 becomes the text "7", and the repeated evening
        // appears only once.
        QCOMPARE(NotificationService::enabledSlotKeys(), QStringList({"evening", "7"}));
    }

    void emailSupportOpensTheMailLinkOrTellsTheAddress()
    {
        Fixture f;
        // The mail link is built from kSupportEmail with a subject query, and it is compared in
        // its fully encoded form.
        QCOMPARE(HelpSupportScreen::supportMailUrl().toString(QUrl::FullyEncoded),
                 QString("mailto:%1?subject=Korvani%20Learn%20%E2%80%94%20support%20request").arg(HelpSupportScreen::kSupportEmail));
        QList<QUrl> opened;
        bool opens = true;
        // The opener records each URL it is asked to open and reports success or failure according
        // to opens, which the test flips between the two taps.
        ExternalUrl::setOpenerForTesting([&](const QUrl &url) {
            opened.append(url);
            return opens;
        });
        auto *page = f.open(new HelpSupportScreen);
        QVERIFY(clickButton(page, "Email support"));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), HelpSupportScreen::supportMailUrl());
        // A successful open shows no snack bar.
        QVERIFY(!f.host.navigator()->snackBars()->isShowing());
        opens = false;
        QVERIFY(clickButton(page, "Email support"));
        QTRY_COMPARE(f.host.navigator()->snackBars()->currentText(),
                     QString("Could not open an email app. Email us at ") + HelpSupportScreen::kSupportEmail);
        // A failed open keeps the user on the help page and tells them the address instead.
        QCOMPARE(f.host.current<HelpSupportScreen>(), page);
    }

    void faqCardsFoldOutOneByOneAndStartFolded()
    {
        Fixture f;
        auto *help = f.open(new HelpSupportScreen);
        QVERIFY(clickButton(help, "Frequently asked questions"));
        f.host.settle();
        auto *faq = f.host.current<FaqScreen>();
        QVERIFY(faq);
        const QList<FaqEntry> &entries = FaqScreen::entries();
        // There are eight entries; the second answer quotes a button label inside quotation marks.
        QCOMPARE(entries.size(), 8);
        QVERIFY(entries[1].answer.contains("\"Host an exam\""));
        // Every answer starts hidden.
        for (const FaqEntry &entry : entries) QVERIFY(!labelTexts(faq).contains(entry.answer));
        QVERIFY(clickButton(faq, entries[0].question));
        QVERIFY(clickButton(faq, entries[2].question));
        QVERIFY(labelTexts(faq).contains(entries[0].answer));
        QVERIFY(labelTexts(faq).contains(entries[2].answer));
        QVERIFY(!labelTexts(faq).contains(entries[1].answer));
        // A second tap on the first question folds it again, while the third card stays open.
        QVERIFY(clickButton(faq, entries[0].question));
        QVERIFY(!labelTexts(faq).contains(entries[0].answer));
        f.host.navigator()->pop();
        f.host.settle();
        auto *again = f.open(new FaqScreen);
        // A fresh FAQ page starts with every card folded, so fold state is not carried over
        // between pages.
        for (const FaqEntry &entry : entries) QVERIFY(!labelTexts(again).contains(entry.answer));
    }
};

QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
