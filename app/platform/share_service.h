#pragma once
// Hands a text and files to the system's share facility. Where the system offers none, each file is saved
// where the user chooses (the dialog opens in Downloads) and a text alone goes to the clipboard; either
// way the page is told where it went.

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

class ShareService {
public:
    // Fails with ShareError when a file cannot be saved.
    static QCoro::Task<ShareOutcome> share(QWidget *context, QString text, QStringList files);

    // The app's own folder for pictures made to be shared, readable by this user only; made on demand.
    static QString pictureFolder();
    // Writes a new file of that name into the picture folder and answers its path. The name must be a bare
    // file name; an existing file is never written through: it is kept (and the call fails) unless
    // `replace` removes it first. Fails with ShareError.
    static QString writePicture(const QString &fileName, const QByteArray &bytes, bool replace = false);

    // Null brings back the system's own (or the save-and-copy fallback where there is none).
    static void setSystemShareForTesting(std::shared_ptr<SystemShare> share);
    // Answers for the user where a file is saved: the chosen path, or empty for a cancelled dialog.
    using SaveChooser = std::function<QString(QWidget *context, const QString &suggestedPath)>;
    static void setSaveChooserForTesting(SaveChooser chooser);
};
