/*
 * Calls the backend for the student's classes. Both calls fetch signed-in headers first. Joining
 * posts the code, trimmed and upper-cased, as a JSON object under the class deadline. Every
 * failure, including a thrown exception, comes back as a result that is not ok instead of an
 * error.
 */
#include "services/class_api.h"

#include "services/auth_headers.h"
#include "services/auth_service.h"
#include "store/json_codec.h"

QCoro::Task<std::optional<HeaderList>> ClassApi::signedInHeaders()
{
    // Checks configuration and sign-in here, before AuthHeaders::build runs its endpoint check and
    // fetches the token.
    if (!ApiConfig::isConfigured() || !AuthService::currentUser()) co_return std::nullopt;
    co_return co_await AuthHeaders::build();
}

QCoro::Task<QList<JoinedClass>> ClassApi::myClasses()
{
    // Not a coroutine itself: it returns the fetchList task directly.
    return classexam::fetchList<JoinedClass>(QStringLiteral("/api/me/classes"), QStringLiteral("classes"));
}

QCoro::Task<JoinResult> ClassApi::join(QString code)
{
    JoinResult failed;
    failed.message = classexam::kCheckConnection;
    try {
        const std::optional<HeaderList> headers = co_await signedInHeaders();
        if (!headers) co_return JoinResult{false, std::nullopt, std::nullopt, classexam::kSignInFirst};
        const QByteArray body = store::toJson(Value(ValueMap{{QStringLiteral("code"), code.trimmed().toUpper()}}));
        const HttpResponse response =
            co_await BackendHttp::send("POST", ApiConfig::endpoint(QStringLiteral("/api/me/classes/join")), *headers, body, kDeadline,
                                       backendreply::kMaxBytes);
        // Eviction is checked before anything else, so it is reported as signed out whatever
        // status the answer carries.
        if (DeviceEviction::checkResponse(response))
            co_return JoinResult{false, std::nullopt, std::nullopt, classexam::kSignedOutHere};
        if (!response.answered()) co_return failed;
        const std::optional<ValueMap> reply = co_await backendreply::readObject(response.body);
        if (!reply) co_return failed;
        // An answer outside 2xx still needs a JSON object body. Its text message is shown, or a
        // fixed sentence when there is none; a 404 with {"message":"No such class"} shows "No such
        // class".
        if (response.status < 200 || response.status > 299) {
            const Value message = reply->value(QStringLiteral("message"));
            co_return JoinResult{false, std::nullopt, std::nullopt,
                                 message.isText() ? message.toText() : QStringLiteral("Could not join that class.")};
        }
        JoinResult joined;
        joined.ok = true;
        joined.status = fields::optionalText(*reply, QStringLiteral("status"));
        const Value joinedClass = reply->value(QStringLiteral("class"));
        // A null class leaves className unset.
        if (!joinedClass.isNull())
            joined.className = fields::optionalText(fields::requireObject(joinedClass, QStringLiteral("\"class\"")), QStringLiteral("name"));
        co_return joined;
    } catch (...) {
        co_return failed;
    }
}
