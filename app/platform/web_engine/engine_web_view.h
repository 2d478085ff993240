#pragma once
// The web view of the activities on the web engine (see platform/web_view.h for what it does). It lives in
// the web engine's own library, which the application library loads after the first frame.

#include "platform/web_view.h"

#include <QWebEngineScript>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

class EngineWebView : public WebView {
    Q_OBJECT
public:
    EngineWebView(const QString &assetPath, const QList<PageScript> &documentStartScripts, QWidget *parent = nullptr);
    ~EngineWebView() override;

    // One profile for every activity view: the app's scheme, nothing from elsewhere, no outside files.
    static QWebEngineProfile *profile();

    WebBridge *bridge() const override { return m_bridge; }
    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const;
    void reload() override;
    void setDocumentStartScript(const PageScript &script) override;

    QCoro::Task<QVariant> runJavaScript(const QString &script) override;
    void runJavaScriptWithoutWaiting(const QString &script) override;

    static QWebEngineScript documentStartScript(const PageScript &script);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchRenderWidget();

    QWebEngineView *m_view = nullptr;
    WebBridge *m_bridge = nullptr;
};
