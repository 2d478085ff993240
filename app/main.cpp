#include "main.h"

#include "platform/gpu_surface.h"
#include "platform/keyring_connection.h"
#include "platform/window_memory.h"
#include "services/auth_service.h"
#include "services/narration_service.h"
#include "services/notification_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/async.h"
#include "ui/system_ui.h"
#include "widgets/auth_split_card.h"
#include "widgets/circular_logo.h"

#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>

#if defined(KORVANI_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif
#include <thread>
#include <vector>

namespace {
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Start-up work that needs neither the display nor the store runs on threads of its own while the
// application connects to the display and reads the store; each is done before the window is built.
std::vector<std::thread> &warmUps()
{
    static std::vector<std::thread> threads;
    return threads;
}
void warmUp(void (*work)())
{
    warmUps().emplace_back(work);
}
// Waits for them; does nothing when none started (a test's start-up).
void finishWarmUp()
{
    for (std::thread &thread : warmUps())
        if (thread.joinable()) thread.join();
    warmUps().clear();
}
// Whatever way korvaniMain returns, the warm-up has ended first.
struct WarmUpScope {
    ~WarmUpScope() { finishWarmUp(); }
};

// Before the application object: the font configuration and the looks' colour-space searches.
void warmUpBeforeApplication()
{
#if defined(KORVANI_HAVE_FONTCONFIG)
    FcInit();
#endif
    AppTheme::prepareSchemes();
}
} // namespace

QCoro::Task<Startup> startApplication()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SystemUi::setMode(SystemUi::Mode::EdgeToEdge);

    QString reason;
    if (!Store::open(QString::fromLatin1(Store::kMainStore), &reason)) {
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
    finishWarmUp();
    auto window = std::make_unique<KorvaniApp>();
    if (const store::StoreEngine *progress = Store::box(); progress && !progress->damagedCopyPath().isEmpty())
        window->noticeUnreadableProgress(progress->damagedCopyPath());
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
    WarmUpScope warmUpScope;
    KeyringConnection::prepareInBackground();
    warmUp(warmUpBeforeApplication);
    // The GL set-up waits until the window has shown its first frame.
    GpuSurface::deferSharedContext();
    QApplication application(argc, argv);
    // The first page's pictures; the asset folder is found from the application object. The shadow is first
    // needed by the first paint, which waits for it if it is not drawn yet, so the window is not held for it.
    warmUp(CircularLogo::prepareImage);
    QThreadPool::globalInstance()->start(&AuthSplitCard::prepareShadow);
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
    else {
        WindowMemory::prepare(startup.window.get());
        startup.window->show();
    }
    runWithoutWaiting(setUpReminders());
    return application.exec();
}
