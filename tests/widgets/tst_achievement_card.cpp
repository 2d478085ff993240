/*
 * Checks the achievement card and its share dialog: the name shown on the card, the date and
 * badge-key formats, the card rebuilt by the first-name switch, and its export at a fixed picture
 * size. It also covers sharing and downloading through ExportActions, with a recording share
 * service, a fixed clock and export folders set for each case. Every case that changes a global
 * test hook relies on cleanup to reset the share service, the picture export folders and the
 * clock, so no case sees another's settings.
 */
#include "platform/picture_export.h"
#include "platform/share_service.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/recording_share.h"
#include "support/temp_store.h"
#include "ui/clock.h"
#include "ui/snack_bar.h"
#include "widgets/achievement_card.h"
#include "widgets/export_actions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Positional details of the test achievement: subject, title, headline, description, icon name,
// ARGB colour and date.
AchievementDetails streak()
{
    return {"ICT", "Seven-day streak", "built a 7-day learning streak", "Kept showing up and learning for seven consecutive days.", "flame",
            0xFFFB923C, QDate(2026, 3, 5)};
}

} // namespace

class TestAchievementCard : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode points QStandardPaths at test locations, so written files stay out of the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        PictureExport::resetForTesting();
        Clock::resetForTesting();
    }

    // Off or a blank name shows the generic learner text; on shows only the first word after
    // trimming spaces and tabs.
    void onlyTheFirstNameAndOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off") << "Ama Mensah" << false << "A Korvani learner";
        QTest::newRow("on, spaces around and between") << "  Ama \t Mensah  " << true << "Ama";
        QTest::newRow("on, no name") << "   " << true << "A Korvani learner";
    }
    void onlyTheFirstNameAndOnlyWhenAskedFor()
    {
        QFETCH(QString, student);
        QFETCH(bool, show);
        QFETCH(QString, shown);
        QCOMPARE(AchievementCard::displayNameFor(student, show), shown);
    }

    void namesAndDates()
    {
        // The date is written as day, month and four-digit year, each separated by a dot.
        QCOMPARE(AchievementCard::dateLine(QDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
        // The key is the title lower-cased with spaces and hyphens turned into underscores, and
        // digits are kept, as in mastery_10.
        QCOMPARE(AchievementCard::badgeKey("Seven-day streak"), QStringLiteral("seven_day_streak"));
        QCOMPARE(AchievementCard::badgeKey("Mastery 10"), QStringLiteral("mastery_10"));
    }

    // The dialog opens with the switch off, so the card starts with the generic name until the
    // click turns the first name on.
    void theSwitchRebuildsTheCardAndTheExportKeepsItsSize()
    {
        TempStore store;
        PageHost host(QSize(600, 500));
        auto *dialog = new AchievementShareDialog("  Ama Mensah", streak());
        host.navigator()->showDialog(dialog);
        host.settle();
        QCOMPARE(dialog->card()->displayName(), QStringLiteral("A Korvani learner"));
        QVERIFY(!dialog->firstNameSwitch()->isChecked());
        dialog->firstNameSwitch()->click();
        QCOMPARE(dialog->card()->displayName(), QStringLiteral("Ama"));
        // Expected card lines in order: the product name, the title in capitals, the name, the
        // headline, the description, the subject and date, and the footer.
        QCOMPARE(dialog->card()->lines(), (QStringList{"Korvani Learn", "SEVEN-DAY STREAK", "Ama", "built a 7-day learning streak",
                                                       "Kept showing up and learning for seven consecutive days.", "ICT  •  05.03.2026",
                                                       "LEARN • APPLY • BUILD"}));
        QVERIFY(dialog->card()->height() < AchievementCard::kHeight);   // shown smaller in a small window
        // The export at kExportRatio is 1080 by 1920 whatever size the card is shown at.
        QCOMPARE(dialog->card()->render(AchievementCard::kExportRatio).size(), QSize(1080, 1920));
        QVERIFY(dialog->width() <= AchievementShareDialog::kMaxWidth);
    }

    void sharingTwiceWritesTwoFilesAndFailuresAreTold()
    {
        TempStore store;
        // A fixed clock makes the timestamp in the shared file's name known in advance.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        auto share = std::make_shared<RecordingShare>();
        share->released.complete();
        ShareService::setSystemShareForTesting(share);
        PageHost host;
        auto *dialog = new AchievementShareDialog("Ama", streak());
        host.navigator()->showDialog(dialog);
        host.settle();
        QCoro::waitFor(dialog->actions()->share());
        // Advancing the clock by 1500 ms gives the second share a later timestamp, so its file
        // name differs from the first.
        Clock::advanceForTesting(1500);
        QCoro::waitFor(dialog->actions()->share());
        QCOMPARE(share->calls.size(), 2);
        QCOMPARE(share->calls[0].text, QStringLiteral("🏆 built a 7-day learning streak in ICT on Korvani Learn!"));
        const QString first = QFileInfo(share->calls[0].files[0]).fileName();
        const QString second = QFileInfo(share->calls[1].files[0]).fileName();
        // A shared file's name is the badge key between a prefix and the clock's milliseconds
        // since the epoch.
        QCOMPARE(first, QStringLiteral("korvani_seven_day_streak_%1.png").arg(QDateTime(QDate(2026, 3, 5), QTime(9, 0)).toMSecsSinceEpoch()));
        QVERIFY(first != second);
        QVERIFY(QFile::exists(share->calls[0].files[0]) && QFile::exists(share->calls[1].files[0]));

        // With the share set to fail, the error goes to the snack bar and the share button is
        // enabled again for another try.
        share->fail = true;
        QCoro::waitFor(dialog->actions()->share());
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Could not prepare the achievement: no share facility"));
        QVERIFY(dialog->actions()->shareButton()->isEnabled());
    }

    // With an empty Downloads path the export falls back to Documents, and a download's name has
    // no timestamp, so it overwrites a file of that name.
    void downloadReplacesTheEarlierFileInDocumentsWithoutDownloads()
    {
        TempStore store;
        QTemporaryDir home;
        PictureExport::setFoldersForTesting(QString(), home.filePath("Documents"));
        QFile old(home.filePath("Documents/korvani_seven_day_streak.png"));
        QDir().mkpath(home.filePath("Documents"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        PageHost host;
        auto *dialog = new AchievementShareDialog("Ama", streak());
        host.navigator()->showDialog(dialog);
        host.settle();
        QCoro::waitFor(dialog->actions()->download());
        // The old three-byte file now reads as a full 1080 by 1920 picture, so it was replaced.
        QCOMPARE(QImage(old.fileName()).size(), QSize(1080, 1920));
    }
};

QTEST_MAIN(TestAchievementCard)
#include "tst_achievement_card.moc"
