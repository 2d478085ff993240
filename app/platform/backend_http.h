#pragma once
// One HTTP exchange with a total deadline and a size limit on the reply: the reply is abandoned when the
// deadline passes, whatever the transfer is doing (an idle timeout alone would let a trickling server hold
// the call for ever), and as soon as its body would pass the limit. The body is read as it arrives, so
// nothing larger than the limit is ever held and no large body is read in one piece.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;          // 0 when no whole answer arrived
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;   // the body (unpacked, when it came compressed) was larger than the call accepts
    QString error;           // empty when an answer arrived, whatever its status
    bool answered() const { return status != 0; }
};

class BackendHttp {
public:
    // `maxReplyBytes` is the largest body the call accepts, counted after unpacking; a larger one is no answer.
    static QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                          std::chrono::milliseconds deadline, qsizetype maxReplyBytes);

    // The exchange itself lives in the network library, which sets it as it loads; until then a call loads
    // that library.
    using Transfer = QCoro::Task<HttpResponse> (*)(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                                   std::chrono::milliseconds deadline, qsizetype maxReplyBytes);
    static void setTransfer(Transfer transfer);

    // Credentials travel only over https, or plain http to this machine.
    static bool mayCarryCredentials(const QUrl &url);

    // A deadline as it runs: tests shrink it.
    static std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds deadline);
    // Tests shrink every deadline by this factor instead of waiting for the real ones.
    static void setDeadlineScaleForTesting(double scale);
    static void resetForTesting();
};
