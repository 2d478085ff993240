#pragma once
// An answer of the exam server, as its routes make it and as it goes on the wire: JSON, the same
// access-control headers on every answer, one request per connection.

#include "platform/net/http_server_compat.h"
#include "store/value.h"

#include <QByteArray>

class QTcpSocket;

struct HttpAnswer {
    int status = 200;
    QByteArray body;   // JSON; none for 204
    int retryAfterSeconds = 0;   // sent as Retry-After when above 0
};

namespace httpanswer {

HttpAnswer jsonAnswer(int status, const ValueMap &body);
// {"error": error}
HttpAnswer errorAnswer(int status, const char *error);

// Every answer carries the same access-control headers and closes its connection.
httpcompat::Headers answerHeaders(const HttpAnswer &answer);
// Writes the answer straight to the socket and closes it once it has gone out.
void sendAndClose(QTcpSocket *socket, const HttpAnswer &answer);

} // namespace httpanswer
