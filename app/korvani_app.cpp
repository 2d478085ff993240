/*
 * Builds the main window: a layer stack whose one layer is the app-lock gate around the root
 * navigator, which starts at the role gate. The constructor gives process-wide services their
 * callbacks: a dialog for device sign-out, and resets to the role gate or the splash screen. These
 * capture the navigator through a QPointer, and the destructor clears them. applyLook re-applies
 * the light or dark theme and the system bar style whenever the theme mode or the text scale
 * changes. noticeProgressFiles queues dialogs about progress files that were restored, moved or
 * damaged, shown once the event loop runs.
 */
#include "korvani_app.h"

#include "platform/gpu_surface.h"
#include "platform/deferred_library.h"
#include "screens/role_gate.h"
#include "screens/splash_screen.h"
#include "services/device_eviction.h"
#include "services/narration_guards.h"
#include "services/root_reset.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/app_lifecycle.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/layer_stack.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "ui/system_ui.h"
#include "ui/transform_effect.h"
#include "ui/window_close_guard.h"
#include "screens/app_lock_gate.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {
// The root navigator's only observer; it lives as long as the process.
NarrationRouteObserver &narrationRouteObserver()
{
    // A function-local static, so the pointer the navigator keeps to its observer stays valid for
    // the whole run.
    static NarrationRouteObserver observer;
    return observer;
}

// A phone with a cross beside it: this device's link was cut.
QIcon phoneLinkEraseIcon()
{
    // Drawn in black on a transparent 48 by 48 pixmap: a rounded phone outline with a short line
    // near its foot, and a cross to its left.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(24, 5, 17, 38), 3, 3);
    painter.drawLine(QPointF(30, 37), QPointF(35, 37));
    painter.drawLine(QPointF(5, 17), QPointF(17, 29));
    painter.drawLine(QPointF(17, 17), QPointF(5, 29));
    return QIcon(pixmap);
}

QCoro::Task<> showSignedOutDialog(QString text)
{
    Navigator *navigator = Navigator::root();
    // Without a root navigator there is nowhere to show the dialog, and the task ends at once.
    if (!navigator) co_return;
    auto *content = new DialogContent(QObject::tr("Signed out"), text);
    const AppTheme &theme = viewTheme();
    content->setIcon(phoneLinkEraseIcon(), theme.scheme().secondary);
    content->addAction(QObject::tr("OK"), DialogContent::ButtonKind::Filled, {});
    auto closed = navigator->showDialog(content);
    // The task finishes only when the dialog closes, so a caller that awaits it resumes after the
    // user has dismissed it.
    co_await closed;
}
DialogContent *toldDialog(const QString &title, const QString &text)
{
    auto *content = new DialogContent(title, text);
    content->addAction(QObject::tr("OK"), DialogContent::ButtonKind::Filled, {});
    return content;
}

QString nativePaths(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths) out.append(QDir::toNativeSeparators(path));
    // One path per line, with the platform's native separators.
    return out.join(u'\n');
}

// The dialogs come one at a time, each awaited before the next, in a fixed order. The QPointer is
// checked before each, since the navigator may be gone by the time an earlier dialog closes.
QCoro::Task<> showProgressFilesDialogs(QPointer<Navigator> navigator, KorvaniApp::ProgressFiles files)
{
    if (navigator && !files.replacedFile.isEmpty())
        co_await navigator->showDialog(toldDialog(QObject::tr("Your progress was put back"),
                                            QObject::tr("Another program put a different file in place of the progress saved on this computer. "
                                                        "Korvani Learn had kept its own copy and has put it back. The other file was moved to:\n%1")
                                                .arg(QDir::toNativeSeparators(files.replacedFile))));
    if (navigator && !files.replacedLastRun.isEmpty())
        co_await navigator->showDialog(toldDialog(QObject::tr("Another file was moved out of the way"),
                                            QObject::tr("While Korvani Learn was last running, another program put a different file in place "
                                                        "of the progress saved on this computer. Korvani Learn kept its own progress in place. "
                                                        "The other file was moved to:\n%1")
                                                .arg(nativePaths(files.replacedLastRun))));
    if (navigator && !files.setAside.isEmpty())
        co_await navigator->showDialog(toldDialog(QObject::tr("A copy of your progress could not be used"),
                                            QObject::tr("Korvani Learn found a copy of its progress that was incomplete or damaged, so it kept "
                                                        "the progress as it was. The copy was moved to:\n%1")
                                                .arg(nativePaths(files.setAside))));
    if (navigator && !files.damagedCopy.isEmpty())
        co_await navigator->showDialog(toldDialog(QObject::tr("Some progress could not be read"),
                                            QObject::tr("Part of the progress saved on this computer was damaged and could not be read, so "
                                                        "Korvani Learn started with what it could read. A copy of the damaged part was kept "
                                                        "in this file:\n%1")
                                                .arg(QDir::toNativeSeparators(files.damagedCopy))));
}
} // namespace

