#include "platform/web_view.h"

#include "platform/gpu_surface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QMouseEvent>
#include <QTimer>

#include <future>
#include <mutex>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace {

WebView::Factory registeredFactory = nullptr;

// Where the web engine's library lies: beside this library.
QString engineLibraryPath()
{
    QString folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_UNIX
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&engineLibraryPath), &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QDir(folder).filePath(QStringLiteral("app_web"));
}

// Loading maps and relocates the web engine itself, a large library: done off the UI thread when it can be.
WebView::Factory loadEngine()
{
    if (registeredFactory) return registeredFactory;
    // Loaded for the rest of the process; the library registers its factory as it loads.
    auto *library = new QLibrary(engineLibraryPath());
    library->load();
    return registeredFactory;
}

std::shared_future<WebView::Factory> &engineLoad()
{
    static std::shared_future<WebView::Factory> load;
    return load;
}

std::once_flag &engineLoadStarted()
{
    static std::once_flag started;
    return started;
}

// Stands in when the web engine's library is missing: the page's load simply fails.
class MissingEngineView : public WebView {
public:
    MissingEngineView(const QString &assetPath, QWidget *parent) : WebView(assetPath, parent), m_bridge(new WebBridge(this))
    {
        QTimer::singleShot(0, this, [this] {
            countStoppedLoad();
            emit loadStopped(false);
        });
    }
    WebBridge *bridge() const override { return m_bridge; }
    void reload() override {}
    QCoro::Task<QVariant> runJavaScript(const QString &) override { co_return QVariant(); }
    void runJavaScriptWithoutWaiting(const QString &) override {}

private:
    WebBridge *m_bridge;
};

// Activities are local pages with no business on the network: without a proxy this leaves a page's peer
// connections no way to send UDP, which the request interceptor never sees.
void turnOffPeerToPeerUdp()
{
    const QByteArray flag = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag)) return;
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

// Before the QApplication is made: the shared GL contexts, which the web engine asks for; and the engine's
// switches, set here on the UI thread rather than where the engine's library loads. Every program that
// links this library gets them.
struct EarlyWebSetup {
    EarlyWebSetup()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        turnOffPeerToPeerUdp();
    }
};
const EarlyWebSetup earlyWebSetup;

} // namespace

void WebView::preloadEngine()
{
    std::call_once(engineLoadStarted(), [] { engineLoad() = std::async(std::launch::async, loadEngine).share(); });
}

void WebView::setFactory(Factory factory)
{
    registeredFactory = factory;
}

WebView *WebView::create(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent)
{
    std::call_once(engineLoadStarted(), [] {
        std::promise<Factory> loaded;
        loaded.set_value(loadEngine());
        engineLoad() = loaded.get_future().share();
    });
    const Factory factory = engineLoad().get();
    if (!factory) return new MissingEngineView(assetPath, parent);
    // The web engine takes the shared GL context as it starts, and the view's window needs its GPU surface.
    GpuSurface::prepareWaiting();
    return factory(assetPath, documentStartScripts, parent);
}

WebView::WebView(const QString &assetPath, QWidget *parent) : QWidget(parent), m_assetPath(assetPath) {}

WebView::~WebView() = default;

bool WebView::takeUserInputForLink()
{
    const bool fresh = m_lastInput.isValid() && !m_lastInput.hasExpired(kLinkInputWindowMs);
    m_lastInput.invalidate();
    return fresh;
}

void WebView::noteUserInput(QEvent *event)
{
    bool input = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: input = static_cast<QMouseEvent *>(event)->button() != Qt::BackButton; break;
    case QEvent::TouchEnd: input = true; break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        input = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        break;
    }
    default: break;
    }
    if (input) m_lastInput.start();
}
