#pragma once
// Hands a text and files to the system's share facility. Where the system offers none, each file is saved
// where the user chooses (the dialog opens in Downloads, else Documents, else the home folder) and the
// text goes to the clipboard; either way the page is told where each went.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

enum class ShareStatus { Shared, Saved, Copied, Dismissed };

struct ShareOutcome {
    ShareStatus status = ShareStatus::Dismissed;
    QStringList savedTo;   // the files' new paths when saved
};

// A file that could not be written or copied.
class ShareError : public std::runtime_error {
public:
    explicit ShareError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The system's share facility: takes the text and the files, completes when it returns.
class SystemShare {
public:
    virtual ~SystemShare() = default;
    virtual QCoro::Task<ShareOutcome> share(QWidget *context, QString text, QStringList files) = 0;
};

// A name without any folder part: not empty, ".", ".." and without "/" or "\\".
bool isBareFileName(const QString &fileName);

// Writes the bytes to a new file beside `path` and renames it over `path`: whatever was there, a link
// included, is replaced and never written through. Fails with ShareError, leaving `path` as it was.
void replaceFileWith(const QString &path, const QByteArray &bytes);

class ShareService {
public:
    // Fails with ShareError when a file cannot be saved.
    static QCoro::Task<ShareOutcome> share(QWidget *context, QString text, QStringList files);

    // Shared pictures older than this are removed the next time a picture is written.
    static constexpr qint64 kPictureLifetimeMs = 24 * 60 * 60 * 1000;

    // The app's own folder for pictures made to be shared, readable by this user only; made on demand.
    // A link in its place is removed, never followed, and a real folder is made. Fails with ShareError.
    static QString pictureFolder();
    // Writes a new file of that name into the picture folder and answers its path, after removing the
    // folder's pictures that are more than a day old. The name must be a bare file name; an existing file
    // is never written through: it is kept (and the call fails) unless `replace` removes it first. Fails
    // with ShareError.
    static QString writePicture(const QString &fileName, const QByteArray &bytes, bool replace = false);

    // Null brings back the system's own (or the save-and-copy fallback where there is none).
    static void setSystemShareForTesting(std::shared_ptr<SystemShare> share);
    // Answers for the user where a file is saved: the chosen path, or empty for a cancelled dialog.
    using SaveChooser = std::function<QString(QWidget *context, const QString &suggestedPath)>;
    static void setSaveChooserForTesting(SaveChooser chooser);
};
