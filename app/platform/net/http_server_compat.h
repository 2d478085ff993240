#pragma once
// Qt's HTTP server layer as this program's servers use it, the same on each Qt it builds with. Qt 6.5
// gave a handler a responder in place of the socket, and 6.8 passes headers as QHttpHeaders: a server
// derives from HttpServerBase and answers through an HttpExchange, and nothing else names either form.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtGlobal>

#include <memory>
#include <vector>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#error "The HTTP server adapter knows the forms of Qt 6.4 and of Qt 6.8 or later; 6.5 to 6.7 are not built here"
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#define KORVANI_HTTP_RESPONDER_API 1
#else
#define KORVANI_HTTP_RESPONDER_API 0
#endif

namespace httpcompat {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The request's headers in the order they came.
inline Headers requestHeaders(const QHttpServerRequest &request)
{
#if KORVANI_HTTP_RESPONDER_API
    Headers out;
    const QHttpHeaders &headers = request.headers();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QLatin1StringView name = headers.nameAt(i);
        out.append({QByteArray(name.data(), name.size()), headers.valueAt(i).toByteArray()});
    }
    return out;
#else
    return request.headers();
#endif
}

// The value of the request's first header of that name, in any case; empty when there is none.
inline QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : requestHeaders(request))
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Listens on address at a free port and serves it; returns the port, 0 when nothing could be bound.
inline quint16 listenOn(QAbstractHttpServer &server, const QHostAddress &address)
{
    auto *tcp = new QTcpServer(&server);
    if (!tcp->listen(address, 0)) {
        delete tcp;
        return 0;
    }
    server.bind(tcp);
    return tcp->serverPort();
}

// One request's way back to its sender.
class HttpExchange {
public:
    // Qt 6.8 hands the responder in and finishes the request when its own copy goes; 6.4 makes one here.
#if KORVANI_HTTP_RESPONDER_API
    explicit HttpExchange(QHttpServerResponder &responder) : m_responder(&responder) {}
#else
    explicit HttpExchange(QHttpServerResponder &&responder) : HttpExchange(std::make_unique<QHttpServerResponder>(std::move(responder))) {}
#endif

    // The answer: these headers, a Content-Length, and the body (none for 204).
    void write(int status, const Headers &headers, const QByteArray &body)
    {
        const auto code = QHttpServerResponder::StatusCode(status);
#if KORVANI_HTTP_RESPONDER_API
        QHttpHeaders out;
        for (const auto &[name, value] : headers) out.append(name, value);
        m_responder->write(body, out, code);
#else
        m_responder->writeStatusLine(code);
        for (const auto &[name, value] : headers) m_responder->writeHeader(name, value);
        if (status != 204) m_responder->writeHeader("Content-Length", QByteArray::number(body.size()));
        m_responder->writeBody(body);
#endif
    }

    // Leaves the request unanswered, its connection open, for as long as the holder keeps it.
    void hold(std::vector<std::unique_ptr<QHttpServerResponder>> &holder)
    {
        holder.push_back(std::make_unique<QHttpServerResponder>(std::move(*m_responder)));
    }

    // The same way back, to answer later; this one is spent. Qt's responder points at the connection
    // without watching it: the holder answers or drops it before the connection's socket is deleted.
    std::unique_ptr<HttpExchange> later()
    {
        return std::unique_ptr<HttpExchange>(new HttpExchange(std::make_unique<QHttpServerResponder>(std::move(*m_responder))));
    }

private:
    explicit HttpExchange(std::unique_ptr<QHttpServerResponder> owned) : m_owned(std::move(owned)), m_responder(m_owned.get()) {}

    std::unique_ptr<QHttpServerResponder> m_owned;
    QHttpServerResponder *m_responder = nullptr;
};

// A server that answers each request through serve(); a request it declines (false) is answered 404.
class HttpServerBase : public QAbstractHttpServer {
public:
    using QAbstractHttpServer::QAbstractHttpServer;

protected:
    virtual bool serve(const QHttpServerRequest &request, HttpExchange &exchange) = 0;

private:
    static void decline(HttpExchange &exchange) { exchange.write(404, {}, {}); }

#if KORVANI_HTTP_RESPONDER_API
    bool handleRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) final
    {
        HttpExchange exchange(responder);
        if (!serve(request, exchange)) decline(exchange);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QHttpServerResponder &responder) final
    {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
    }
#else
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) final
    {
        HttpExchange exchange(makeResponder(request, socket));
        if (!serve(request, exchange)) decline(exchange);
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) final
    {
        HttpExchange exchange(makeResponder(request, socket));
        decline(exchange);
    }
#endif
};

} // namespace httpcompat

#undef KORVANI_HTTP_RESPONDER_API
