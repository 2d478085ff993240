/*
 * Finds the asset folder in a fixed order: a test override, then the KORVANI_ASSET_DIR variable,
 * then "assets" beside the executable.
 */
#include "platform/asset_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridden()
{
    static QString directory;
    return directory;
}
} // namespace

QString assetDirectory()
{
    // Empty text counts as no override, so setting it to empty brings back the normal lookup.
    if (!overridden().isEmpty()) return overridden();
    const QString fromEnvironment = qEnvironmentVariable("KORVANI_ASSET_DIR");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}

QString assetFilePath(const QString &relativePath)
{
    return QDir(assetDirectory()).filePath(relativePath);
}

void setAssetDirectoryForTesting(const QString &directory)
{
    overridden() = directory;
}
