#include "helpers/asset_bundle.h"

#include "models/content_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

const QString kPrefix = QStringLiteral("assets/");

struct BundleState {
    QString directoryOverride;
    std::optional<QStringList> manifest;
};

BundleState &state()
{
    static BundleState s;
    return s;
}

QStringList scan(const QString &root)
{
    QStringList out;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(kPrefix + base.relativeFilePath(it.next()));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

QString AssetBundle::directory()
{
    if (!state().directoryOverride.isEmpty()) return state().directoryOverride;
    const QString fromEnvironment = qEnvironmentVariable("KORVANI_ASSET_DIR");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

void AssetBundle::setDirectoryForTesting(const QString &directory)
{
    state().directoryOverride = directory;
    state().manifest.reset();
}

void AssetBundle::resetForTesting()
{
    state() = {};
}

const QStringList &AssetBundle::manifest()
{
    if (!state().manifest) state().manifest = scan(directory());
    return *state().manifest;
}

bool AssetBundle::contains(const QString &path)
{
    return std::binary_search(manifest().cbegin(), manifest().cend(), path);
}

QString AssetBundle::localFile(const QString &path)
{
    if (!contains(path)) return {};
    return QDir(directory()).filePath(path.mid(kPrefix.size()));
}

QByteArray AssetBundle::load(const QString &path)
{
    const QString file = localFile(path);
    if (file.isEmpty()) throw ContentError(QStringLiteral("Unable to load asset: ") + path);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw ContentError(QStringLiteral("Unable to load asset: ") + path);
    return f.readAll();
}

QCoro::Task<QString> loadJsonAssetString(QString path)
{
    const QByteArray bytes = AssetBundle::load(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw ContentError(QStringLiteral("Asset is not valid UTF-8: ") + path);
    co_return text;
}
