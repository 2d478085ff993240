#pragma once
// The embedded web view of the activities: loads one asset page from the app's own scheme, runs the
// given scripts at document start, carries the page's handler calls over the web channel, and says
// when each load has stopped. Navigation off the app's pages is refused; outside web links go to the
// system browser, only when the user's own click or key press on the view led to it, and at most one link
// per such input. Console messages of the page are dropped.

#include "platform/web_bridge.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWebEngineScript>
#include <QWidget>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

class WebView : public QWidget {
    Q_OBJECT
public:
    WebView(const QString &assetPath, const QList<QWebEngineScript> &documentStartScripts, QWidget *parent = nullptr);
    ~WebView() override;

    // One profile for every activity view: the app's scheme, nothing from elsewhere, no outside files.
    static QWebEngineProfile *profile();

    WebBridge *bridge() const { return m_bridge; }
    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const;
    QString assetPath() const { return m_assetPath; }
    // Loads done so far (finished or failed); a reload adds one.
    int loadsStopped() const { return m_loadsStopped; }
    void reload();

    // The script's result, or an invalid QVariant when it fails or the view goes away first.
    QCoro::Task<QVariant> runJavaScript(const QString &script);
    void runJavaScriptWithoutWaiting(const QString &script);

    // The page's own scripts as a user script: main frame only, in the page's world.
    static QWebEngineScript documentStartScript(const QString &name, const QString &source);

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchRenderWidget();
    void noteUserInput(QEvent *event);

    QString m_assetPath;
    QWebEngineView *m_view = nullptr;
    WebBridge *m_bridge = nullptr;
    int m_loadsStopped = 0;
    QElapsedTimer m_lastInput;   // invalid when no input is left to open a link with
};
