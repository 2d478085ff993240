#include "platform/web_engine/web_scheme.h"

#include "helpers/asset_bundle.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void WebScheme::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kName).name() == kName) return;
    QWebEngineUrlScheme scheme(kName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl WebScheme::urlFor(const QString &assetPath)
{
    QString relative = assetPath;
    if (relative.startsWith(QStringLiteral("assets/"))) relative = relative.mid(7);
    QUrl url;
    url.setScheme(QString::fromLatin1(kName));
    url.setHost(QString::fromLatin1(kHost));
    url.setPath(QLatin1Char('/') + relative);
    return url;
}

QString WebScheme::assetPathFor(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kName) || url.host() != QLatin1String(kHost)) return {};
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2) return {};
    // The manifest lists plain relative paths, so "..", "." and doubled slashes can never match one.
    return QStringLiteral("assets") + path;
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = WebScheme::assetPathFor(job->requestUrl());
    if (path.isEmpty() || !AssetBundle::contains(path) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray bytes;
    try {
        bytes = AssetBundle::load(path);
    } catch (...) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
    if (mime.startsWith("text/") || mime == "application/javascript" || mime == "application/json") mime += ";charset=utf-8";
    auto *buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(mime, buffer);
}

namespace {
// Pages may use the scheme only once it is registered, and the web engine takes no new scheme once it has
// started: registered as this library loads, before any view exists.
struct SchemeRegistration {
    SchemeRegistration() { WebScheme::registerScheme(); }
};
const SchemeRegistration schemeRegistration;
} // namespace
