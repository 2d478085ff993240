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
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/system_ui.h"
#include "widgets/auth_split_card.h"

#include <QApplication>
#include <QMessageBox>
#include <QSemaphore>
#include <QThreadPool>

#if defined(KORVANI_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif
#include <memory>
#include <thread>
#include <vector>

namespace {
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Start-up work that needs neither the display nor the store runs on threads of its own while the
// application connects to the display and reads the store. What the window's build needs is done before it;
// the rest only before korvaniMain returns.
enum class Until { WindowBuilt, Exit };
std::vector<std::thread> &warmUps(Until until)
{
    static std::vector<std::thread> beforeWindow;
    static std::vector<std::thread> beforeExit;
    return until == Until::WindowBuilt ? beforeWindow : beforeExit;
}
void warmUp(void (*work)(), Until until = Until::WindowBuilt)
{
    warmUps(until).emplace_back(work);
}
// Waits for them; does nothing when none started (a test's start-up).
void finishWarmUp(Until until)
{
    for (std::thread &thread : warmUps(until))
        if (thread.joinable()) thread.join();
    warmUps(until).clear();
}
// Whatever way korvaniMain returns, the warm-up and the libraries' background loads have ended first.
struct WarmUpScope {
    ~WarmUpScope()
    {
        finishWarmUp(Until::WindowBuilt);
        finishWarmUp(Until::Exit);
        DeferredLibrary::finishPreloading();
    }
};

// Before the application object: the font configuration and the looks' colour-space searches.
void warmUpBeforeApplication()
{
#if defined(KORVANI_HAVE_FONTCONFIG)
    FcInit();
#endif
    AppTheme::prepareSchemes();
}
// Qt splits large fills over the global thread pool; the first paint would otherwise wait while its threads
// are made. Each task waits until all have started, so that each gets a thread of its own, and none waits
// for long should the pool be busy with other work.
void startPaintThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount();
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, release] {
            started->release();
            release->tryAcquire(1, 100);
        });
    }
    started->tryAcquire(count, 100);
    release->release(count);
    // The first page's shadow; the first paint waits for it if it is not drawn yet.
    pool->start(&AuthSplitCard::prepareShadow);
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
    QCoro::Task<AuthResult> auth = AuthService::initialize();
    try {
        co_await auth;
    } catch (...) {
        // The app then runs as if nobody were signed in.
    }
    finishWarmUp(Until::WindowBuilt);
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
    // Declared before the application object: the keyring's thread shares nothing with it.
    KeyringConnection keyring;
    warmUp(warmUpBeforeApplication);
    // The GL set-up waits until the window has shown its first frame.
    GpuSurface::deferSharedContext();
    AppTheme::chooseStyleBeforeStart();
    QApplication application(argc, argv);
    // Declared after the application object, so the warm-up ends before that object goes.
    WarmUpScope warmUpScope;
    // What the first paint needs, which is not waited for.
    warmUp(startPaintThreads, Until::Exit);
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
