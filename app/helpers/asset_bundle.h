#pragma once
// The content files that ship beside the program, in an "assets" folder. Paths are the manifest's: relative,
// with "/", starting "assets/". Only a path that the manifest lists is ever opened, because asset paths also
// come from the store and from content files.

#include <QCoroTask>
#include <QString>
#include <QStringList>

class AssetBundle {
public:
    // Far above any real file of the kind: a lesson or outline is tens of kilobytes, a sound a few hundred.
    static constexpr qint64 kMaxContentFileBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxAssetBytes = 64 * 1024 * 1024;

    // The "assets" folder: the one set for tests, else $KORVANI_ASSET_DIR, else beside the program.
    static QString directory();
    static void setDirectoryForTesting(const QString &directory);
    // Forgets the folder set for tests and the manifest read so far.
    static void resetForTesting();

    // Every regular file inside the bundle as "assets/<relative path>", sorted; read once per run. Links are
    // left out, so nothing outside the folder is ever served.
    static const QStringList &manifest();
    static bool contains(const QString &path);
    // The listed file's place on disk, or the empty text for a path the manifest lacks.
    static QString localFile(const QString &path);
    // The bytes of a listed file; ContentError when it is not listed, cannot be read or is larger than maxBytes.
    static QByteArray load(const QString &path, qint64 maxBytes = kMaxAssetBytes);
};

// The whole asset as text, decoded as strict UTF-8; no caching and no trimming. Throws ContentError when the
// path is not in the manifest, the file is larger than a content file may be, or the bytes are not valid UTF-8.
QCoro::Task<QString> loadJsonAssetString(QString path);
