#include "platform/web_engine/engine_web_view.h"

#include "platform/external_url.h"
#include "platform/gpu_surface.h"
#include "platform/web_engine/web_scheme.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "ui/async.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

bool isEscape(const QEvent *event)
{
    const QEvent::Type type = event->type();
    return (type == QEvent::KeyPress || type == QEvent::KeyRelease) && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

bool isOutsideWebLink(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// Nothing but the app's own pages (and inline data) is fetched for an activity.
class OutsideRequestBlocker : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1String(WebScheme::kName) || scheme == QLatin1String("data") || scheme == QLatin1String("blob")) return;
        info.block(true);
    }
};

// A page's script can click a link as often as it likes; only a link that the user's own input led to opens.
void openIfTheUserAsked(WebView *owner, const QUrl &url)
{
    if (owner && isOutsideWebLink(url) && owner->takeUserInputForLink()) openExternalUrl(url);
}

// Stands in for a new window that a page asked for: the link goes to the system browser instead.
class LinkCatcherPage : public QWebEnginePage {
public:
    LinkCatcherPage(QWebEngineProfile *profile, WebView *owner, QObject *parent) : QWebEnginePage(profile, parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        openIfTheUserAsked(m_owner, url);
        deleteLater();
        return false;
    }

private:
    QPointer<WebView> m_owner;
};

class ActivityPage : public QWebEnginePage {
public:
    ActivityPage(QWebEngineProfile *profile, WebView *owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (WebScheme::isAppUrl(url)) return true;
        // Frames of the page itself (a preview filled from text) stay inside it.
        if (!isMainFrame && (url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc")))) return true;
        if (isMainFrame && type == NavigationTypeLinkClicked) openIfTheUserAsked(m_owner, url);
        if (m_owner) emit m_owner->navigationRefused(url);
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return new LinkCatcherPage(profile(), m_owner, this); }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    QPointer<WebView> m_owner;
};

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The web channel's page library and the call shim, as one script so that their order holds.
QWebEngineScript bridgeScript()
{
    const QString source = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
                         + resourceText(QStringLiteral(":/web/bridge_shim.js"));
    return EngineWebView::documentStartScript({QStringLiteral("korvani-bridge"), source});
}

// Resumes an awaiting coroutine from the event loop, never from inside a destructor or callback chain.
void completeLater(const std::shared_ptr<OneShot> &shot, const QVariant &value)
{
    QMetaObject::invokeMethod(qApp, [shot, value] { shot->complete(value); }, Qt::QueuedConnection);
}

WebView *createEngineWebView(const QString &assetPath, const QList<WebView::PageScript> &documentStartScripts, QWidget *parent)
{
    return new EngineWebView(assetPath, documentStartScripts, parent);
}

// Every program that has this library, linked or loaded, makes its views with it.
struct EngineRegistration {
    EngineRegistration() { WebView::setFactory(createEngineWebView); }
};
const EngineRegistration engineRegistration;

} // namespace

QWebEngineProfile *EngineWebView::profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile) return profile;
    // Off the record: activities keep nothing on disk between runs.
    profile = new QWebEngineProfile(qApp);
    profile->installUrlSchemeHandler(WebScheme::kName, new AssetSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new OutsideRequestBlocker(profile));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    return profile;
}

QWebEngineScript EngineWebView::documentStartScript(const PageScript &page)
{
    QWebEngineScript script;
    script.setName(page.name);
    script.setSourceCode(page.source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

EngineWebView::EngineWebView(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent)
    : WebView(assetPath, parent)
{
    // Its window must have the GPU surface before the view's own GPU child comes in.
    GpuSurface::prepareWaiting();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    layout->addWidget(m_view);

    auto *page = new ActivityPage(profile(), this);
    m_bridge = new WebBridge(this);
    auto *channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("korvaniBridge"), m_bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    page->scripts().insert(bridgeScript());
    for (const PageScript &script : documentStartScripts) page->scripts().insert(documentStartScript(script));
    m_view->setPage(page);
    // What shows before the page paints and where it paints nothing: white would flash on the dark page.
    followLook(page, [page] { page->setBackgroundColor(viewIsDark() ? viewTheme().pageBackground() : QColor(Qt::white)); });

    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_bridge->forgetDocument();
        forgetUserInput();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        countStoppedLoad();
        // A load within the same document keeps its channel; the shim then introduces itself again.
        runJavaScriptWithoutWaiting(QStringLiteral("window.__korvaniBridgeHello && window.__korvaniBridgeHello();"));
        emit loadStopped(ok);
    });
    m_view->installEventFilter(this);
    watchRenderWidget();
    page->load(WebScheme::urlFor(assetPath));
}

EngineWebView::~EngineWebView() = default;

QWebEnginePage *EngineWebView::page() const
{
    return m_view->page();
}

void EngineWebView::reload()
{
    m_view->page()->triggerAction(QWebEnginePage::Reload);
}

void EngineWebView::setDocumentStartScript(const PageScript &script)
{
    QWebEngineScriptCollection &scripts = m_view->page()->scripts();
    for (const QWebEngineScript &old : scripts.find(script.name)) scripts.remove(old);
    scripts.insert(documentStartScript(script));
}

QCoro::Task<QVariant> EngineWebView::runJavaScript(const QString &script)
{
    auto shot = std::make_shared<OneShot>();
    QWebEnginePage *page = m_view->page();
    // A page that goes first answers nothing; the connection goes with the answer so reloads do not pile them up.
    auto gone = std::make_shared<QMetaObject::Connection>();
    *gone = connect(page, &QObject::destroyed, qApp, [shot] { completeLater(shot, {}); });
    page->runJavaScript(script, QWebEngineScript::MainWorld, [shot, gone](const QVariant &value) {
        QObject::disconnect(*gone);
        completeLater(shot, value);
    });
    const QVariant value = co_await *shot;
    co_return value;
}

void EngineWebView::runJavaScriptWithoutWaiting(const QString &script)
{
    m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

void EngineWebView::watchRenderWidget()
{
    for (QObject *child : m_view->children())
        if (child->isWidgetType()) child->installEventFilter(this);
}

bool EngineWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view) noteUserInput(event);
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        emit backRequested();
        return true;
    }
    if (watched != m_view && isEscape(event)) {
        // Escape is never the page's: the page would keep it (the engine answers for the keys it is given only
        // later, if at all), and the student could not leave by it once they had clicked inside. It goes to the
        // page that hosts the view, as from anywhere else on it.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            QKeyEvent hosted(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(this, &hosted);
        }
        return true;
    }
    return WebView::eventFilter(watched, event);
}
