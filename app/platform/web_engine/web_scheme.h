#pragma once
// The app-private URL scheme that web activities load from: "korvani://assets/<path>" serves the asset
// bundle's "assets/<path>", and nothing else. Pages of this origin are the only ones the bridge answers.

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class WebScheme {
public:
    static constexpr char kName[] = "korvani";
    static constexpr char kHost[] = "assets";

    // Done as the web engine's library loads (a static initialiser does it).
    static void registerScheme();
    static QUrl urlFor(const QString &assetPath);
    // The asset path a URL of this scheme names, or the empty text for any other URL.
    static QString assetPathFor(const QUrl &url);
    static bool isAppUrl(const QUrl &url) { return !assetPathFor(url).isEmpty(); }
};

// Serves listed assets only; anything else fails as "not found".
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
