#pragma once
// One HTTP exchange with a total deadline: the reply is abandoned when the deadline passes, whatever
// the transfer is doing (an idle timeout alone would let a trickling server hold the call for ever).

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;          // 0 when no answer arrived
    QByteArray body;
    bool timedOut = false;
    QString error;           // empty when an answer arrived, whatever its status
    bool answered() const { return status != 0; }
};

class BackendHttp {
public:
    static QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                          std::chrono::milliseconds deadline);

    // A deadline as it runs: tests shrink it.
    static std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds deadline);
    // Tests shrink every deadline by this factor instead of waiting for the real ones.
    static void setDeadlineScaleForTesting(double scale);
    static void resetForTesting();
};
