#pragma once
// The student's classes on the backend: the list of classes joined or asked to join, and joining one
// with a class code. Never fails: failures come back as neutral results.

#include "models/class_exam_models.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "services/backend_reply.h"
#include "services/device_eviction.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

class ClassApi {
public:
    static constexpr std::chrono::seconds kDeadline{20};

    static QCoro::Task<QList<JoinedClass>> myClasses();
    // The code is sent trimmed and upper-cased.
    static QCoro::Task<JoinResult> join(QString code);

    // The signed-in headers of the class and exam calls: none unless the backend is configured, somebody
    // is signed in and a token can be had. Fails only when fetching the token fails.
    static QCoro::Task<std::optional<HeaderList>> signedInHeaders();
};

namespace classexam {
inline const QString kSignInFirst = QStringLiteral("Please sign in first.");
inline const QString kSignedOutHere = QStringLiteral("Signed out on this device.");
inline const QString kCheckConnection = QStringLiteral("Network error. Check your connection and try again.");

// A GET of one of the student's lists: the records under `key` of an answer with status exactly 200,
// else empty. One item that fails its parse empties the whole list.
template <typename T>
QCoro::Task<QList<T>> fetchList(QString path, QString key)
{
    try {
        const std::optional<HeaderList> headers = co_await ClassApi::signedInHeaders();
        if (!headers) co_return QList<T>{};
        const HttpResponse response =
            co_await BackendHttp::send("GET", ApiConfig::endpoint(path), *headers, QByteArray(), ClassApi::kDeadline,
                                       backendreply::kMaxBytes);
        if (DeviceEviction::checkResponse(response) || response.status != 200) co_return QList<T>{};
        const std::optional<ValueMap> body = co_await backendreply::readObject(response.body);
        if (!body) co_return QList<T>{};
        co_return fields::objectList<T>(*body, key);
    } catch (...) {
        co_return QList<T>{};
    }
}
} // namespace classexam
