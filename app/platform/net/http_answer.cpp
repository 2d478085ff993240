/*
 * Builds the program's HTTP answers: jsonAnswer and errorAnswer pair a status with a JSON body,
 * answerHeaders gives the headers every answer carries, and sendAndClose turns an answer into raw
 * HTTP/1.1 bytes on a socket and closes it. The raw bytes are assembled by serialised from
 * reasonPhrase and answerHeaders, so an answer sent this way carries the same headers as one built
 * from answerHeaders elsewhere.
 */
#include "platform/net/http_answer.h"

#include "store/json_codec.h"

#include <QTcpSocket>

namespace httpanswer {

HttpAnswer jsonAnswer(int status, const ValueMap &body) { return {status, store::toJson(Value(body))}; }
// The body is a JSON object with the one key "error", made through jsonAnswer.
HttpAnswer errorAnswer(int status, const char *error) { return jsonAnswer(status, {{QStringLiteral("error"), error}}); }

httpcompat::Headers answerHeaders(const HttpAnswer &answer)
{
    httpcompat::Headers headers{{"Access-Control-Allow-Origin", "*"},
                                {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                {"Access-Control-Allow-Headers", "Content-Type"}};
    // A 204 carries no body, so it gets no Content-Type here, and serialised also leaves out its
    // Content-Length and body.
    if (answer.status != 204) headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
    if (answer.retryAfterSeconds > 0) headers.emplaceBack("Retry-After", QByteArray::number(answer.retryAfterSeconds));
    // Every answer ends its connection, since each connection serves one request.
    headers.emplaceBack("Connection", "close");
    return headers;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    // Codes not listed still get a phrase: a 5xx becomes "Internal Server Error" and any other
    // becomes "Error", so 418 goes out as "HTTP/1.1 418 Error".
    default: return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// The whole answer as bytes, for requests the HTTP layer never sees.
QByteArray serialised(const HttpAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answerHeaders(answer)) out += name + ": " + value + "\r\n";
    if (answer.status != 204) out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "\r\n";
    if (answer.status != 204) out += answer.body;
    return out;
}

} // namespace

void sendAndClose(QTcpSocket *socket, const HttpAnswer &answer)
{
    socket->write(serialised(answer));
    // disconnectFromHost closes only once the written bytes have gone out, so the answer is not
    // cut off as it would be by abort.
    socket->disconnectFromHost();
}

} // namespace httpanswer
