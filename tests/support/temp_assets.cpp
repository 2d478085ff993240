/*
 * Points the asset bundle at a temporary folder and clears the bundle and outline caches whenever
 * that folder changes.
 */
#include "support/temp_assets.h"

#include "helpers/asset_bundle.h"
#include "helpers/subject_progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempAssets::TempAssets()
{
    reset();
}

TempAssets::~TempAssets()
{
    AssetBundle::resetForTesting();
    SubjectProgressLoader::resetForTesting();
}

void TempAssets::write(const QString &path, const QByteArray &bytes)
{
    // Drops the first seven characters, the "assets/" prefix: "assets/a/b.json" becomes "a/b.json"
    // in the folder.
    const QString file = QDir(m_dir.path()).filePath(path.mid(QStringLiteral("assets/").size()));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A failed open or a short write aborts the test.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(file));
    f.close();
    // Resets after each file, so the next read sees it.
    reset();
}

void TempAssets::reset()
{
    // Both caches are cleared before the directory is set.
    AssetBundle::resetForTesting();
    SubjectProgressLoader::resetForTesting();
    AssetBundle::setDirectoryForTesting(m_dir.path());
}
