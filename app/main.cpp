#include "main.h"

#include "platform/deferred_library.h"
#include "platform/gpu_surface.h"
#include "platform/keyring_connection.h"
#include "services/auth_service.h"
#include "services/narration_service.h"
#include "services/notification_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/async.h"
#include "ui/system_ui.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace {
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Whatever way korvaniMain returns, the libraries' background loads have ended first.
struct PreloadScope {
    ~PreloadScope() { DeferredLibrary::finishPreloading(); }
};
} // namespace

QCoro::Task<Startup> startApplication()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SystemUi::setMode(SystemUi::Mode::EdgeToEdge);

    QString reason;
    bool noRoom = false;
    if (!Store::open(QString::fromLatin1(Store::kMainStore), &reason, &noRoom)) {
        if (noRoom)
            co_return Startup{nullptr, QObject::tr("Korvani Learn cannot start because the disk that holds its data file in \"%1\" "
                                                   "is full (%2). Free some space on that disk and start Korvani Learn again.")
                                           .arg(Store::homeDirectory(), reason)};
        co_return Startup{nullptr, QObject::tr("Korvani Learn cannot start because it cannot open its data file in \"%1\" (%2). "
                                     "Check that the folder exists, that it can be written to, and that Korvani Learn "
                                     "is not already running.")
                             .arg(Store::homeDirectory(), reason)};
    }
    loadThemeMode();
    loadFontScale();
    NarrationService::loadPreferences();
    try {
        co_await AuthService::initialize();
    } catch (...) {
        // The app then runs as if nobody were signed in.
    }
    auto window = std::make_unique<KorvaniApp>();
    if (const store::StoreEngine *progress = Store::box()) {
        using store::StoreEngine;
        window->noticeProgressFiles({progress->damagedCopyPath(), progress->replacedFilePath(),
                                     progress->setAsideCopyPaths() + progress->movedLastRun(StoreEngine::MovedAside::SetAside),
                                     progress->movedLastRun(StoreEngine::MovedAside::Replaced)});
    }
    co_return Startup{std::move(window), {}};
}

QCoro::Task<> setUpReminders()
{
    co_await NotificationService::init();
    co_await NotificationService::requestPermission();
    co_await NotificationService::reschedule();
}

std::unique_ptr<QMessageBox> startupErrorBox(const QString &error)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral(KORVANI_PRODUCT_NAME), error, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    return box;
}

int korvaniMain(int argc, char **argv, const HostHooks &hooks)
{
    // Declared before the application object: the keyring's thread shares nothing with it. Measured against
    // the first read opening the connection: the first frame 9.7 ms sooner on Qt 6.4 (+5.9 to +17.1), 10.2 ms
    // on 6.8 (+4.2 to +17.0).
    KeyringConnection keyring;
    // The GL set-up waits until the window has shown its first frame.
    GpuSurface::deferSharedContext();
    AppTheme::chooseStyleBeforeStart();
    QApplication application(argc, argv);
    // Declared after the application object, so the libraries' background loads end before that object goes.
    PreloadScope preloadScope;
    QApplication::setApplicationName(QStringLiteral(KORVANI_PRODUCT_NAME));
    QApplication::setApplicationVersion(QStringLiteral(KORVANI_VERSION_TEXT));
    qInstallMessageHandler(discardMessage);

    Startup startup = QCoro::waitFor(startApplication());
    if (!startup.window) {
        startupErrorBox(startup.error)->exec();
        return 1;
    }
    if (hooks.windowCreated)
        hooks.windowCreated(startup.window.get());
    else
        startup.window->show();
    runWithoutWaiting(setUpReminders());
    return application.exec();
}
