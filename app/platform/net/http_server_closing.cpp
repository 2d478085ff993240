#include "platform/net/http_server_closing.h"

#include <QAbstractHttpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace httpclosing {

void closeAfterAnswers(QAbstractHttpServer *http, int answersOutMs)
{
    for (QTcpServer *tcp : http->findChildren<QTcpServer *>()) tcp->close();
    // Wherever the HTTP layer keeps its connections (Qt 6.8 moves them to a handler of its own).
    auto finishing = std::make_shared<int>(0);
    for (QTcpSocket *socket : http->findChildren<QTcpSocket *>()) {
        const bool answered = socket->state() == QAbstractSocket::ClosingState
                              || (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0);
        if (!answered) {
            socket->abort();
            continue;
        }
        ++*finishing;
        QObject::connect(socket, &QObject::destroyed, http, [http, finishing] {
            if (--*finishing == 0) http->deleteLater();
        });
        socket->disconnectFromHost();
    }
    if (*finishing == 0) {
        http->deleteLater();   // once the current event is over
        return;
    }
    QTimer::singleShot(answersOutMs, http, [http] {
        for (QTcpSocket *socket : http->findChildren<QTcpSocket *>()) socket->abort();
        http->deleteLater();
    });
}

} // namespace httpclosing
