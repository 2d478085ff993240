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

class RecordingShare : public SystemShare {
public:
    QList<std::pair<QString, QStringList>> calls;
    QCoro::Task<ShareOutcome> share(QWidget *, QString text, QStringList files) override
    {
        calls.append({text, files});
        co_return ShareOutcome{ShareStatus::Shared, {}};
    }
};

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestShareService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        ShareService::setSaveChooserForTesting(nullptr);
        QDir(ShareService::pictureFolder()).removeRecursively();
    }

    void picturesGoToAPrivateFolderAndAreNeverOverwritten()
    {
        const QString path = ShareService::writePicture("whiteboard_1.png", "first");
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(ShareService::pictureFolder()).absoluteFilePath());
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QCOMPARE(read(path), QByteArray("first"));
        QCOMPARE(QFileInfo(ShareService::pictureFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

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
        QVERIFY(QFile::link(victim, ShareService::pictureFolder() + "/whiteboard_2.png"));
        QVERIFY_THROWS_EXCEPTION(ShareError, ShareService::writePicture("whiteboard_2.png", "png bytes"));
        QCOMPARE(read(victim), QByteArray("keep"));
    }

    void onlyBareFileNames_data()
    {
        QTest::addColumn<QString>("name");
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
        QVERIFY(!QFile::exists(QFileInfo(ShareService::pictureFolder()).absolutePath() + "/escape.png"));
    }

    void theSystemFacilityGetsTheTextAndTheFiles()
    {
        auto facility = std::make_shared<RecordingShare>();
        ShareService::setSystemShareForTesting(facility);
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
        QCOMPARE(suggested, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/whiteboard_3.png");
        QCOMPARE(host.navigator()->snackBars()->currentText(),
                 "Saved to " + QDir::toNativeSeparators(chosen.filePath("board.png")));
        QVERIFY2(QFile::exists(picture), "the shared picture stays");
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
        QCOMPARE(outcome.value->status, ShareStatus::Dismissed);
        QVERIFY(!host.navigator()->snackBars()->isShowing());
    }

    void aSaveThatFailsIsAFailure()
    {
        const QString picture = ShareService::writePicture("whiteboard_5.png", "png");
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
        const auto outcome = runTask(ShareService::share(page, "My progress", {}));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->status, ShareStatus::Copied);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("My progress"));
        QCOMPARE(host.navigator()->snackBars()->currentText(), QStringLiteral("Copied to the clipboard."));
    }
};

QTEST_MAIN(TestShareService)
#include "tst_share_service.moc"
