// The HTTP exchange itself, over Qt's network library, which the first frame does not wait for.
#include "platform/backend_http.h"

#include "platform/backend_http_decode.h"
#include "platform/backend_http_unpack.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {
// The transfer pauses while this much waits unread, so a fast server cannot run ahead of the limit.
constexpr qint64 kReadChunkBytes = 256 * 1024;

QNetworkAccessManager &manager()
{
    static QNetworkAccessManager *instance = [] {
        auto *m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *instance;
}

// What one reply has given so far. Shared with the reply's handlers, which may outlive the waiting call:
// abort() finishes the reply at once, and the call resumes and returns inside it.
struct Transfer {
    // Kept in the pieces it came in and joined once at the end: growing one array would copy it over and
    // over and, for a moment, hold it twice and more.
    QByteArrayList pieces;
    qsizetype size = 0;
    qint64 received = 0;                    // as it came over the wire, before any unpacking
    qsizetype limit = 0;
    bool encodingKnown = false;
    bool packed = false;                    // unpacked once whole, on a worker
    QByteArray encoding;
    bool timedOut = false;
    bool tooLarge = false;
    bool unreadable = false;                // packed in a way we do not read, or broken on the way
    bool stopped() const { return timedOut || tooLarge || unreadable; }
};

void stop(QNetworkReply *reply, Transfer &transfer, bool tooLarge)
{
    (tooLarge ? transfer.tooLarge : transfer.unreadable) = true;
    transfer.pieces.clear();
    reply->abort();
}

// Packed, a body of the limit takes a few bytes more for every 64 KiB block that would not pack.
qsizetype packedLimit(qsizetype limit) { return limit + limit / 1024 + 1024; }

// Takes what has arrived, or stops the reply when that would pass the limit; the excess is never read. A
// packed body is kept as it came: unpacking a small bomb to the limit held the window's thread for a
// quarter of a second, so it is unpacked on a worker once it is whole, still never past the limit.
void take(QNetworkReply *reply, Transfer &transfer)
{
    if (transfer.stopped()) return;
    if (!transfer.encodingKnown) {
        transfer.encodingKnown = true;
        transfer.encoding = reply->rawHeader("Content-Encoding");
        const std::optional<BodyUnpacker> unpacker = BodyUnpacker::forEncoding(transfer.encoding);
        transfer.packed = unpacker.has_value();
        if (unpacker && !unpacker->readable()) return stop(reply, transfer, false);
    }
    const qint64 waiting = reply->bytesAvailable();
    if (waiting <= 0) return;
    const qsizetype limit = transfer.packed ? packedLimit(transfer.limit) : transfer.limit;
    if (transfer.size + waiting > limit) return stop(reply, transfer, true);
    transfer.pieces.append(reply->read(waiting));
    transfer.size += transfer.pieces.last().size();
    transfer.received += transfer.pieces.last().size();
}

// The packed body unpacked on a worker, or the reply marked too large or unreadable.
QCoro::Task<> unpack(Transfer &transfer)
{
    const auto work = [pieces = transfer.pieces, encoding = transfer.encoding, limit = transfer.limit] {
        return BodyUnpacker::unpackAll(encoding, pieces, limit);
    };   // named: see onWorker
    transfer.pieces.clear();
    BodyUnpacker::Whole whole = co_await onWorker(work);
    if (whole.step == BodyUnpacker::Step::tooLarge) transfer.tooLarge = true;
    else if (whole.step == BodyUnpacker::Step::broken) transfer.unreadable = true;
    else transfer.pieces = {std::move(whole.body)};
}

// A server that announces more than the call accepts is refused before its body is read.
void checkAnnouncedLength(QNetworkReply *reply, Transfer &transfer)
{
    if (transfer.stopped()) return;
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > transfer.limit) stop(reply, transfer, true);
}

// Qt reports an answer's error status (404, 500...) as an error of its own, from a range of its own; any
// other error (the connection dropped, the body cut short of its length or of its last chunk) means the
// answer never came whole.
bool endedInError(const QNetworkReply *reply, int status, qint64 received)
{
    // Qt reports a body cut short of its announced length as an error, though not every time: a close of
    // the connection that races the last read can pass for the end. The count settles it.
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && status != 204 && status != 304 && received != announced) return true;
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) return false;
    if (status < 400) return true;
    const bool fromStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
                            || error == QNetworkReply::ProtocolInvalidOperationError
                            || error == QNetworkReply::ProxyAuthenticationRequiredError
                            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return !fromStatus;
}

QNetworkRequest requestFor(const QUrl &url, const HeaderList &headers)
{
    QNetworkRequest request(url);
    // Naming the encodings ourselves leaves the body packed for us to unpack within the limit; Qt would
    // unpack it on its own, well past any limit of ours, before it tells us a byte.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

// Qt passes the read buffer's size on to the transfer only once the request is under way, which for a
// request with a body is later than its creation; each of these signals comes after that point.
void limitUnreadBytes(QNetworkReply *reply)
{
    const auto apply = [reply] { reply->setReadBufferSize(kReadChunkBytes); };
    apply();
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, apply);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, apply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, apply);
}

QCoro::Task<HttpResponse> transferOnce(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                       std::chrono::milliseconds deadline, qsizetype maxReplyBytes)
{
    const QNetworkRequest request = requestFor(url, headers);
    QNetworkReply *reply = body.isNull() && method != "PUT" && method != "POST"
                               ? manager().sendCustomRequest(request, method)
                               : manager().sendCustomRequest(request, method, body);
    limitUnreadBytes(reply);
    auto transfer = std::make_shared<Transfer>();
    transfer->limit = qMax<qsizetype>(0, maxReplyBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer] { checkAnnouncedLength(reply, *transfer); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] { take(reply, *transfer); });
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    timer->start(BackendHttp::scaledDeadline(deadline));

    co_await reply;
    timer->stop();
    take(reply, *transfer);
    if (transfer->packed && !transfer->stopped()) co_await unpack(*transfer);

    HttpResponse response;
    response.timedOut = transfer->timedOut;
    response.tooLarge = transfer->tooLarge;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (transfer->timedOut) {
        response.error = QStringLiteral("The request timed out.");
    } else if (transfer->tooLarge) {
        response.error = QStringLiteral("The answer was larger than expected.");
    } else if (transfer->unreadable) {
        response.error = QStringLiteral("The answer could not be read.");
    } else if (status != 0 && endedInError(reply, status, transfer->received)) {
        response.error = QStringLiteral("The answer was cut short.");
    } else {
        response.status = status;
        response.body = transfer->pieces.join();
        transfer->pieces.clear();
        if (response.status == 0)
            response.error = reply->errorString().isEmpty() ? QStringLiteral("No answer from the server.")
                                                            : reply->errorString();
    }
    reply->deleteLater();
    co_return response;
}

struct TransferRegistration {
    TransferRegistration() { BackendHttp::setTransfer(&transferOnce); }
};
const TransferRegistration transferRegistration;

} // namespace
