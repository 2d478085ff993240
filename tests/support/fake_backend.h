#pragma once
// A backend on 127.0.0.1 that answers what a test told it to and records every request.

#include "platform/backend_http.h"
#include "platform/net/http_server_compat.h"

#include <QHash>

#include <functional>

#include <memory>
#include <vector>

class FakeBackend : public httpcompat::HttpServerBase {
public:
    struct Request {
        QByteArray method;
        QString path;
        HeaderList headers;
        QByteArray body;
        QString query;   // as sent, percent-encoded
        QByteArray header(const QByteArray &name) const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool never = false;  // keep the connection open and never answer
        std::function<void()> before;   // runs once the request is in, before it is answered
    };

    FakeBackend();
    QString baseUrl() const;

    // Answers for method and path, used in turn; the last one repeats.
    void on(const QByteArray &method, const QString &path, QList<Reply> replies);
    void on(const QByteArray &method, const QString &path, Reply reply) { on(method, path, QList<Reply>{reply}); }
    static Reply json(int status, const QByteArray &body) { return Reply{status, body, false}; }
    static Reply never() { return Reply{0, {}, true}; }

    QList<Request> requests(const QByteArray &method = {}, const QString &path = {}) const;

protected:
    bool serve(const QHttpServerRequest &request, httpcompat::HttpExchange &exchange) override;

private:
    quint16 m_port = 0;
    QHash<QString, QList<Reply>> m_replies;
    QList<Request> m_requests;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};
