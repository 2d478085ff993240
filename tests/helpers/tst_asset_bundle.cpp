#include "helpers/asset_bundle.h"
#include "support/task_outcome.h"

#include <QtTest>

namespace {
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
    QString m_assets;

private slots:
    void initTestCase()
    {
        m_assets = m_root.filePath("assets");
        write(m_assets + "/curriculum/ict_curriculum.json", R"({"years":[]})");
        write(m_assets + "/content/empty.json", "");
        write(m_assets + "/content/bad.json", "\"caf\xC3\x28\"");
        write(m_assets + "/content/accents.json", "\"Akwaaba \xE2\x9C\x93\"");
        write(m_assets + "/B.txt", "b");
        write(m_root.filePath("outside.json"), "{}");
        AssetBundle::setDirectoryForTesting(m_assets);
    }
    void cleanupTestCase() { AssetBundle::resetForTesting(); }

    void manifestIsSortedRelativePaths()
    {
        QCOMPARE(AssetBundle::manifest(), QStringList({"assets/B.txt", "assets/content/accents.json", "assets/content/bad.json",
                                                       "assets/content/empty.json", "assets/curriculum/ict_curriculum.json"}));
        QCOMPARE(AssetBundle::localFile("assets/B.txt"), m_assets + "/B.txt");
    }

    void directoryComesFromTheEnvironmentUnlessSet()
    {
        AssetBundle::resetForTesting();
        qputenv("KORVANI_ASSET_DIR", m_assets.toUtf8());
        QCOMPARE(AssetBundle::directory(), m_assets);
        qunsetenv("KORVANI_ASSET_DIR");
        QCOMPARE(AssetBundle::directory(), QCoreApplication::applicationDirPath() + "/assets");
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
        QTest::newRow("climbing back in") << "assets/content/../B.txt" << false << "";
        QTest::newRow("absolute path") << m_root.filePath("outside.json") << false << "";
        QTest::newRow("absolute path inside the bundle") << m_assets + "/B.txt" << false << "";
    }
    void readsListedAssets()
    {
        QFETCH(QString, path);
        QFETCH(bool, reads);
        QFETCH(QString, text);
        const auto outcome = runTask(loadJsonAssetString(path));
        QCOMPARE(!outcome.failed(), reads);
        if (reads) QCOMPARE(*outcome.value, text);
        else QVERIFY(!outcome.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAssetBundle)
#include "tst_asset_bundle.moc"
