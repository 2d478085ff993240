/*
 * Checks the asset bundle against a temporary folder. initTestCase builds ordinary files, two
 * oversize files and three links, then points the bundle at that folder. The other slots check the
 * sorted manifest, how the directory is chosen, which paths loadJsonAssetString accepts, and that
 * a listed file later swapped for a link is refused. The directory setting is shared by the whole
 * process, so a slot that changes it sets it back to m_assets, and cleanupTestCase clears it.
 */
#include "helpers/asset_bundle.h"
#include "models/content_error.h"
#include "support/task_outcome.h"

#include <QTest>

namespace {
// Creates any missing parent folders, and ends the whole run through qFatal on a failed open or a
// short write, so a broken setup cannot pass as a test result.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}
}

class TestAssetBundle : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    // The bundle folder; manifest entries name files under it with an "assets/" prefix.
    QString m_assets;

private slots:
    void initTestCase()
    {
        // The bundle is a subfolder so that outside.json and elsewhere/ sit next to it, reachable
        // by "..", by absolute paths and by links, yet not inside it.
        m_assets = m_root.filePath("assets");
        write(m_assets + "/curriculum/ict_curriculum.json", R"({"years":[]})");
        // An empty file must read as empty text, not as a failure.
        write(m_assets + "/content/empty.json", "");
        // These bytes are what the "invalid utf-8" row below expects to be refused.
        write(m_assets + "/content/bad.json", "\"caf\xC3\x28\"");
        write(m_assets + "/content/accents.json", "\"Akwaaba \xE2\x9C\x93\"");
        write(m_assets + "/B.txt", "b");
        write(m_root.filePath("outside.json"), "{}");
        write(m_root.filePath("elsewhere/secret.json"), "{}");
        // One byte over the limit must fail, while largest.json at exactly kMaxContentFileBytes
        // must read, so the limit is inclusive.
        write(m_assets + "/content/huge.json", QByteArray(AssetBundle::kMaxContentFileBytes + 1, ' '));
        write(m_assets + "/content/largest.json", QByteArray(AssetBundle::kMaxContentFileBytes, ' '));
        // Links inside the folder, to a file outside, to a folder outside and to a file inside: none is listed.
        QVERIFY(QFile::link(m_root.filePath("outside.json"), m_assets + "/content/link.json"));
        QVERIFY(QFile::link(m_root.filePath("elsewhere"), m_assets + "/linked"));
        QVERIFY(QFile::link(m_assets + "/B.txt", m_assets + "/content/inside_link.txt"));
        // Every later slot resolves paths through this folder.
        AssetBundle::setDirectoryForTesting(m_assets);
    }
    void cleanupTestCase() { AssetBundle::resetForTesting(); }

    void manifestIsSortedRelativePaths()
    {
        // Sorting puts "assets/B.txt" first because 'B' sorts before 'c'; the links, outside.json
        // and elsewhere/secret.json are all absent.
        QCOMPARE(AssetBundle::manifest(), QStringList({"assets/B.txt", "assets/content/accents.json", "assets/content/bad.json",
                                                       "assets/content/empty.json", "assets/content/huge.json",
                                                       "assets/content/largest.json", "assets/curriculum/ict_curriculum.json"}));
        // Maps a manifest entry back to its file on disk under the bundle folder.
        QCOMPARE(AssetBundle::localFile("assets/B.txt"), m_assets + "/B.txt");
    }

    void directoryComesFromTheEnvironmentUnlessSet()
    {
        // Clearing the override makes directory() fall back to the environment variable.
        AssetBundle::resetForTesting();
        qputenv("KORVANI_ASSET_DIR", m_assets.toUtf8());
        QCOMPARE(AssetBundle::directory(), m_assets);
        qunsetenv("KORVANI_ASSET_DIR");
        // With neither an override nor the variable, the folder is "assets" next to the
        // executable.
        QCOMPARE(AssetBundle::directory(), QCoreApplication::applicationDirPath() + "/assets");
        // Restores the folder for the slots that follow.
        AssetBundle::setDirectoryForTesting(m_assets);
        QCOMPARE(AssetBundle::directory(), m_assets);
    }

    void readsListedAssets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("text");
        QTest::newRow("outline") << "assets/curriculum/ict_curriculum.json" << true << R"({"years":[]})";
        QTest::newRow("empty file gives empty text") << "assets/content/empty.json" << true << "";
        QTest::newRow("utf-8 decoded") << "assets/content/accents.json" << true << QString::fromUtf8("\"Akwaaba \xE2\x9C\x93\"");
        QTest::newRow("invalid utf-8") << "assets/content/bad.json" << false << "";
        QTest::newRow("not in the manifest") << "assets/content/missing.json" << false << "";
        QTest::newRow("without the assets prefix") << "curriculum/ict_curriculum.json" << false << "";
        QTest::newRow("climbing out") << "assets/../outside.json" << false << "";
        // A ".." path is refused even when it resolves inside the bundle, so paths must match
        // manifest entries literally.
        QTest::newRow("climbing back in") << "assets/content/../B.txt" << false << "";
        QTest::newRow("absolute path") << m_root.filePath("outside.json") << false << "";
        // Only the "assets/..." form is accepted, never an absolute path, even one inside the
        // bundle.
        QTest::newRow("absolute path inside the bundle") << m_assets + "/B.txt" << false << "";
        QTest::newRow("link to a file outside") << "assets/content/link.json" << false << "";
        QTest::newRow("through a linked folder") << "assets/linked/secret.json" << false << "";
        // Links are refused even when their target is a listed file.
        QTest::newRow("link to a file inside") << "assets/content/inside_link.txt" << false << "";
        QTest::newRow("as large as a content file may be") << "assets/content/largest.json" << true
                                                           << QString(AssetBundle::kMaxContentFileBytes, ' ');
        QTest::newRow("larger than a content file may be") << "assets/content/huge.json" << false << "";
    }
    void readsListedAssets()
    {
        QFETCH(QString, path);
        QFETCH(bool, reads);
        QFETCH(QString, text);
        // runTask runs the loader to its end; the outcome holds either a value or an error text.
        const auto outcome = runTask(loadJsonAssetString(path));
        QCOMPARE(!outcome.failed(), reads);
        if (reads) QCOMPARE(*outcome.value, text);
        else QVERIFY(!outcome.error.isEmpty());
        if (QTest::currentDataTag() == QByteArray("larger than a content file may be"))
            QCOMPARE(outcome.error, QStringLiteral("Asset is too large: assets/content/huge.json (more than 2 MB)"));
    }

    // A file listed once and replaced by a link afterwards is not read through the link.
    void aFileTurnedIntoALinkIsNotRead()
    {
        // A separate tree, so replacing a file leaves the shared fixture untouched.
        QTemporaryDir root;
        const QString assets = root.filePath("assets");
        write(assets + "/page.html", "<p>page</p>");
        write(root.filePath("secret.txt"), "secret");
        AssetBundle::setDirectoryForTesting(assets);
        QCOMPARE(AssetBundle::load("assets/page.html"), QByteArray("<p>page</p>"));
        QVERIFY(QFile::remove(assets + "/page.html"));
        QVERIFY(QFile::link(root.filePath("secret.txt"), assets + "/page.html"));
        // The name is still listed, so the refusal has to come from load checking the file itself
        // when it reads.
        QVERIFY(AssetBundle::contains("assets/page.html"));
        // load throws ContentError instead of returning the bytes of secret.txt.
        QVERIFY_THROWS_EXCEPTION(ContentError, AssetBundle::load("assets/page.html"));
        AssetBundle::setDirectoryForTesting(m_assets);
    }
};

// No GUI is needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestAssetBundle)
#include "tst_asset_bundle.moc"
