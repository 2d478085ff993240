/*
 * Wraps the student's exam endpoints. The lists come from the shared classexam::fetchList helper,
 * while fetchExam and submitExam send authenticated requests and turn every outcome into a result
 * carrying either data or a message. Each response is first offered to DeviceEviction, then
 * checked for having been answered, then checked by status, and only then is its body parsed. Any
 * exception ends in the same network message.
 */
#include "services/exam_api.h"

#include "services/class_api.h"
#include "store/json_codec.h"

namespace {

const QString kCouldNotOpen = QStringLiteral("Could not open the exam.");
const QString kTryAgain = QStringLiteral("Network error. Please try again.");

QString examPath(qint64 examId, const QString &tail = {})
{
    // The id is percent-encoded as text, so exam 42 gives "/api/me/exams/42", and tail appends a
    // suffix such as "/submit".
    return QStringLiteral("/api/me/exams/") + QString::fromLatin1(QUrl::toPercentEncoding(QString::number(examId))) + tail;
}

Value answerObject(const ExamAnswers &answers)
{
    ValueMap out;
    // Question ids become decimal text keys, e.g. the answer to question 7 goes under "7", because
    // JSON object keys are text.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) out.insert(QString::number(it.key()), it.value());
    return Value(out);
}

ExamFetchResult fetchFailure(const QString &message)
{
    ExamFetchResult out;
    out.message = message;
    return out;
}

ExamSubmitResult submitFailure(const QString &message)
{
    ExamSubmitResult out;
    out.message = message;
    return out;
}

} // namespace

QCoro::Task<QList<UpcomingExam>> ExamApi::myExams()
{
    return classexam::fetchList<UpcomingExam>(QStringLiteral("/api/me/exams"), QStringLiteral("exams"));
}

QCoro::Task<QList<ExamResultSummary>> ExamApi::myResults()
{
    return classexam::fetchList<ExamResultSummary>(QStringLiteral("/api/me/exam-results"), QStringLiteral("results"));
}

QCoro::Task<ExamFetchResult> ExamApi::fetchExam(qint64 examId)
{
    try {
        const std::optional<HeaderList> headers = co_await ClassApi::signedInHeaders();
        if (!headers) co_return fetchFailure(classexam::kSignInFirst);
        const HttpResponse response =
            co_await BackendHttp::send("GET", ApiConfig::endpoint(examPath(examId)), *headers, QByteArray(), ClassApi::kDeadline,
                                       backendreply::kMaxBytes);
        // The sign-out check comes first, so a device sign-out 401 is reported as such rather than
        // as a generic failure.
        if (DeviceEviction::checkResponse(response)) co_return fetchFailure(classexam::kSignedOutHere);
        if (!response.answered()) co_return fetchFailure(classexam::kCheckConnection);
        // A 425 answer yields no exam, the flag set and no message, which is distinct from a
        // failure.
        if (response.status == 425) co_return ExamFetchResult{std::nullopt, true, std::nullopt};
        if (response.status != 200) co_return fetchFailure(kCouldNotOpen);
        const std::optional<ValueMap> body = co_await backendreply::readObject(response.body);
        // A 200 whose body does not parse, or that lacks an exam object, is reported as a
        // connection problem.
        if (!body || !body->value(QStringLiteral("exam")).isMap()) co_return fetchFailure(classexam::kCheckConnection);
        co_return ExamFetchResult{ExamDetail::fromJson(body->value(QStringLiteral("exam")).toMap()), false, std::nullopt};
    } catch (...) {
        co_return fetchFailure(classexam::kCheckConnection);
    }
}

QByteArray ExamApi::submitBody(const ExamSubmission &submission)
{
    return store::toJson(Value(ValueMap{
        {QStringLiteral("clientSubmissionId"), submission.clientSubmissionId},
        {QStringLiteral("answers"), answerObject(submission.answers)},
        {QStringLiteral("theoryAnswers"), answerObject(submission.theoryAnswers)},
        {QStringLiteral("leftDuringExam"), submission.leftDuringExam},
        {QStringLiteral("timeUsedSeconds"), submission.timeUsedSeconds},
    }));
}

QCoro::Task<ExamSubmitResult> ExamApi::submitExam(qint64 examId, ExamSubmission submission)
{
    try {
        const std::optional<HeaderList> headers = co_await ClassApi::signedInHeaders();
        if (!headers) co_return submitFailure(classexam::kSignInFirst);
        const HttpResponse response = co_await BackendHttp::send("POST", ApiConfig::endpoint(examPath(examId, QStringLiteral("/submit"))),
                                                                 *headers, submitBody(submission), ClassApi::kDeadline,
                                                                 backendreply::kMaxBytes);
        if (DeviceEviction::checkResponse(response)) co_return submitFailure(classexam::kSignedOutHere);
        if (!response.answered()) co_return submitFailure(kTryAgain);
        // Any 2xx status counts as accepted; every other status gets the generic retry text.
        if (response.status < 200 || response.status > 299) co_return submitFailure(QStringLiteral("Could not submit. Try again."));
        ExamSubmitResult accepted;
        accepted.ok = true;
        // An accepted submit with nothing to say (204, or an empty 200) is still accepted.
        if (response.body.trimmed().isEmpty()) co_return accepted;
        const std::optional<ValueMap> body = co_await backendreply::readObject(response.body);
        // A non-empty body that does not parse turns even a 2xx answer into a failure.
        if (!body) co_return submitFailure(kTryAgain);
        // Score and total are optional; resultsVisibleAt is parsed only when it is text and is
        // left at its default otherwise.
        accepted.score = classexam::optionalInteger(*body, QStringLiteral("score"));
        accepted.autoMarkedTotal = classexam::optionalInteger(*body, QStringLiteral("autoMarkedTotal"));
        const Value visible = body->value(QStringLiteral("resultsVisibleAt"));
        if (visible.isText()) accepted.resultsVisibleAt = classexam::parseDateTime(visible.toText());
        co_return accepted;
    } catch (...) {
        co_return submitFailure(kTryAgain);
    }
}
