#include "platform/web_view.h"

#include "platform/deferred_library.h"
#include "platform/gpu_surface.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

WebView::Factory registeredFactory = nullptr;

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
    void setDocumentStartScript(const PageScript &) override {}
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

void WebView::setFactory(Factory factory)
{
    registeredFactory = factory;
}

WebView *WebView::create(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent)
{
    DeferredLibrary::load(DeferredLibrary::kWeb);
    const Factory factory = registeredFactory;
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
