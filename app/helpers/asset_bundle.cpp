/*
 * Lists the files of the asset folder once, keeps that sorted list in one process-wide state, and
 * opens only files on the list. directory() picks the folder, and manifest() fills the list on
 * first use through scan(), which keeps only regular, non-link files whose canonical path lies
 * under the folder's canonical path. contains() binary-searches the list, localFile() turns a
 * listed path back into a place on disk, and load() checks that file again before reading it under
 * a size cap. setDirectoryForTesting drops the list so the next call scans again.
 * loadJsonAssetString adds strict UTF-8 decoding on top of load.
 */
#include "helpers/asset_bundle.h"

#include "models/content_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

// Every manifest entry begins with this text, and localFile strips exactly its length:
// "assets/lessons/a.json" becomes "lessons/a.json" under the folder.
const QString kPrefix = QStringLiteral("assets/");

// An empty directoryOverride means no folder was set for tests; an empty manifest means the folder
// has not been scanned yet.
struct BundleState {
    QString directoryOverride;
    std::optional<QStringList> manifest;
};

// A function-local static, created on first use and shared by every AssetBundle call.
BundleState &state()
{
    static BundleState s;
    return s;
}

// A regular file that really lies inside the folder: a link, or a file reached through a linked folder,
// could point at anything on the disk.
bool isPlainFileInside(const QFileInfo &info, const QString &home)
{
    if (info.isSymLink() || !info.isFile()) return false;
    // The added "/" keeps a sibling folder out: for the home "/data/assets", the file
    // "/data/assets2/x" does not count as inside.
    return info.canonicalFilePath().startsWith(home + QLatin1Char('/'));
}

QString canonicalHome(const QString &root)
{
    // Resolves links, and gives the empty text when the path does not exist.
    return QFileInfo(root).canonicalFilePath();
}

QStringList scan(const QString &root)
{
    QStringList out;
    const QString home = canonicalHome(root);
    // A missing folder gives an empty manifest, so every later lookup fails.
    if (home.isEmpty()) return out;
    const QDir base(home);
    QDirIterator it(home, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path is taken relative to the canonical folder, so it matches the folder the
        // iterator walks.
        if (isPlainFileInside(it.fileInfo(), home)) out.append(kPrefix + base.relativeFilePath(file));
    }
    // Sorted because contains() binary-searches the list.
    std::sort(out.begin(), out.end());
    return out;
}

QString megabytes(qint64 bytes)
{
    // Integer division truncates, so 2 * 1024 * 1024 shows as "2 MB" and 64 MiB as "64 MB".
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

} // namespace

QString AssetBundle::directory()
{
    // The folder set for tests wins over the environment variable, which wins over the folder
    // beside the program.
    if (!state().directoryOverride.isEmpty()) return state().directoryOverride;
    const QString fromEnvironment = qEnvironmentVariable("KORVANI_ASSET_DIR");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

void AssetBundle::setDirectoryForTesting(const QString &directory)
{
    state().directoryOverride = directory;
    // Dropping the list makes the next manifest() call scan the new folder.
    state().manifest.reset();
}

void AssetBundle::resetForTesting()
{
    // Puts both fields back to empty, so the folder is chosen and scanned afresh.
    state() = {};
}

const QStringList &AssetBundle::manifest()
{
    // Scans only once; later changes to the folder are not seen until a reset.
    if (!state().manifest) state().manifest = scan(directory());
    return *state().manifest;
}

bool AssetBundle::contains(const QString &path)
{
    // Only an exact, case-sensitive match with a scanned entry passes, so localFile and load never
    // open an unlisted path.
    return std::binary_search(manifest().cbegin(), manifest().cend(), path);
}

QString AssetBundle::localFile(const QString &path)
{
    if (!contains(path)) return {};
    return QDir(directory()).filePath(path.mid(kPrefix.size()));
}

QByteArray AssetBundle::load(const QString &path, qint64 maxBytes)
{
    const QString file = localFile(path);
    if (file.isEmpty()) throw ContentError(QStringLiteral("Unable to load asset: ") + path);
    // Checked again at opening: the folder may have changed since it was listed.
    const QFileInfo info(file);
    if (!isPlainFileInside(info, canonicalHome(directory()))) throw ContentError(QStringLiteral("Unable to load asset: ") + path);
    // The size reported on disk is checked first, so an oversized file is refused before it is
    // opened.
    if (info.size() > maxBytes)
        throw ContentError(QStringLiteral("Asset is too large: %1 (more than %2)").arg(path, megabytes(maxBytes)));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw ContentError(QStringLiteral("Unable to load asset: ") + path);
    // Reads one byte more than the limit, so a file that grew after the size check is still caught
    // as too large.
    const QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw ContentError(QStringLiteral("Asset is too large: %1 (more than %2)").arg(path, megabytes(maxBytes)));
    return bytes;
}

QCoro::Task<QString> loadJsonAssetString(QString path)
{
    const QByteArray bytes = AssetBundle::load(path, AssetBundle::kMaxContentFileBytes);
    // Stateless keeps no partial sequence for a later call, so a truncated character at the end
    // counts as an error; ConvertInitialBom keeps a leading byte-order mark as a character rather
    // than dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw ContentError(QStringLiteral("Asset is not valid UTF-8: ") + path);
    co_return text;
}
