/*
 * Forwards each HTTP exchange to a transfer function that the network library installs through
 * setTransfer, loading that library on demand and answering with an error when no transfer is set.
 * It also decides which URLs may carry credentials and scales deadlines for tests, through
 * process-wide globals.
 */
#include "platform/backend_http.h"

#include "platform/deferred_library.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
double g_deadlineScale = 1.0;
BackendHttp::Transfer g_transfer = nullptr;

// 127.0.0.0/8, ::1, and 127.0.0.0/8 written as an IPv6 address.
bool isLoopbackAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    // inet_aton also accepts short forms such as "127.1"; only the top octet decides.
    if (inet_aton(text.constData(), &v4)) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}
} // namespace

QCoro::Task<HttpResponse> BackendHttp::send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                            std::chrono::milliseconds deadline, qsizetype maxReplyBytes)
{
    // Waits for a load under way, so the transfer is read only once its library has finished loading.
    DeferredLibrary::load(DeferredLibrary::kNet);
    // Status stays 0 and the error text is set, so the caller sees no answer.
    if (!g_transfer) {
        HttpResponse response;
        response.error = QStringLiteral("The network library could not be loaded.");
        co_return response;
    }
    co_return co_await g_transfer(std::move(method), std::move(url), std::move(headers), std::move(body), deadline,
                                  maxReplyBytes);
}

void BackendHttp::setTransfer(Transfer transfer)
{
    g_transfer = transfer;
}

bool BackendHttp::mayCarryCredentials(const QUrl &url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    if (scheme != u"http") return false;
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    return isLoopbackAddress(host);
}

std::chrono::milliseconds BackendHttp::scaledDeadline(std::chrono::milliseconds deadline)
{
    // The result is at least 1 ms, so a tiny scale never gives a zero deadline; 5000 ms at scale
    // 0.01 runs as 50 ms.
    return std::chrono::milliseconds(qMax<qint64>(1, qint64(deadline.count() * g_deadlineScale)));
}

void BackendHttp::setDeadlineScaleForTesting(double scale) { g_deadlineScale = scale; }
void BackendHttp::resetForTesting() { g_deadlineScale = 1.0; }
