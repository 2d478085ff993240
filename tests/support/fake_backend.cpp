/*
 * Serves a loopback HTTP backend for tests. The constructor binds it on a local port and on()
 * queues canned replies per method and path. serve() records each incoming request before
 * answering from that queue. Routes are keyed by method and path only, so the query plays no part
 * in matching but is kept on the recorded request.
 */
#include "support/fake_backend.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace {
// Joins method and path with one space, e.g. "POST" and "/v1/x" give "POST /v1/x"; on() and
// serve() must build keys the same way or no reply is found.
QString routeKey(const QByteArray &method, const QString &path) { return QString::fromLatin1(method) + u' ' + path; }

// Methods other than the five listed are all recorded as "OTHER", so a route set under any other
// method name never matches.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
} // namespace

QByteArray FakeBackend::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

FakeBackend::FakeBackend()
{
    m_port = httpcompat::listenOn(*this, QHostAddress::LocalHost);
}

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void FakeBackend::on(const QByteArray &method, const QString &path, QList<Reply> replies)
{
    m_replies[routeKey(method, path)] = std::move(replies);
}

QList<FakeBackend::Request> FakeBackend::requests(const QByteArray &method, const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if ((method.isEmpty() || r.method == method) && (path.isEmpty() || r.path == path)) out.append(r);
    return out;
}

bool FakeBackend::serve(const QHttpServerRequest &request, httpcompat::HttpExchange &exchange)
{
    Request recorded{methodName(request.method()), request.url().path(), httpcompat::requestHeaders(request),
                     request.body(), request.url().query(QUrl::FullyEncoded)};
    m_requests.append(recorded);
    auto it = m_replies.find(routeKey(recorded.method, recorded.path));
    if (it == m_replies.end() || it->isEmpty()) return false;
    // With replies [A, B] the first request takes A, leaving [B], and B then answers every later
    // request; a route with no replies makes serve return false.
    const Reply reply = it->size() > 1 ? it->takeFirst() : it->first();
    if (reply.before) reply.before();
    if (reply.never) {
        exchange.hold(m_held);
        return true;
    }
    // Each answer closes its connection: Qt 6.8's server now and then leaves a request that arrives on a
    // kept-alive connection unanswered, which held a test's call to its deadline about one run in twenty.
    exchange.write(reply.status, {{"Content-Type", "application/json"}, {"Connection", "close"}}, reply.body);
    return true;
}
