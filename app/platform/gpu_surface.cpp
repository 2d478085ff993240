#include "platform/gpu_surface.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <QtGui/private/qopenglcontext_p.h>

// A shown window changes to the GPU surface in place, without the rebuild that shows black:
// - Qt 6.8 sets the backing store up for the GPU itself when a GPU child joins a window whose surface type
//   already says so: the public surface type is all it takes.
// - Qt 6.4 and 6.5 set a backing store up for the GPU only as its window is made, and no public call does it
//   later: it is done through Qt's private backing-store interface, which 6.6 changed.
// - 6.6, 6.7 and 6.9 on were not tried: there the window gets its GPU child before it first shows. So does
//   a build that finds itself running on another Qt than the one it was built for (Qt runs programs built
//   for an older minor version, and the private interface differs between them).
// Measured: preparing the GPU child before the first frame instead holds it up 108 ms on Qt 6.4, 234 ms on
// 6.8.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
#include <qpa/qplatformbackingstore.h>
#define KORVANI_GPU_SURFACE_IN_PLACE 1
#define KORVANI_GPU_SURFACE_PRIVATE_STORE 1
#elif QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) && QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
#define KORVANI_GPU_SURFACE_IN_PLACE 1
#endif

namespace {

QOpenGLContext *deferredContext = nullptr;
GpuSurface::ChildFactory childFactory = nullptr;
bool deferredContextTried = false;

QList<QPointer<QWidget>> &waitingWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void deleteDeferredContext()
{
    if (QOpenGLContext::globalShareContext() == deferredContext) qt_gl_set_global_share_context(nullptr);
    delete deferredContext;
    deferredContext = nullptr;
}

// The shared context, made now when start-up left it for later; null where OpenGL does not work.
QOpenGLContext *sharedContext()
{
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (shared && shared == deferredContext && !shared->isValid() && !deferredContextTried) {
        deferredContextTried = true;
        shared->setFormat(QSurfaceFormat::defaultFormat());
        shared->setScreen(QGuiApplication::primaryScreen());
        shared->create();
    }
    return shared && shared->isValid() ? shared : nullptr;
}

// Only X11 keeps one kind of native window for both surfaces; elsewhere the surface type picks the kind.
bool canSwitchInPlace()
{
#ifdef KORVANI_GPU_SURFACE_IN_PLACE
    const QVersionNumber running = QLibraryInfo::version();
    const bool builtFor = running.majorVersion() == QT_VERSION_MAJOR && running.minorVersion() == QT_VERSION_MINOR;
    return builtFor && QGuiApplication::platformName() == QLatin1String("xcb");
#else
    return false;
#endif
}

// Qt rebuilds a window for a GPU child only when its surface type differs, and composes through the GPU
// once the backing store can: both are set here, on the window that already shows.
bool switchInPlace(QWidget *window)
{
#ifdef KORVANI_GPU_SURFACE_IN_PLACE
    QWindow *handle = window->windowHandle();
    QBackingStore *store = window->backingStore();
    if (!canSwitchInPlace() || !handle || !store || !store->handle()) return false;
    handle->setSurfaceType(QSurface::OpenGLSurface);
#ifdef KORVANI_GPU_SURFACE_PRIVATE_STORE
    store->handle()->setRhiConfig(QPlatformBackingStoreRhiConfig(QPlatformBackingStoreRhiConfig::OpenGL));
    if (store->handle()->rhi()) return true;
    handle->setSurfaceType(QSurface::RasterSurface);
    return false;
#else
    return true;
#endif
#else
    Q_UNUSED(window);
    return false;
#endif
}

// Sees the window's first expose, in which its first frame is drawn, and runs `then` just after.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget *window, std::function<void()> then) : QObject(window), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && m_window->windowHandle()) {
            m_window->removeEventFilter(this);
            m_window->windowHandle()->installEventFilter(this);
        } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};

} // namespace

// The web engine needs Qt's shared GL context attribute before the application object, and the application
// object then makes the context at once unless one is set already; only Qt's private setter sets one. Made
// after the first frame instead, the first frame came 54 ms sooner on Qt 6.4, 91 ms on 6.8.
void GpuSurface::deferSharedContext()
{
    if (QCoreApplication::instance() || QOpenGLContext::globalShareContext()) return;
    deferredContext = new QOpenGLContext;
    qt_gl_set_global_share_context(deferredContext);
    qAddPostRoutine(deleteDeferredContext);
}

void GpuSurface::prepare(QWidget *window)
{
    if (!window) return;
    waitingWindows().removeAll(window);
    if (window->findChild<QWidget *>(QLatin1String(kChildName), Qt::FindDirectChildrenOnly)) return;
    if (!sharedContext()) return;
    if (!childFactory) return;
    // A window that already shows must change its surface in place: a rebuild is the black frame this avoids.
    const QWindow *handle = window->windowHandle();
    if (handle && handle->handle() && handle->surfaceType() == QSurface::RasterSurface && !switchInPlace(window)) return;
    QWidget *child = childFactory(window);
    child->setObjectName(QLatin1String(kChildName));
    child->hide();
}

void GpuSurface::setChildFactory(ChildFactory factory)
{
    childFactory = factory;
}

void GpuSurface::prepareAfterFirstFrame(QWidget *window, const std::function<void()> &then)
{
    // Where the surface cannot change in place, the window must have it before it shows.
    if (!canSwitchInPlace() || (window->windowHandle() && window->windowHandle()->handle()))
        prepare(window);
    else
        waitingWindows().append(window);
    new FirstFrameWatch(window, [window, then] {
        if (then) then();
        prepare(window);
    });
}

void GpuSurface::prepareWaiting()
{
    // The web engine takes the shared context as it starts, so it is made here even with no window waiting.
    sharedContext();
    const QList<QPointer<QWidget>> windows = waitingWindows();
    for (const QPointer<QWidget> &window : windows) prepare(window);
}
