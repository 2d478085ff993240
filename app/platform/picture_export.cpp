/*
 * Renders widgets into PNG bytes and finds, and writes into, the folder where exported pictures
 * are kept. Folders come from the system's Downloads location, then Documents, unless a test has
 * set the two injected paths, each of which replaces the system's answer for its folder. An
 * injected empty text makes that folder count as missing. saveDownload checks the name, takes the
 * folder from downloadFolder and writes through replaceFileWith, and each failure is reported as
 * ShareError.
 */
#include "platform/picture_export.h"

#include "platform/share_service.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace {

// Set only by setFoldersForTesting; nullopt means the system location is asked.
std::optional<QString> g_injectedDownloads;
std::optional<QString> g_injectedDocuments;

QString exportFolderOf(const std::optional<QString> &injected, QStandardPaths::StandardLocation location)
{
    // An injected empty text comes back as it is, so callers treat it like a system without that
    // folder.
    return injected ? *injected : QStandardPaths::writableLocation(location);
}

bool isFileNameChar(QChar c, const QString &alsoAllowed)
{
    // Only ASCII letters and digits pass, so an accented letter such as "é" counts as another
    // character.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || alsoAllowed.contains(c);
}

} // namespace

QByteArray PictureExport::renderPng(QWidget *view, double ratio)
{
    if (!view || view->width() <= 0 || view->height() <= 0) return {};
    // The size is in device pixels, rounded up: a 101×50 view at ratio 1.5 gives 152×75, since
    // 151.5 rounds to 152. setDevicePixelRatio then lets the view paint in its own logical
    // coordinates.
    QImage image(int(std::ceil(view->width() * ratio)), int(std::ceil(view->height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, so the fill keeps any area the view leaves
    // unpainted transparent.
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return encodePng(image);
}

QByteArray PictureExport::encodePng(const QImage &image)
{
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    // A buffer that cannot open or an image that cannot be encoded gives empty bytes, never part
    // of a PNG.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png;
}

QString PictureExport::downloadFolder()
{
    QString folder = exportFolderOf(g_injectedDownloads, QStandardPaths::DownloadLocation);
    // Documents is tried only when Downloads is empty; a Downloads path that mkpath cannot create
    // throws instead of falling back.
    if (folder.isEmpty()) folder = exportFolderOf(g_injectedDocuments, QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) throw ShareError(QStringLiteral("There is no Downloads or Documents folder"));
    if (!QDir().mkpath(folder)) throw ShareError(QStringLiteral("Could not create %1").arg(folder));
    return folder;
}

QString PictureExport::saveDialogFolder()
{
    // Unlike downloadFolder, nothing is created here, and a folder is chosen only if it already
    // exists as a directory.
    for (const auto &[injected, location] : {std::pair{&g_injectedDownloads, QStandardPaths::DownloadLocation},
                                             std::pair{&g_injectedDocuments, QStandardPaths::DocumentsLocation}}) {
        const QString folder = exportFolderOf(*injected, location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

QString PictureExport::saveDownload(const QString &fileName, const QByteArray &bytes)
{
    // The name is checked before the folder is made, so a rejected name creates nothing.
    if (!isBareFileName(fileName)) throw ShareError(QStringLiteral("Not a file name: %1").arg(fileName));
    const QString path = downloadFolder() + QLatin1Char('/') + fileName;
    replaceFileWith(path, bytes);
    return path;
}

QString PictureExport::fileNamePart(const QString &text, const QString &alsoAllowed)
{
    QString out;
    bool inRun = false;
    // "Unit 3: Atoms" gives "Unit_3_Atoms": ": " is one run and becomes one "_". With alsoAllowed
    // "-", "a-b c" gives "a-b_c".
    for (const QChar c : text) {
        if (isFileNameChar(c, alsoAllowed)) {
            out.append(c);
            inRun = false;
        } else if (!inRun) {
            out.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    return out;
}

void PictureExport::setFoldersForTesting(std::optional<QString> downloads, std::optional<QString> documents)
{
    g_injectedDownloads = std::move(downloads);
    g_injectedDocuments = std::move(documents);
}

void PictureExport::resetForTesting()
{
    g_injectedDownloads.reset();
    g_injectedDocuments.reset();
}
