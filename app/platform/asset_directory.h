#pragma once
// Where the asset bundle lies: the folder named by KORVANI_ASSET_DIR, else "assets" beside the program.

#include <QString>

QString assetDirectory();
// The file of an asset path relative to the bundle ("sounds/pop.wav").
QString assetFilePath(const QString &relativePath);
void setAssetDirectoryForTesting(const QString &directory);
