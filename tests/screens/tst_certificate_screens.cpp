/*
 * Exercises the certificate list screen and the single-certificate view against a temporary store,
 * a fixed clock and a test API base address. The anonymous helpers seed certificate records and
 * point balances under the student's store keys. Most tests push a screen onto a PageHost
 * navigator and settle it, then read its cards, style tiles, dialogs and snack bars. Export tests
 * point picture folders and the system share at test doubles. init pins the clock and base address
 * before each test and cleanup undoes every override, so the dates and verify lines expected below
 * depend on that order.
 */
#include "platform/picture_export.h"
#include "platform/share_service.h"
#include "screens/certificate_view_screen.h"
#include "screens/certificates_screen.h"
#include "services/api_config.h"
#include "services/certificate_service.h"
#include "services/game_progress_service.h"
#include "store/store.h"
#include "support/page_host.h"
#include "support/recording_share.h"
#include "support/popups.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/snack_bar.h"
#include "widgets/certificate_card.h"
#include "widgets/export_actions.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Student name used for every store key and repeated in the expected card lines.
const QString kAma = QStringLiteral("Ama Mensah");


// Reads the existing list before appending, so repeated calls build up several certificates rather
// than replacing the last one.
void storeCertificate(const QString &subject, const QString &earnedAt, const QString &id, const QString &kind)
{
    ValueList list = Store::get(CertificateService::certificatesKey(kAma)).toList();
    list.append(ValueMap{{"subject", subject}, {"earnedAt", earnedAt}, {"certificateId", id}, {"kind", kind}});
    Store::put(CertificateService::certificatesKey(kAma), list);
}

// Replaces the whole progress record with both totals equal, so a later call sets the balance
// rather than adding to it.
void setBalance(qint64 points)
{
    Store::put(GameProgressService::progressKey(kAma), ValueMap{{"pointsBalance", points}, {"totalEarned", points}});
}

// Looks up the style tile by its style id, then the button carrying exactly this text inside it.
QPushButton *tileButton(CertificatesScreen *screen, const QString &id, const QString &text)
{
    return buttonWithText<QPushButton>(screen->styleTile(id), text);
}

// Reduces a tile to one word: the text of its Equip or Unlock button when one exists, otherwise
// "Equipped" when a label says so, otherwise an empty string.
QString tileTrailing(CertificatesScreen *screen, const QString &id)
{
    QWidget *tile = screen->styleTile(id);
    for (const QString &text : {QStringLiteral("Equip"), QStringLiteral("Unlock")})
        if (buttonWithText<QPushButton>(tile, text)) return text;
    return labelTexts(tile).contains(QStringLiteral("Equipped")) ? QStringLiteral("Equipped") : QString();
}

} // namespace

class TestCertificateScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode sends standard locations to test folders, so the store and share pictures
    // stay out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Fixed now, so the locked preview's date line always reads 5 March 2026.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        // Cards build their verify line from this base address with the scheme dropped, as the
        // expected text shows.
        ApiConfig::setBaseUrlForTesting(QStringLiteral("https://learn.example.org"));
    }
    // Clears every override that init or a test installs, so a share double or redirected folder
    // never reaches the next test.
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        PictureExport::resetForTesting();
        ApiConfig::resetForTesting();
        Clock::resetForTesting();
    }

    // Each row pairs a certificate kind with the heading and statement it should print.
    void cardPrintsItsKindDateAndVerifyAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("statement");
        QTest::newRow("mastery") << "mastery" << "CERTIFICATE OF MASTERY" << "has demonstrated mastery of the full";
        QTest::newRow("completion") << "completion" << "CERTIFICATE OF COMPLETION" << "has successfully completed the full";
    }
    void cardPrintsItsKindDateAndVerifyAddress()
    {
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        QFETCH(QString, statement);
        // The final false builds an unlocked card, so the verify line is printed instead of the
        // locked message.
        CertificateCard card(kAma, "General Science", QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "KVN-ABC123-XYZ789",
                             CertificateService::cosmeticFor("classic"), kind, false);
        // Only the date is printed from the earned time, in day, month name, year order, and the
        // subject gets " curriculum" appended.
        QCOMPARE(card.lines(), (QStringList{heading, "This certifies that", kAma, statement, "General Science curriculum", "5 March 2026",
                                            "Issued by Korvani Learn  •  ID KVN-ABC123-XYZ789",
                                            "Verify at learn.example.org/verify/KVN-ABC123-XYZ789"}));
        // A 700-wide card is 500 tall, i.e. height = width × 5 / 7.
        QCOMPARE(card.heightForWidth(700), 500);
    }

    // With no stored certificates the screen shows a single locked sample card, drawn in whichever
    // style is active; ribbon is stored before the screen is built.
    void withoutCertificatesALockedPreviewShowsInTheActiveStyle()
    {
        TempStore store;
        Store::put(CertificateService::activeCosmeticKey(kAma), "ribbon");
        PageHost host;
        auto *screen = new CertificatesScreen(kAma);
        host.navigator()->push(screen);
        host.settle();
        const QStringList texts = labelTexts(screen);
        QVERIFY(texts.contains("No certificates yet"));
        QVERIFY(texts.contains("Master every lesson and pass its delayed retention reviews to earn your first one. Here's a sneak peek of what it looks like:"));
        const QList<CertificateCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 1);
        QVERIFY(cards[0]->isLocked());
        QCOMPARE(cards[0]->style().id, QStringLiteral("ribbon"));
        // The sample uses ICT as its subject and the clock's date.
        QCOMPARE(cards[0]->lines()[4], QStringLiteral("ICT curriculum"));
        QCOMPARE(cards[0]->lines()[5], QStringLiteral("5 March 2026"));
        // A locked card ends with this message, and the verify line is left out.
        QCOMPARE(cards[0]->lines().last(), QStringLiteral("Locked — keep going!"));
        QVERIFY(!cards[0]->lines().join('\n').contains("Verify at"));
    }

    void cardsShowNewestFirstAndOpenTheirView()
    {
        TempStore store;
        // Stored oldest first, so the newest card coming first shows the list is sorted by earned
        // date, not by insertion order.
        storeCertificate("ICT", "2026-01-10T10:00:00.000", "KVN-AAAAAA-111111", "mastery");
        storeCertificate("Computing", "2026-02-10T10:00:00.000", "KVN-BBBBBB-222222", "completion");
        PageHost host;
        auto *screen = new CertificatesScreen(kAma);
        host.navigator()->push(screen);
        host.settle();
        const QList<CertificateCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->lines()[4], QStringLiteral("Computing curriculum"));
        QVERIFY(!cards[0]->isLocked());
        // Clicking a card opens its view screen, which keeps the certificate's kind (completion
        // heading) and its id.
        QTest::mouseClick(cards[0], Qt::LeftButton);
        host.settle();
        auto *view = host.current<CertificateViewScreen>();
        QVERIFY(view);
        QCOMPARE(view->card()->lines()[0], QStringLiteral("CERTIFICATE OF COMPLETION"));
        QCOMPARE(view->card()->lines()[6], QStringLiteral("Issued by Korvani Learn  •  ID KVN-BBBBBB-222222"));
    }

    void unlockingAsksFirstAndNeedsEnoughPoints()
    {
        TempStore store;
        storeCertificate("ICT", "2026-01-10T10:00:00.000", "KVN-AAAAAA-111111", "mastery");
        setBalance(10);
        PageHost host;
        auto *screen = new CertificatesScreen(kAma);
        host.navigator()->push(screen);
        host.settle();
        // Classic is equipped from the start, without any purchase.
        QCOMPARE(tileTrailing(screen, "classic"), QStringLiteral("Equipped"));
        QVERIFY(labelTexts(screen).contains("Spend game points to unlock a new look for every certificate you've earned. Your balance: 10 points."));

        // At 10 points the 30-point price fails before any dialog: a snack bar gives both numbers
        // and no popup opens.
        tileButton(screen, "gold_seal", "Unlock")->click();
        host.settle();
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Not enough points — you have 10, this costs 30."));
        QVERIFY(!topPopup(*host.navigator()));

        // 35 covers the 30 price, so this time the press opens a confirmation dialog instead of a
        // snack bar.
        setBalance(35);
        screen->rebuild();
        tileButton(screen, "gold_seal", "Unlock")->click();
        host.settle();
        auto *dialog = qobject_cast<DialogContent *>(topPopupContent(*host.navigator(), Route::Kind::Dialog));
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Unlock \"Gold Seal\"?"));
        QCOMPARE(dialog->textLabel()->text(),
                 QStringLiteral("Spend 30 game points to unlock this certificate style for good. Your balance: 35 points."));
        // Declining spends nothing: the balance stays 35 and the tile still offers Unlock.
        QVERIFY(clickButton(dialog, "Not now"));
        host.settle();
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 35);
        QCOMPARE(tileTrailing(screen, "gold_seal"), QStringLiteral("Unlock"));

        tileButton(screen, "gold_seal", "Unlock")->click();
        host.settle();
        QVERIFY(clickButton(topPopupContent(*host.navigator(), Route::Kind::Dialog), "Unlock"));
        // Confirming finishes asynchronously, hence QTRY; 35 − 30 leaves 5, the new style is
        // equipped at once, classic drops back to Equip, ribbon stays locked and the earned card
        // is redrawn in gold seal.
        QTRY_COMPARE(tileTrailing(screen, "gold_seal"), QStringLiteral("Equipped"));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 5);
        QCOMPARE(tileTrailing(screen, "classic"), QStringLiteral("Equip"));
        QCOMPARE(tileTrailing(screen, "ribbon"), QStringLiteral("Unlock"));
        QCOMPARE(screen->cards()[0]->style().id, QStringLiteral("gold_seal"));

        // Equipping a style already owned costs nothing and becomes the stored active style; only
        // one tile shows Equipped at a time.
        tileButton(screen, "classic", "Equip")->click();
        QTRY_COMPARE(tileTrailing(screen, "classic"), QStringLiteral("Equipped"));
        QCOMPARE(CertificateService::activeCosmetic(kAma), QStringLiteral("classic"));
        QCOMPARE(tileTrailing(screen, "gold_seal"), QStringLiteral("Equip"));
    }

    // Each run of other characters becomes one underscore: "Maths & ICT!" yields "Maths_ICT_", and
    // with the joining underscore that gives two. Dots and slashes in an id are flattened the same
    // way, so the name stays inside its folder.
    void fileNamesKeepOnlyLettersDigitsAndTheIdsHyphens_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "General Science" << "KVN-ABC123-XYZ789" << "Korvani_General_Science_KVN-ABC123-XYZ789.png";
        QTest::newRow("punctuation runs") << "Maths & ICT!" << "KVN-1" << "Korvani_Maths_ICT__KVN-1.png";
        QTest::newRow("restored id with a path") << "ICT" << "../../evil/x" << "Korvani_ICT__evil_x.png";
        QTest::newRow("backslashes") << "ICT" << "..\\..\\x" << "Korvani_ICT__x.png";
    }
    void fileNamesKeepOnlyLettersDigitsAndTheIdsHyphens()
    {
        QFETCH(QString, subject);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(CertificateViewScreen::fileName(subject, id), name);
        // Besides the exact match, every expected name must be a bare file name with no "..".
        QVERIFY(isBareFileName(name) && !name.contains(".."));
    }

    // The Downloads folder does not exist yet; the download must create it and leave exactly one
    // file.
    void downloadCreatesTheMissingFolderAndWritesOneSharpPicture()
    {
        TempStore store;
        QTemporaryDir home;
        const QString downloads = home.filePath("Downloads");
        PictureExport::setFoldersForTesting(downloads, home.filePath("Documents"));
        PageHost host;
        auto *view = new CertificateViewScreen(kAma, "General Science", QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "KVN-ABC123-XYZ789", "mastery");
        host.navigator()->push(view);
        host.settle();
        ExportActions *actions = view->actions();
        actions->downloadButton()->click();
        // Saving begins synchronously on click and disables both buttons, so the second press and
        // the share call below are ignored.
        QVERIFY(view->isSaving());
        QVERIFY(!actions->shareButton()->isEnabled());
        QVERIFY(!actions->downloadButton()->isEnabled());
        actions->downloadButton()->click();   // a second press while saving does nothing
        view->share();
        QVERIFY(!view->isSharing());
        // The save finishes asynchronously; the buttons come back only once it ends.
        QTRY_VERIFY(!view->isSaving());
        const QString path = downloads + "/Korvani_General_Science_KVN-ABC123-XYZ789.png";
        QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList{"Korvani_General_Science_KVN-ABC123-XYZ789.png"});
        QCOMPARE(host.navigator()->snackBars()->currentText(), "Certificate downloaded to " + path);
        const QImage picture(path);
        // The picture is the capture area scaled by 3, e.g. 300×200 becomes 900×600, and a pixel
        // two columns in from the left edge falls in the white margin.
        QCOMPARE(picture.size(), view->captureArea()->size() * 3);
        QCOMPARE(QColor(picture.pixel(2, picture.height() / 2)), QColor(Qt::white));   // the white margin
        QVERIFY(actions->shareButton()->isEnabled());
    }

    // A symbolic link already sits at the download name, pointing at a file in another folder; the
    // download must replace the link with a real picture and leave that file untouched.
    void aLinkAtTheDownloadNameIsReplacedNotWrittenThrough()
    {
        TempStore store;
        QTemporaryDir home, elsewhere;
        const QString downloads = home.filePath("Downloads");
        QVERIFY(QDir().mkpath(downloads));
        PictureExport::setFoldersForTesting(downloads, QString());
        const QString theirs = elsewhere.filePath("theirs.txt");
        QFile outside(theirs);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
        outside.close();
        const QString path = downloads + "/Korvani_ICT_KVN-1.png";
        // Same name the view builds for subject ICT and id KVN-1, so the save lands on the link.
        QVERIFY(QFile::link(theirs, path));
        PageHost host;
        auto *view = new CertificateViewScreen(kAma, "ICT", QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "KVN-1", "mastery");
        host.navigator()->push(view);
        host.settle();
        QCoro::waitFor(view->download());
        QCOMPARE(host.navigator()->snackBars()->currentText(), "Certificate downloaded to " + path);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(QImage(path).size(), view->captureArea()->size() * 3);
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("keep"));
        // Hidden and system files are listed too, so no leftover working file may remain beside
        // the picture.
        QCOMPARE(QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Korvani_ICT_KVN-1.png"});
    }

    // With no Downloads folder configured, the Documents path is used and created even when
    // nested.
    void withoutDownloadsTheDocumentsFolderIsUsedAndFailuresAreTold()
    {
        TempStore store;
        QTemporaryDir home;
        PictureExport::setFoldersForTesting(QString(), home.filePath("Documents/Korvani"));
        PageHost host;
        auto *view = new CertificateViewScreen(kAma, "ICT", QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "KVN-1", "mastery");
        host.navigator()->push(view);
        host.settle();
        QCoro::waitFor(view->download());
        QVERIFY(QFile::exists(home.filePath("Documents/Korvani/Korvani_ICT_KVN-1.png")));

        // A file where the folder should be: the folder cannot be made.
        QFile blocker(home.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // This path can never be made because its parent is a regular file, so the save must fail.
        PictureExport::setFoldersForTesting(home.filePath("blocked/Downloads"), QString());
        // Cleared so the text read below can only come from this attempt.
        host.navigator()->snackBars()->clearAll();
        QCoro::waitFor(view->download());
        QVERIFY(host.navigator()->snackBars()->currentText().startsWith("Could not download certificate: "));
        // A failed save still ends the saving state and re-enables the button, so the user can try
        // again.
        QVERIFY(!view->isSaving());
        QVERIFY(view->actions()->downloadButton()->isEnabled());
    }

    // The recording double keeps the first share open until its released value completes, so the
    // sharing state can be observed meanwhile.
    void shareHandsThePictureAndTextOverAndCanRepeat()
    {
        TempStore store;
        auto share = std::make_shared<RecordingShare>();
        ShareService::setSystemShareForTesting(share);
        PageHost host;
        auto *view = new CertificateViewScreen(kAma, "ICT", QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "KVN-ABC123-XYZ789", "completion");
        host.navigator()->push(view);
        host.settle();
        view->actions()->shareButton()->click();
        QTRY_COMPARE(share->calls.size(), 1);
        QVERIFY(view->isSharing());
        QVERIFY(!view->actions()->downloadButton()->isEnabled());
        // A completion certificate is shared with the "completed" wording, followed by its id.
        QCOMPARE(share->calls[0].text, QStringLiteral("I completed the full ICT curriculum on Korvani Learn. Certificate ID: KVN-ABC123-XYZ789"));
        QCOMPARE(share->calls[0].files.size(), 1);
        QVERIFY(share->calls[0].files[0].endsWith("/Korvani_ICT_KVN-ABC123-XYZ789.png"));
        // The shared picture sits in the share picture folder, under the same name a download
        // would use.
        QVERIFY(share->calls[0].files[0].startsWith(ShareService::pictureFolder()));
        QCOMPARE(QImage(share->calls[0].files[0]).size(), view->captureArea()->size() * 3);
        // Releasing the double is what lets the view leave the sharing state.
        share->released.complete();
        QTRY_VERIFY(!view->isSharing());

        // The same certificate shared again replaces its earlier picture.
        auto again = std::make_shared<RecordingShare>();
        // Released before use, so the second share returns as soon as it is called.
        again->released.complete();
        ShareService::setSystemShareForTesting(again);
        QCoro::waitFor(view->share());
        QCOMPARE(again->calls.size(), 1);
        // Writing over the first picture of the same name raises no error snack bar.
        QVERIFY(!host.navigator()->snackBars()->currentText().startsWith("Could not"));
    }
};

QTEST_MAIN(TestCertificateScreens)
#include "tst_certificate_screens.moc"
