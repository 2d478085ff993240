/*
 * Tests ShareService and PictureExport through their testing hooks. writePicture puts bytes into a
 * private cache folder. share passes text and files to a substitute SystemShare when one is set.
 * When none is set, share falls back to a save chooser, the clipboard and the page's snack bar.
 * Each test swaps in RecordingShare or a chooser lambda, and cleanup clears both, resets
 * PictureExport and deletes the picture folder, so the next test starts with no hooks and no
 * pictures. QStandardPaths test mode is switched on before anything, so cache paths resolve to the
 * test location and not the user's own.
 */
#include "platform/picture_export.h"
#include "platform/share_service.h"
#include "support/page_host.h"
#include "support/task_outcome.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records each share call's text and file list in order and always reports Shared with no saved
// paths, so a test can check exactly what share passed on.
class RecordingShare : public SystemShare {
public:
    // One pair per call, with the text first and the file list second.
    QList<std::pair<QString, QStringList>> calls;
    QCoro::Task<ShareOutcome> share(QWidget *, QString text, QStringList files) override
    {
        calls.append({text, files});
        co_return ShareOutcome{ShareStatus::Shared, {}};
    }
};

// An unopenable or missing file reads as an empty array, so it compares unequal to any expected
// content instead of stopping the test.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A QVERIFY failure here returns from this helper only, though QTest still records the
    // failure.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets the modification time to now minus ms; for example, kPictureLifetimeMs + 60000 puts a file
// one minute past the lifetime. setFileTime needs the file open, hence the ReadWrite open.
void makeOlder(const QString &path, qint64 ms)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-ms), QFileDevice::FileModificationTime));
}

} // namespace

