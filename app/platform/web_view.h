#pragma once
// The embedded web view of the activities: loads one asset page from the app's own scheme, runs the
// given scripts at document start, carries the page's handler calls over the web channel, and says
// when each load has stopped. Navigation off the app's pages is refused; outside web links go to the
// system browser, only when the user's own click or key press on the view led to it, and at most one link
// per such input. Console messages of the page are dropped. Escape is never the page's: it goes to the widgets
// that host the view, whatever has focus inside it, so it leaves a full screen as from anywhere else.
//
// The web engine behind it lives in a library of its own (platform/deferred_library.h).

#include "platform/web_bridge.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class WebView : public QWidget {
    Q_OBJECT
public:
    // A script run at document start: main frame only, in the page's world.
    struct PageScript {
        QString name;
        QString source;
    };
    using Factory = WebView *(*)(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent);

    // A view of the web engine; loads its library, or waits for it when it is still loading. Without the
    // library (an incomplete installation) the view's page fails to load.
    static WebView *create(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent = nullptr);
    // Called by the web engine's library as it loads.
    static void setFactory(Factory factory);

    ~WebView() override;

    virtual WebBridge *bridge() const = 0;
    QString assetPath() const { return m_assetPath; }
    // Loads done so far (finished or failed); a reload adds one.
    int loadsStopped() const { return m_loadsStopped; }
    virtual void reload() = 0;
    // Adds a document-start script, or puts it in place of the one of the same name; it runs from the next
    // load on.
    virtual void setDocumentStartScript(const PageScript &script) = 0;

    // The script's result, or an invalid QVariant when it fails or the view goes away first.
    virtual QCoro::Task<QVariant> runJavaScript(const QString &script) = 0;
    virtual void runJavaScriptWithoutWaiting(const QString &script) = 0;

    // How long after the user's input on the view an outside link it led to may still open.
    static constexpr int kLinkInputWindowMs = 2000;
    // Uses up the latest input of the user on the view: true once per input, within the window above.
    bool takeUserInputForLink();

signals:
    void loadStopped(bool ok);
    // The mouse's back button over the page (the page would otherwise go back in its history).
    void backRequested();
    // The page tried to leave the app's pages (an outside link has gone to the browser by then).
    void navigationRefused(const QUrl &url);

protected:
    WebView(const QString &assetPath, QWidget *parent);
    // A finished click, a tap or a key press that can follow a link, on the view.
    void noteUserInput(QEvent *event);
    void forgetUserInput() { m_lastInput.invalidate(); }
    void countStoppedLoad() { ++m_loadsStopped; }

private:
    QString m_assetPath;
    int m_loadsStopped = 0;
    QElapsedTimer m_lastInput;   // invalid when no input is left to open a link with
};
