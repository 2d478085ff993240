/*
 * Builds the teacher host's URL from an address, a port and the session code, sends GET and POST
 * requests through BackendHttp with a deadline and a 4 MiB answer cap, and turns each response
 * into a LanReply or an optional map. getObject and postHandIn make the requests, objectOf decodes
 * a JSON object and waitOf reads the lock-out wait from a 429 answer. The plain session, fetchExam
 * and submit keep only the answer. The Reply forms and handIn also keep the status and the wait. A
 * hand-in's answer is decoded through replydecode::offTheWindow and cut down to three keys.
 */
#include "services/net/lan_client.h"

#include "platform/backend_http.h"
#include "platform/backend_http_decode.h"
#include "store/json_codec.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// No exam or session answer comes near this; a larger one is not read.
constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

// Each dot-separated label must be 1 to 63 letters, digits or hyphens, not starting or ending with
// a hyphen, and the whole name is at most 253 characters. An empty label, as in "a..b" or a
// trailing dot, fails the match.
bool isHostName(const QString &host)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty() || host.size() > 253) return false;
    for (const QString &part : host.split(u'.'))
        if (!label.match(part).hasMatch()) return false;
    return true;
}

// Input that is not JSON, or JSON other than an object such as "[1]", gives nullopt.
QCoro::Task<std::optional<ValueMap>> objectOf(QByteArray body)
{
    const std::optional<Value> value = co_await replydecode::json(body);
    if (!value || !value->isMap()) co_return std::nullopt;
    co_return value->toMap();
}

// A lock-out's wait, from the host's answer: whole seconds, at most an hour.
QCoro::Task<std::optional<int>> waitOf(const HttpResponse &response)
{
    // Only a 429 carries a wait; any other status, including 0 for no answer, gives nullopt.
    if (response.status != 429) co_return std::nullopt;
    const std::optional<ValueMap> answer = co_await objectOf(response.body);
    const Value seconds = answer ? answer->value(QStringLiteral("retryAfterSeconds")) : Value();
    // Out-of-range or non-integer values such as 0, 3601 or "5" give no wait at all, not a clamped
    // one.
    if (!seconds.isInt() || seconds.toInt() < 1 || seconds.toInt() > 3600) co_return std::nullopt;
    co_return int(seconds.toInt());
}

QCoro::Task<LanReply> getObject(QString address, QString code, QString path)
{
    const std::optional<QUrl> url = LanClient::url(address, path, code);
    // A malformed address ends as status 0 with neither answer nor wait, the same as no answer
    // from the host.
    if (!url) co_return LanReply{};
    const HttpResponse response = co_await BackendHttp::send("GET", *url, {}, QByteArray(),
                                                             std::chrono::milliseconds(LanClient::kReadDeadlineMs), kMaxAnswerBytes);
    // Awaited apart from the record built of them: GCC 12 mishandles an await inside a braced initialiser.
    LanReply reply{response.status, std::nullopt, std::nullopt};
    // Only a 200 is read for an answer; any other status is read only for a lock-out wait.
    if (response.status == 200) reply.answer = co_await objectOf(response.body);
    else reply.retryAfterSeconds = co_await waitOf(response);
    co_return reply;
}

QCoro::Task<HttpResponse> postHandIn(QString address, QString code, ValueMap body)
{
    const std::optional<QUrl> url = LanClient::url(address, QStringLiteral("/submit"), code);
    if (!url) co_return HttpResponse{};
    HeaderList headers;
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    co_return co_await BackendHttp::send("POST", *url, headers, store::toJson(Value(body)),
                                         std::chrono::milliseconds(LanClient::kSubmitDeadlineMs), kMaxAnswerBytes);
}

