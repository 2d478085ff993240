#pragma once
// Pictures made from the screen: a view rendered at a fixed pixel ratio and encoded as PNG, and a copy kept
// in the user's Downloads folder (Documents where the system has no Downloads folder).

#include <QByteArray>
#include <QString>

#include <optional>

class QImage;
class QWidget;

class PictureExport {
public:
    // Empty when the view has no size or the image cannot be made.
    static QByteArray renderPng(QWidget *view, double ratio);
    static QByteArray encodePng(const QImage &image);

    // Downloads, else Documents, made with its parents when missing. Fails with ShareError.
    static QString downloadFolder();
    // Where a save dialog opens: Downloads when it exists, else Documents when it exists, else the home
    // folder (a dialog given a folder that does not exist opens in the working folder).
    static QString saveDialogFolder();
    // Writes the bytes under a bare file name into downloadFolder(), replacing an earlier file of that
    // name (a link there is replaced, never written through); answers the path. Fails with ShareError.
    static QString saveDownload(const QString &fileName, const QByteArray &bytes);

    // A part of a file name: every run of characters other than ASCII letters and digits (and the extra
    // characters allowed) becomes one "_".
    static QString fileNamePart(const QString &text, const QString &alsoAllowed = {});

    // Folders in place of the system's; an empty text stands for a system without that folder.
    static void setFoldersForTesting(std::optional<QString> downloads, std::optional<QString> documents);
    static void resetForTesting();
};
