/*
 * Runs one HTTP exchange through a single process-wide manager that never follows redirects. A
 * single-shot timer aborts the reply when the deadline runs out. The coroutine always waits for
 * the reply to finish, then fills an HttpResponse: a timeout gives status 0 and a fixed message,
 * otherwise the status and body are read. Tests scale every deadline through one shared factor.
 */
#include "services/backend_http.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {
double g_deadlineScale = 1.0;

QNetworkAccessManager &manager()
{
    // Created on first use and never deleted, so it outlives every reply it hands out.
    static QNetworkAccessManager *instance = [] {
        auto *m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *instance;
}
} // namespace

QCoro::Task<HttpResponse> BackendHttp::send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                            std::chrono::milliseconds deadline)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    // Always goes to the network and never answers from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // A null body with any method other than PUT or POST is sent with no body. PUT and POST always
    // use the body overload, even when the body is null.
    QNetworkReply *reply = body.isNull() && method != "PUT" && method != "POST"
                               ? manager().sendCustomRequest(request, method)
                               : manager().sendCustomRequest(request, method, body);
    QPointer<QNetworkReply> guard(reply);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The reply is the context object, so the connection ends with the reply. timedOut lives in
    // this coroutine frame, and the timer that writes it is stopped right after the await.
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    timer.start(scaledDeadline(deadline));

    co_await reply;
    timer.stop();

    HttpResponse response;
    response.timedOut = timedOut;
    if (timedOut) {
        response.error = QStringLiteral("The request timed out.");
    } else {
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.body = reply->readAll();
        // Status 0 means no HTTP answer arrived; any status an answer carries, even 500, leaves
        // error empty.
        if (response.status == 0)
            response.error = reply->errorString().isEmpty() ? QStringLiteral("No answer from the server.")
                                                            : reply->errorString();
    }
    reply->deleteLater();
    co_return response;
}

std::chrono::milliseconds BackendHttp::scaledDeadline(std::chrono::milliseconds deadline)
{
    // Never below 1 ms. A 20 s deadline at scale 0.001 gives 20 ms, while at scale 0.00001 it
    // gives 0.2 ms, which truncates to 0 and is raised to 1.
    return std::chrono::milliseconds(qMax<qint64>(1, qint64(deadline.count() * g_deadlineScale)));
}

void BackendHttp::setDeadlineScaleForTesting(double scale) { g_deadlineScale = scale; }
void BackendHttp::resetForTesting() { g_deadlineScale = 1.0; }
