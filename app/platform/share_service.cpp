#include "platform/share_service.h"

#include "ui/snack_bar.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>

namespace {

QString suggestedFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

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

// Where the system has no share facility: files are saved where the user chooses, a text alone is copied.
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
            const QString suggested = suggestedFolder() + QLatin1Char('/') + QFileInfo(file).fileName();
            const QString target = g_chooser ? g_chooser(context, suggested) : askWhereToSave(context, suggested);
            if (target.isEmpty()) break;
            // The dialog already asked before replacing a file of that name.
            if (QFileInfo::exists(target) && !QFile::remove(target))
                throw ShareError(QStringLiteral("Could not replace %1").arg(target));
            if (!QFile::copy(file, target)) throw ShareError(QStringLiteral("Could not save %1").arg(target));
            outcome.savedTo.append(target);
        }
        if (outcome.savedTo.isEmpty()) co_return ShareOutcome{};
        tell(context, QStringLiteral("Saved to ") + QDir::toNativeSeparators(outcome.savedTo.join(QStringLiteral(", "))));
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
    if (!QDir().mkpath(folder)) throw ShareError(QStringLiteral("Could not create %1").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool isBareFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
}

QString ShareService::writePicture(const QString &fileName, const QByteArray &bytes, bool replace)
{
    if (!isBareFileName(fileName)) throw ShareError(QStringLiteral("Not a file name: %1").arg(fileName));
    const QString path = pictureFolder() + QLatin1Char('/') + fileName;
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
