/*
 * Talks to the backend for offline exams through two coroutines: downloadPackage fetches and
 * decodes the exam package for a host code, and uploadResults posts collected submissions for the
 * same code. Both trim and upper-case the code and put it, percent-encoded, into the exam path. A
 * download failure becomes a user-facing message in HostPackageResult, while an upload failure
 * becomes nullopt. Each request has its own deadline and a cap on the answer size.
 */
#include "services/host_api.h"

#include "helpers/student_identity.h"
#include "models/content_error.h"
#include "platform/backend_http.h"
#include "platform/backend_http_decode.h"
#include "services/api_config.h"
#include "store/json_codec.h"

namespace {

// A class's exam package is far below this; a larger answer is not read.
constexpr qsizetype kMaxPackageBytes = 16 * 1024 * 1024;
// The upload's answer is one count.
constexpr qsizetype kMaxUploadAnswerBytes = 64 * 1024;

QString normalisedCode(const QString &code)
{
    // For example " hx1 " becomes "HX1", so codes typed in any case reach the same exam.
    return ecma::trimmed(code).toUpper();
}

QString examPath(const QString &code, const char *tail)
{
    // Percent-encoding keeps characters such as '/' in a code from changing the path; "AB12" with
    // "/package" gives "/api/host/exams/AB12/package".
    return QStringLiteral("/api/host/exams/") + QString::fromLatin1(QUrl::toPercentEncoding(code)) + QLatin1String(tail);
}

// The package in a download's body, or nullopt when the body is not JSON or holds no package that reads.
std::optional<LanPackage> packageOf(const QByteArray &body)
{
    const std::optional<Value> parsed = store::parseJson(body);
    if (!parsed) return std::nullopt;
    const Value package = (*parsed)[QStringLiteral("package")];
    if (!package.isMap()) return std::nullopt;
    // A ContentError from reading the package is caught here, so a malformed package reads as no
    // package instead of escaping the coroutine.
    try {
        return LanPackage::fromJson(package.toMap());
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

HostPackageResult failure(const char *message)
{
    return HostPackageResult{std::nullopt, QString::fromUtf8(message)};
}

} // namespace

QCoro::Task<HostPackageResult> HostApi::downloadPackage(QString hostCode)
{
    // No request is sent when no server is configured or the code is blank; each case returns its
    // own message.
    if (!ApiConfig::isConfigured()) co_return failure("No server configured.");
    const QString code = normalisedCode(hostCode);
    if (code.isEmpty()) co_return failure("Enter the host code.");
    HeaderList headers;
    headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    const HttpResponse response = co_await BackendHttp::send("GET", ApiConfig::endpoint(examPath(code, "/package")), headers,
                                                             QByteArray(), std::chrono::milliseconds(kDownloadDeadlineMs), kMaxPackageBytes);
    // Tested before the general status check, which would otherwise report a 404 as a failed
    // download.
    if (response.status == 404) co_return failure("Host code not found.");
    if (response.answered() && response.status != 200) co_return failure("Could not download the exam.");
    const char *networkError = "Network error. Connect to the internet and try again.";
    // An unanswered request gets the network message.
    if (!response.answered()) co_return failure(networkError);
    // Captures the body by value, so the decoder does not refer to the response while the
    // coroutine waits.
    const auto decode = [body = response.body] { return packageOf(body); };   // named: see offTheWindow
    std::optional<LanPackage> package = co_await replydecode::offTheWindow(response.body.size(), decode);
    // A body that does not decode into a package is reported with the same network message as a
    // request that got no answer.
    if (!package) co_return failure(networkError);
    co_return HostPackageResult{std::move(package), std::nullopt};
}

QCoro::Task<std::optional<qint64>> HostApi::uploadResults(QString hostCode, QList<LanSubmission> submissions)
{
    // Without a server or submissions, nullopt returns before any request is built.
    if (!ApiConfig::isConfigured() || submissions.isEmpty()) co_return std::nullopt;
    ValueList results;
    for (const LanSubmission &submission : submissions) results.append(Value(submission.toUploadJson()));
    // The body has the form {"results": [...]}, one upload form per submission, in the given
    // order.
    const QByteArray body = store::toJson(Value(ValueMap{{QStringLiteral("results"), results}}));
    HeaderList headers;
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    const HttpResponse response = co_await BackendHttp::send("POST", ApiConfig::endpoint(examPath(normalisedCode(hostCode), "/results")),
                                                             headers, body, std::chrono::milliseconds(kUploadDeadlineMs),
                                                             kMaxUploadAnswerBytes);
    // Any status outside 200–299 gives nullopt.
    if (response.status < 200 || response.status > 299) co_return std::nullopt;
    const std::optional<Value> answer = store::parseJson(response.body);
    if (!answer || !answer->isMap()) co_return std::nullopt;
    const Value stored = answer->toMap().value(QStringLiteral("stored"));
    // An absent or null "stored" reads as zero results stored; any other non-integer value is a
    // failure.
    if (stored.isNull()) co_return qint64(0);
    if (!stored.isInt()) co_return std::nullopt;
    co_return stored.toInt();
}
