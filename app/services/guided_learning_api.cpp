/*
 * Talks to the backend's guided-learning endpoints. ask checks the API configuration and the
 * signed-in user, builds auth headers and posts requestBody's JSON, then maps each failure to a
 * fixed result or to the backend's own error and message: no answer, a device eviction, an
 * unreadable body, a status outside 2xx, or a thrown exception. fetchCommonQuestions takes the
 * same steps with a GET but turns every failure into nullopt. The free functions build the lesson
 * text sent as context and the suggested first questions.
 */
#include "services/guided_learning_api.h"

#include "models/json_fields.h"
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/auth_service.h"
#include "services/backend_reply.h"
#include "services/device_eviction.h"
#include "store/json_codec.h"

#include <QUrl>

namespace {

// Explanations longer than this are cut to this many characters with an ellipsis added.
constexpr qsizetype kMaxExplanation = 2000;

// The text form of a member, or the fallback when it is absent or null.
QString textOr(const ValueMap &map, const QString &key, const QString &fallback)
{
    const Value value = map.value(key);
    return value.isNull() ? fallback : fields::textForm(value);
}

} // namespace

ValueMap GuidedLearningMessage::toJson() const
{
    return ValueMap{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

const GuidedLearningResult &GuidedLearningApi::notConfigured()
{
    // A function-local static is built on the first call and returned by reference from then on;
    // the other fixed results work the same way.
    static const GuidedLearningResult result = GuidedLearningResult::failure(
        QStringLiteral("not_configured"), QStringLiteral("Guided Learning is not connected to its server yet."));
    return result;
}

const GuidedLearningResult &GuidedLearningApi::unauthenticated()
{
    static const GuidedLearningResult result =
        GuidedLearningResult::failure(QStringLiteral("unauthenticated"), QStringLiteral("Sign in first to use Guided Learning."));
    return result;
}

const GuidedLearningResult &GuidedLearningApi::deviceSignedOut()
{
    static const GuidedLearningResult result =
        GuidedLearningResult::failure(QStringLiteral("device_signed_out"), QStringLiteral("Signed out on this device."));
    return result;
}

const GuidedLearningResult &GuidedLearningApi::badResponse()
{
    static const GuidedLearningResult result =
        GuidedLearningResult::failure(QStringLiteral("bad_response"), QStringLiteral("Unexpected server response."));
    return result;
}

const GuidedLearningResult &GuidedLearningApi::offline()
{
    static const GuidedLearningResult result = GuidedLearningResult::failure(
        QStringLiteral("offline"), QStringLiteral("Could not reach the server. Check your internet and try again."));
    return result;
}

QCoro::Task<std::optional<ValueMap>> GuidedLearningApi::decode(QByteArray body)
{
    // Hands back readObject's task directly rather than awaiting it.
    return backendreply::readObject(std::move(body));
}

QByteArray GuidedLearningApi::requestBody(const GuidedLearningAsk &request)
{
    ValueList history;
    history.reserve(request.history.size());
    for (const GuidedLearningMessage &message : request.history) history.append(Value(message.toJson()));
    ValueMap body{
        {QStringLiteral("lesson_id"), request.lessonId},
        {QStringLiteral("lesson_context"), request.lessonContext},
        {QStringLiteral("mode"), request.mode},
        {QStringLiteral("question"), request.question},
        {QStringLiteral("history"), Value(history)},
    };
    // objective_count is sent only when set, and student_name only when set and not empty.
    if (request.objectiveCount) body.insert(QStringLiteral("objective_count"), *request.objectiveCount);
    if (request.studentName && !request.studentName->isEmpty()) body.insert(QStringLiteral("student_name"), *request.studentName);
    return store::toJson(Value(body));
}

QCoro::Task<GuidedLearningResult> GuidedLearningApi::ask(GuidedLearningAsk request)
{
    // These checks come before any header or network work, so a device that is not configured or
    // not signed in sends nothing.
    if (!ApiConfig::isConfigured()) co_return notConfigured();
    if (!AuthService::currentUser()) co_return unauthenticated();
    try {
        const std::optional<HeaderList> headers = co_await AuthHeaders::build();
        if (!headers) co_return unauthenticated();
        const HttpResponse response = co_await BackendHttp::send(
            "POST", ApiConfig::endpoint(QStringLiteral("/api/guided-learning/ask")), *headers, requestBody(request), kAskDeadline,
            kMaxReplyBytes);
        // A request that got no answer at all reads as offline, whatever the cause.
        if (!response.answered()) co_return offline();
        // An eviction is checked before the body is decoded, so it wins over any status or body.
        if (DeviceEviction::checkResponse(response)) co_return deviceSignedOut();
        const std::optional<ValueMap> body = co_await decode(response.body);
        if (!body) co_return badResponse();
        // A non-2xx status with a JSON object body passes on the backend's error and message, with
        // fallbacks; a body that is not an object has already given badResponse above.
        if (response.status < 200 || response.status > 299)
            co_return GuidedLearningResult::failure(textOr(*body, QStringLiteral("error"), QStringLiteral("error")),
                                                    textOr(*body, QStringLiteral("message"),
                                                           QStringLiteral("Could not reach the tutor right now.")));
        // A 2xx reply without an answer member still succeeds, with an empty answer.
        co_return GuidedLearningResult::success(textOr(*body, QStringLiteral("answer"), QString()));
    } catch (...) {
        co_return offline();
    }
}

QCoro::Task<std::optional<QList<CommonQuestion>>> GuidedLearningApi::fetchCommonQuestions(QString lessonId)
{
    if (!ApiConfig::isConfigured() || !AuthService::currentUser()) co_return std::nullopt;
    try {
        const std::optional<HeaderList> headers = co_await AuthHeaders::build();
        if (!headers) co_return std::nullopt;
        QUrl url = ApiConfig::endpoint(QStringLiteral("/api/guided-learning/common-questions"));
        // Percent-encoded as a query component: "&", "=", "+" and "#" in an id stay part of it.
        url.setQuery(QStringLiteral("lesson_id=") + QString::fromLatin1(QUrl::toPercentEncoding(lessonId)), QUrl::StrictMode);
        const HttpResponse response = co_await BackendHttp::send("GET", url, *headers, QByteArray(), kCommonQuestionsDeadline,
                                                                 kMaxReplyBytes);
        if (!response.answered() || DeviceEviction::checkResponse(response)) co_return std::nullopt;
        const std::optional<ValueMap> body = co_await decode(response.body);
        // Unlike ask, a non-2xx status gives nullopt even when the body is a JSON object.
        if (!body || response.status < 200 || response.status > 299) co_return std::nullopt;
        const Value questions = body->value(QStringLiteral("questions"));
        if (!questions.isList()) co_return std::nullopt;
        QList<CommonQuestion> pairs;
        for (const Value &item : questions.toList()) {
            if (!item.isMap()) continue;
            const ValueMap map = item.toMap();
            CommonQuestion pair{textOr(map, QStringLiteral("question"), QString()), textOr(map, QStringLiteral("answer"), QString())};
            // Pairs missing either text are dropped, so a list holding only such items gives an
            // empty list, not nullopt.
            if (!pair.question.isEmpty() && !pair.answer.isEmpty()) pairs.append(pair);
        }
        co_return pairs;
    } catch (...) {
        co_return std::nullopt;
    }
}

QString guidedLearningContextFrom(const LessonContent &lesson)
{
    // Each section gets its own line only when it has content; trimming at the end removes the
    // final newline.
    QString text = lesson.title + QLatin1Char('\n');
    if (!lesson.topicObjectives.isEmpty())
        text += QStringLiteral("Objectives: ") + lesson.topicObjectives.join(QStringLiteral("; ")) + QLatin1Char('\n');
    if (!lesson.keyTerms.isEmpty()) text += QStringLiteral("Key terms: ") + lesson.keyTerms.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (!lesson.explanationText.isEmpty()) {
        const QString explanation = lesson.explanationText.size() > kMaxExplanation
                                        ? lesson.explanationText.left(kMaxExplanation) + QChar(0x2026)
                                        : lesson.explanationText;
        text += QStringLiteral("Explanation: ") + explanation + QLatin1Char('\n');
    }
    if (!lesson.realLifeExamples.isEmpty())
        text += QStringLiteral("Examples: ") + lesson.realLifeExamples.join(QStringLiteral("; ")) + QLatin1Char('\n');
    return text.trimmed();
}

QStringList guidedLearningStarterPrompts(const LessonContent &lesson)
{
    // Always three prompts, and a fourth asking about the first key term when the lesson has key
    // terms.
    QStringList prompts{QStringLiteral("Explain \"%1\" in simple terms").arg(lesson.title),
                        QStringLiteral("Give me a Ghanaian example")};
    if (!lesson.keyTerms.isEmpty()) prompts.append(QStringLiteral("What does \"%1\" mean?").arg(lesson.keyTerms.first()));
    prompts.append(QStringLiteral("Quiz me on this topic"));
    return prompts;
}