KorvaniApp::KorvaniApp()
{
    setWindowTitle(QStringLiteral(KORVANI_PRODUCT_NAME));
    resize(1280, 720);
    // The narrowest window every page is laid out for; below it rows would be cut off at the right.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // What is not saved yet may hold the window open until the user agrees to lose it.
    windowclose::guard(this);
    // Web views need the web engine and a GPU surface, and sounds and speech their own library: all of it is
    // set up right after the first frame, so that none of it holds up the first page.
    GpuSurface::prepareAfterFirstFrame(this, [] { DeferredLibrary::preloadAll(); });
    // The layer stack sits inside the narration lifecycle guard as the window's central widget;
    // the lock gate, which holds the navigator, is its layer.
    m_layers = new LayerStack;
    setCentralWidget(new NarrationLifecycleGuard(m_layers, this));
    m_navigator = new Navigator;
    // Gives this navigator the root key, which marks it as the app's root.
    m_navigator->setKey(&Navigator::rootKey());
    m_navigator->addObserver(&narrationRouteObserver());
    m_lockGate = new AppLockGate(m_navigator);
    m_layers->addLayer(m_lockGate);

    // The first look is applied without a fade; the window is not visible yet, so a fade would be
    // skipped anyway.
    applyLook(false);
    // Only a change of theme mode fades; a change of text scale applies at once.
    connect(&themeModeNotifier(), &ThemeModeNotifier::changed, this, [this] { applyLook(true); });
    connect(&TextScale::instance(), &TextScale::changed, this, [this] { applyLook(false); });

    AppLifecycle::instance().watchWindow(this);
    // The first page is pushed without the constructor waiting for it to finish.
    runWithoutWaiting(m_navigator->push(new RoleGate));

    DeviceEviction::setDialogPresenter(showSignedOutDialog);
    // Through the QPointer, a reset requested after the navigator is destroyed does nothing.
    RootReset::setToRoleGate([navigator = QPointer<Navigator>(m_navigator)] {
        if (navigator) runWithoutWaiting(navigator->pushAndRemoveUntil(new RoleGate, nullptr));
    });
    RootReset::setToWelcome([navigator = QPointer<Navigator>(m_navigator)] {
        if (navigator) runWithoutWaiting(navigator->pushAndRemoveUntil(new SplashScreen, nullptr));
    });
}

KorvaniApp::~KorvaniApp()
{
    // Clears the callbacks so the services no longer call into this window once it is gone.
    DeviceEviction::setDialogPresenter(nullptr);
    RootReset::setToRoleGate(nullptr);
    RootReset::setToWelcome(nullptr);
}

void KorvaniApp::noticeProgressFiles(const ProgressFiles &files)
{
    // With nothing to report, no timer is started.
    if (files.damagedCopy.isEmpty() && files.replacedFile.isEmpty() && files.setAside.isEmpty() && files.replacedLastRun.isEmpty()) return;
    // After the first page is in place and the window shows.
    QTimer::singleShot(0, this, [navigator = QPointer<Navigator>(m_navigator), files] {
        runWithoutWaiting(showProgressFilesDialogs(navigator, files));
    });
}

void KorvaniApp::applyLook(bool animate)
{
    const bool dark = viewIsDark();
    // The fade grabs the current look first, so it must run before the new theme is applied below.
    if (animate) crossFadeFromCurrentLook();
    (dark ? AppTheme::dark() : AppTheme::light()).applyToApplication(TextScale::effective());
    SystemUiOverlayStyle bars;
    bars.statusBarTransparent = true;
    // Status bar icons are always light; navigation bar icons are light only in dark mode.
    bars.statusBarIconsLight = true;
    bars.navigationBarTransparent = true;
    bars.navigationBarIconsLight = dark;
    SystemUi::setOverlayStyle(bars);
}

void KorvaniApp::crossFadeFromCurrentLook()
{
    // The old look, frozen in a picture over the new one, fades away.
    if (ReducedMotion::animationsDisabled() || !isVisible()) return;
    auto *picture = new QLabel(this);
    picture->setPixmap(m_layers->grab());
    picture->setGeometry(m_layers->geometry());
    // Clicks pass through the picture to the live page beneath it while it fades.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new TransformEffect(picture);
    picture->setGraphicsEffect(effect);
    picture->show();
    picture->raise();
    // The animation is owned by the picture, and the picture is deleted when the animation
    // finishes, so both go away together.
    auto *fade = new QVariantAnimation(picture);
    fade->setDuration(AppTheme::kThemeChangeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    connect(fade, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    fade->start();
}