// What the student's side reads of a hand-in's answer. The rest goes where it was decoded: a 4 MiB answer of
// half a million keys took the window's thread 74 ms to free.
std::optional<ValueMap> handInAnswerOf(const QByteArray &body)
{
    // Parsed right here; handIn runs this inside its decode lambda, not on the caller's path.
    const std::optional<Value> value = store::parseJson(body);
    if (!value || !value->isMap()) return std::nullopt;
    const ValueMap all = value->toMap();
    ValueMap kept;
    // Only these three keys are kept, and a key the host left out stays out rather than being
    // filled with a default.
    for (const QString &key : {QStringLiteral("ok"), QStringLiteral("score"), QStringLiteral("autoMarkedTotal")})
        if (all.contains(key)) kept.insert(key, all.value(key));
    return kept;
}

} // namespace

std::optional<QUrl> LanClient::url(const QString &address, const QString &path, const QString &code)
{
    // The last colon separates the port, so "[fe80::1]:8080" keeps its inner colons in the host.
    // colon <= 0 rejects both an address with no colon and ":80", whose host is empty.
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon <= 0) return std::nullopt;
    QString host = address.left(colon);
    const QString portText = address.mid(colon + 1);
    // "99999" passes this pattern but fails the range check below; "080" passes both as port 80.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(portText).hasMatch()) return std::nullopt;
    const int port = portText.toInt();
    if (port < 1 || port > 65535) return std::nullopt;
    // A bracketed host must be IPv6. An unbracketed one must be IPv4 or a host name, so
    // "fe80::1:80" is rejected: its host "fe80::1" is neither.
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        const QHostAddress ip(host.mid(1, host.size() - 2));
        if (ip.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    } else if (QHostAddress(host).protocol() != QAbstractSocket::IPv4Protocol && !isHostName(host)) {
        return std::nullopt;
    }
    // Percent-encoding keeps characters that would end the query early: the code "A&B" is sent as
    // "A%26B".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(code));
    QUrl url(QStringLiteral("http://") + address + path + QStringLiteral("?code=") + encoded, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QCoro::Task<std::optional<ValueMap>> LanClient::session(QString address, QString code)
{
    co_return (co_await sessionReply(std::move(address), std::move(code))).answer;
}

QCoro::Task<std::optional<ValueMap>> LanClient::fetchExam(QString address, QString code)
{
    co_return (co_await examReply(std::move(address), std::move(code))).answer;
}

QCoro::Task<LanReply> LanClient::sessionReply(QString address, QString code)
{
    co_return co_await getObject(address, code, QStringLiteral("/session"));
}

QCoro::Task<LanReply> LanClient::examReply(QString address, QString code)
{
    // A 200 without an object under "exam" keeps its status but ends with no answer.
    LanReply reply = co_await getObject(address, code, QStringLiteral("/exam"));
    const Value exam = reply.answer ? reply.answer->value(QStringLiteral("exam")) : Value();
    reply.answer = exam.isMap() ? std::optional<ValueMap>(exam.toMap()) : std::nullopt;
    co_return reply;
}

QCoro::Task<std::optional<ValueMap>> LanClient::submit(QString address, QString code, ValueMap body)
{
    const HttpResponse response = co_await postHandIn(std::move(address), std::move(code), std::move(body));
    // Any status outside 2xx, or 0 for no answer, gives nullopt; unlike handIn, the whole decoded
    // object is returned.
    if (response.status < 200 || response.status > 299) co_return std::nullopt;
    co_return co_await objectOf(response.body);
}

QCoro::Task<LanReply> LanClient::handIn(QString address, QString code, ValueMap body)
{
    const HttpResponse response = co_await postHandIn(std::move(address), std::move(code), std::move(body));
    LanReply reply{response.status, std::nullopt, std::nullopt};
    // A refused or failed hand-in gets no answer, only the lock-out wait when the status is 429.
    if (response.status < 200 || response.status > 299) {
        reply.retryAfterSeconds = co_await waitOf(response);
        co_return reply;
    }
    // The lambda holds its own copy of the body, so it does not depend on response after this
    // point.
    const auto decode = [body = response.body] { return handInAnswerOf(body); };   // named: see offTheWindow
    reply.answer = co_await replydecode::offTheWindow(response.body.size(), decode);
    co_return reply;
}