class TestShareService : public QObject {
    Q_OBJECT
private slots:
    // Must run before anything resolves CacheLocation, which is what the prefix check on written
    // paths compares against.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        ShareService::setSaveChooserForTesting(nullptr);
        PictureExport::resetForTesting();
        // Emptying the folder lets later tests reuse whiteboard names, since writePicture refuses
        // a name that already exists.
        QDir(ShareService::pictureFolder()).removeRecursively();
    }

    void picturesGoToAPrivateFolderAndAreNeverOverwritten()
    {
        const QString path = ShareService::writePicture("whiteboard_1.png", "first");
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(ShareService::pictureFolder()).absoluteFilePath());
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QCOMPARE(read(path), QByteArray("first"));
        // The folder may carry no group-read, other-read or other-write bit, and the file no group
        // or other read bit.
        QCOMPARE(QFileInfo(ShareService::pictureFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        // A second write under the same name throws ShareError, and the first contents must
        // survive it.
        QVERIFY_THROWS_EXCEPTION(ShareError, ShareService::writePicture("whiteboard_1.png", "second"));
        QCOMPARE(read(path), QByteArray("first"));
    }

    void aLinkInThePictureFolderIsNotWrittenThrough()
    {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("victim.txt");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        // A symlink planted at the target name must make the write throw rather than write through
        // to the victim file.
        QVERIFY(QFile::link(victim, ShareService::pictureFolder() + "/whiteboard_2.png"));
        QVERIFY_THROWS_EXCEPTION(ShareError, ShareService::writePicture("whiteboard_2.png", "png bytes"));
        QCOMPARE(read(victim), QByteArray("keep"));
    }

    void aLinkInPlaceOfThePictureFolderIsReplacedByAFolderOfOurOwn()
    {
        QTemporaryDir elsewhere;
        write(elsewhere.filePath("theirs.txt"), "keep");
        // Group and other bits are set so that any permission change made through the link would
        // show against before.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QFile::Permissions before = QFileInfo(elsewhere.path()).permissions();
        const QString folder = ShareService::pictureFolder();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), folder));

        // The link must be swapped for a real directory, and the other directory must keep its
        // single file, its contents and its permissions.
        const QString path = ShareService::writePicture("whiteboard_6.png", "png");
        QVERIFY(!QFileInfo(folder).isSymLink());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(read(path), QByteArray("png"));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"theirs.txt"});
        QCOMPARE(read(elsewhere.filePath("theirs.txt")), QByteArray("keep"));
        QCOMPARE(QFileInfo(elsewhere.path()).permissions(), before);
    }

    void picturesADayOldGoWhenTheNextIsWritten()
    {
        const QString old = ShareService::writePicture("whiteboard_7.png", "old");
        const QString recent = ShareService::writePicture("whiteboard_8.png", "recent");
        // old ends up one minute past the lifetime and recent one minute short of it, so only old
        // should be pruned by the next write.
        makeOlder(old, ShareService::kPictureLifetimeMs + 60000);
        makeOlder(recent, ShareService::kPictureLifetimeMs - 60000);
        QTemporaryDir elsewhere;
        write(elsewhere.filePath("theirs.png"), "keep");
        makeOlder(elsewhere.filePath("theirs.png"), 2 * ShareService::kPictureLifetimeMs);
        // The link's target is two lifetimes old, yet the link and its target must both survive
        // pruning.
        QVERIFY(QFile::link(elsewhere.filePath("theirs.png"), ShareService::pictureFolder() + "/linked.png"));

        const QString added = ShareService::writePicture("whiteboard_9.png", "new");
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(recent));
        QVERIFY(QFile::exists(added));
        QVERIFY(QFileInfo(ShareService::pictureFolder() + "/linked.png").isSymLink());
        QCOMPARE(read(elsewhere.filePath("theirs.png")), QByteArray("keep"));
    }

    void onlyBareFileNames_data()
    {
        QTest::addColumn<QString>("name");
        // Each row is empty, a parent reference, or contains a forward or backslash separator, and
        // each must be refused.
        QTest::newRow("empty") << "";
        QTest::newRow("parent") << "..";
        QTest::newRow("climbs out") << "../escape.png";
        QTest::newRow("into a folder") << "sub/picture.png";
        QTest::newRow("backslash") << "..\\escape.png";
    }
    void onlyBareFileNames()
    {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(ShareError, ShareService::writePicture(name, "x"));
        // A followed ../escape.png or ..\\escape.png would land in the picture folder's parent,
        // which is checked here.
        QVERIFY(!QFile::exists(QFileInfo(ShareService::pictureFolder()).absolutePath() + "/escape.png"));
    }

    void theSystemFacilityGetsTheTextAndTheFiles()
    {
        auto facility = std::make_shared<RecordingShare>();
        ShareService::setSystemShareForTesting(facility);
        // With a facility set, the text and file list reach it once and unchanged, and its status
        // comes back as the outcome.
        const auto outcome = runTask(ShareService::share(nullptr, "Whiteboard from Korvani", {"/a.png"}));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->status, ShareStatus::Shared);
        QCOMPARE(facility->calls.size(), 1);
        QCOMPARE(facility->calls.first().first, QStringLiteral("Whiteboard from Korvani"));
        QCOMPARE(facility->calls.first().second, QStringList{"/a.png"});
    }

    void withoutOneAFileIsSavedWhereTheUserChoosesAndThePageSaysWhere()
    {
        PageHost host;
        auto *page = new QWidget;
        host.navigator()->push(page);
        host.settle();
        const QString picture = ShareService::writePicture("whiteboard_3.png", "png");
        QTemporaryDir chosen;
        // Downloads is the chosen directory and Documents is empty, so the chooser's suggestion
        // must start in the chosen directory.
        PictureExport::setFoldersForTesting(chosen.path(), QString());
        // Cleared so that the clipboard check below can pass only if share itself put the text
        // there.
        QGuiApplication::clipboard()->clear();
        QString suggested;
        ShareService::setSaveChooserForTesting([&](QWidget *, const QString &suggestion) {
            suggested = suggestion;
            return chosen.filePath("board.png");
        });

        const auto outcome = runTask(ShareService::share(page, "Whiteboard from Korvani", {picture}));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->status, ShareStatus::Saved);
        QCOMPARE(outcome.value->savedTo, QStringList{chosen.filePath("board.png")});
        QCOMPARE(read(chosen.filePath("board.png")), QByteArray("png"));
        QCOMPARE(suggested, chosen.filePath("whiteboard_3.png"));
        // The text that goes with the picture has nowhere else to go.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Whiteboard from Korvani"));
        QCOMPARE(host.navigator()->snackBars()->currentText(),
                 "Saved to " + QDir::toNativeSeparators(chosen.filePath("board.png")) + "; the message was copied to the clipboard.");
        QVERIFY2(QFile::exists(picture), "the shared picture stays");
    }

    void theSaveDialogOpensInAFolderThatExists_data()
    {
        QTest::addColumn<bool>("haveDownloads");
        QTest::addColumn<bool>("haveDocuments");
        // The expected folder is the first that exists, in the order Downloads, Documents, then
        // the real home directory.
        QTest::addColumn<QString>("expected");
        QTest::newRow("Downloads") << true << true << "Downloads";
        QTest::newRow("Documents without Downloads") << false << true << "Documents";
        QTest::newRow("home without either") << false << false << "home";
    }
    void theSaveDialogOpensInAFolderThatExists()
    {
        QFETCH(bool, haveDownloads);
        QFETCH(bool, haveDocuments);
        QFETCH(QString, expected);
        QTemporaryDir home;
        if (haveDownloads) QVERIFY(QDir(home.path()).mkdir("Downloads"));
        if (haveDocuments) QVERIFY(QDir(home.path()).mkdir("Documents"));
        // Both paths are given whether or not they were created, so share has to check their
        // existence itself.
        PictureExport::setFoldersForTesting(home.filePath("Downloads"), home.filePath("Documents"));
        const QString picture = ShareService::writePicture("whiteboard_10.png", "png");
        QString suggested;
        ShareService::setSaveChooserForTesting([&](QWidget *, const QString &suggestion) {
            suggested = suggestion;
            // An empty path cancels, which is not a failure; only the suggestion is checked.
            return QString();
        });
        QVERIFY(!runTask(ShareService::share(nullptr, QString(), {picture})).failed());
        // The home row compares against QDir::homePath(), not the temporary directory.
        const QString folder = expected == "home" ? QDir::homePath() : home.filePath(expected);
        QCOMPARE(suggested, folder + "/whiteboard_10.png");
    }

    void aSaveOverALinkReplacesTheLinkAndLeavesItsTargetAlone()
    {
        const QString picture = ShareService::writePicture("whiteboard_11.png", "png");
        QTemporaryDir chosen, elsewhere;
        write(elsewhere.filePath("theirs.png"), "keep");
        QVERIFY(QFile::link(elsewhere.filePath("theirs.png"), chosen.filePath("board.png")));
        ShareService::setSaveChooserForTesting([&](QWidget *, const QString &) { return chosen.filePath("board.png"); });
        QVERIFY(!runTask(ShareService::share(nullptr, QString(), {picture})).failed());
        QVERIFY(!QFileInfo(chosen.filePath("board.png")).isSymLink());
        QCOMPARE(read(chosen.filePath("board.png")), QByteArray("png"));
        QCOMPARE(read(elsewhere.filePath("theirs.png")), QByteArray("keep"));
        // Hidden and system entries are listed too, so no leftover temporary file from the save
        // can escape the check.
        QCOMPARE(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"board.png"});
    }

    void aWrittenCopyIsWholeUnderItsName_data()
    {
        QTest::addColumn<QString>("atTheName");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("an older copy") << "file";
        QTest::newRow("a link") << "link";
    }
    // Written in full beside its name and renamed over it: the name holds the whole copy, a link there is
    // replaced and not followed, and nothing of the writing is left. (That the copy reached the disk before
    // the rename is not something a test here can see.)
    void aWrittenCopyIsWholeUnderItsName()
    {
        QFETCH(QString, atTheName);
        QTemporaryDir folder, elsewhere;
        const QString name = folder.filePath("certificate.png");
        write(elsewhere.filePath("theirs.png"), "keep");
        if (atTheName == "file") write(name, "an older copy");
        if (atTheName == "link") QVERIFY(QFile::link(elsewhere.filePath("theirs.png"), name));
        // Larger than one write to the disk takes.
        QByteArray bytes(6 * 1024 * 1024 + 7, Qt::Uninitialized);
        // The pattern i * 131 % 251 repeats only every 251 bytes (for example, i = 2 gives 11),
        // and the size 6 MiB + 7 ends in a partial chunk, so shifted, lost or truncated chunks
        // change the comparison.
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);

        replaceFileWith(name, bytes);
        QVERIFY(!QFileInfo(name).isSymLink());
        QVERIFY(read(name) == bytes);
        QCOMPARE(read(elsewhere.filePath("theirs.png")), QByteArray("keep"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"certificate.png"});
    }

    void aCancelledSaveSavesNothingAndSaysNothing()
    {
        PageHost host;
        auto *page = new QWidget;
        host.navigator()->push(page);
        host.settle();
        const QString picture = ShareService::writePicture("whiteboard_4.png", "png");
        ShareService::setSaveChooserForTesting([](QWidget *, const QString &) { return QString(); });
        const auto outcome = runTask(ShareService::share(page, "text", {picture}));
        QVERIFY(!outcome.failed());
        // Cancelling the chooser is Dismissed, not a failure, and no snack bar appears.
        QCOMPARE(outcome.value->status, ShareStatus::Dismissed);
        QVERIFY(!host.navigator()->snackBars()->isShowing());
    }

    void aSaveThatFailsIsAFailure()
    {
        const QString picture = ShareService::writePicture("whiteboard_5.png", "png");
        // The folder does not exist, so the copy cannot be made and share must report a failure
        // rather than Saved or Dismissed.
        ShareService::setSaveChooserForTesting([](QWidget *, const QString &) { return QStringLiteral("/no/such/folder/x.png"); });
        const auto outcome = runTask(ShareService::share(nullptr, "text", {picture}));
        QVERIFY(outcome.failed());
    }

    void aTextAloneGoesToTheClipboard()
    {
        PageHost host;
        auto *page = new QWidget;
        host.navigator()->push(page);
        host.settle();
        // With no files there is nothing to save, so the text goes to the clipboard with status
        // Copied.
        const auto outcome = runTask(ShareService::share(page, "My progress", {}));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->status, ShareStatus::Copied);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("My progress"));
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Copied to the clipboard."));
    }
};

QTEST_MAIN(TestShareService)
#include "tst_share_service.moc"
