#include "platform/share_service.h"

#include "platform/picture_export.h"
#include "store/store_files.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWidget>

namespace {

QString askWhereToSave(QWidget *context, const QString &suggestedPath)
{
    const QString suffix = QFileInfo(suggestedPath).suffix();
    const QString filter = suffix.isEmpty() ? QStringLiteral("All files (*)")
                                            : QStringLiteral("%1 file (*.%2)").arg(suffix.toUpper(), suffix);
    return QFileDialog::getSaveFileName(context ? context->window() : nullptr, QStringLiteral("Save a copy"),
                                        suggestedPath, filter);
}

ShareService::SaveChooser g_chooser;
std::shared_ptr<SystemShare> g_system;

void tell(QWidget *context, const QString &text)
{
    if (SnackBarHost *snacks = context ? SnackBarHost::of(context) : nullptr) snacks->show(text, 4000);
}

QByteArray readSharedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ShareError(QStringLiteral("Could not read %1").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw ShareError(QStringLiteral("Could not read %1").arg(path));
    return bytes;
}

// Only plain files are the app's own pictures: anything else found there is left alone. Ages are the file
// system's, so they are measured against the system's clock.
void removeOldPictures(const QString &folder)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink()) continue;
        if (now - entry.lastModified().toMSecsSinceEpoch() >= ShareService::kPictureLifetimeMs)
            QFile::remove(entry.filePath());
    }
}

// Where the system has no share facility: files are saved where the user chooses and the text, which
// has nowhere else to go, is copied to the clipboard.
class SaveOrCopyShare : public SystemShare {
public:
    QCoro::Task<ShareOutcome> share(QWidget *context, QString text, QStringList files) override
    {
        if (files.isEmpty()) {
            if (text.isEmpty()) co_return ShareOutcome{};
            QGuiApplication::clipboard()->setText(text);
            tell(context, QStringLiteral("Copied to the clipboard."));
            co_return ShareOutcome{ShareStatus::Copied, {}};
        }
        ShareOutcome outcome{ShareStatus::Saved, {}};
        for (const QString &file : files) {
            const QString suggested = PictureExport::saveDialogFolder() + QLatin1Char('/') + QFileInfo(file).fileName();
            const QString target = g_chooser ? g_chooser(context, suggested) : askWhereToSave(context, suggested);
            if (target.isEmpty()) break;
            // The dialog already asked before replacing a file of that name.
            replaceFileWith(target, readSharedFile(file));
            outcome.savedTo.append(target);
        }
        if (outcome.savedTo.isEmpty()) co_return ShareOutcome{};
        QString told = QStringLiteral("Saved to ") + QDir::toNativeSeparators(outcome.savedTo.join(QStringLiteral(", ")));
        if (!text.isEmpty()) {
            QGuiApplication::clipboard()->setText(text);
            told += QStringLiteral("; the message was copied to the clipboard.");
        }
        tell(context, told);
        co_return outcome;
    }
};

} // namespace

QCoro::Task<ShareOutcome> ShareService::share(QWidget *context, QString text, QStringList files)
{
    // Held here: a test may put another facility in place while this one is still open.
    static SaveOrCopyShare fallback;
    std::shared_ptr<SystemShare> held = g_system;
    SystemShare &facility = held ? *held : fallback;
    co_return co_await facility.share(context, std::move(text), std::move(files));
}

QString ShareService::pictureFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) throw ShareError(QStringLiteral("There is no folder for shared pictures"));
    const QString folder = cache + QStringLiteral("/shared");
    // The entry itself is looked at, not what it points to: a link there is removed, never written through.
    if (const QFileInfo entry(folder); entry.isSymLink() || entry.isJunction()) {
        if (!QFile::remove(folder) && !QDir().rmdir(folder))
            throw ShareError(QStringLiteral("Could not remove the link %1").arg(folder));
    }
    if (!QDir().mkpath(folder)) throw ShareError(QStringLiteral("Could not create %1").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool isBareFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
}

void replaceFileWith(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    QFile file;
    bool created = false;
    // A new file of a name nobody can have guessed, in the target's folder so the rename stays on one disk.
    for (int attempt = 0; attempt < 8 && !created; ++attempt) {
        file.setFileName(QStringLiteral("%1/.%2.%3.part")
                             .arg(target.absolutePath(), target.fileName())
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        created = file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                | QFile::WriteOther);
    }
    // On the disk before it takes the name: after a crash or power cut the name holds the old file or the
    // whole new one, never an empty or partial one.
    const bool written = created && file.write(bytes) == bytes.size() && file.flush()
                      && store::files::syncFile(file.handle());
    file.close();
    // A rename replaces the name itself: a link there goes, and what it pointed at stays as it was.
    if (!written || !store::files::replaceFile(file.fileName(), path)) {
        if (created) QFile::remove(file.fileName());
        throw ShareError(QStringLiteral("Could not write %1").arg(path));
    }
}

QString ShareService::writePicture(const QString &fileName, const QByteArray &bytes, bool replace)
{
    if (!isBareFileName(fileName)) throw ShareError(QStringLiteral("Not a file name: %1").arg(fileName));
    const QString folder = pictureFolder();
    removeOldPictures(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    // Removing an entry removes a link itself, never what it points at.
    if (replace) QFile::remove(path);
    QFile file(path);
    // NewOnly creates the file or fails: a file or link already there is never written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw ShareError(QStringLiteral("Could not create %1").arg(path));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        throw ShareError(QStringLiteral("Could not write %1").arg(path));
    }
    return path;
}

void ShareService::setSystemShareForTesting(std::shared_ptr<SystemShare> share) { g_system = std::move(share); }

void ShareService::setSaveChooserForTesting(SaveChooser chooser) { g_chooser = std::move(chooser); }
