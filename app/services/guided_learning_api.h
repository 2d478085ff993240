#pragma once
// The backend tutor: one question at a time with the lesson and the chat so far, and the questions
// already asked about a lesson for offline use. Never fails: failures come back as result records.

#include "models/lesson_models.h"
#include "services/backend_reply.h"
#include "store/value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One earlier turn of a chat, sent as history.
struct GuidedLearningMessage {
    QString role;      // "user" or "assistant"
    QString content;
    ValueMap toJson() const;
};

// The outcome of one question.
struct GuidedLearningResult {
    bool ok = false;
    QString answer;    // set when ok
    QString error;     // a failure code or the backend's own "error", set when not ok
    QString message;   // for the student, set when not ok

    static GuidedLearningResult success(QString answer) { return {true, std::move(answer), {}, {}}; }
    static GuidedLearningResult failure(QString error, QString message) { return {false, {}, std::move(error), std::move(message)}; }
    bool operator==(const GuidedLearningResult &) const = default;
};

// A question about a lesson with the tutor's answer; both texts are non-empty.
struct CommonQuestion {
    QString question;
    QString answer;
    bool operator==(const CommonQuestion &) const = default;
};

struct GuidedLearningAsk {
    QList<GuidedLearningMessage> history;   // earlier turns, oldest first, without the question
    QString lessonContext;
    QString lessonId;
    QString mode;                           // "lesson_qa", "guided_session" or "guided_quiz"
    std::optional<qint64> objectiveCount;
    QString question;
    std::optional<QString> studentName;     // not sent when empty
};

class GuidedLearningApi {
public:
    static constexpr std::chrono::seconds kAskDeadline{40};
    static constexpr std::chrono::seconds kCommonQuestionsDeadline{15};
    // Replies larger than this, or nested deeper, are not read.
    static constexpr qsizetype kMaxReplyBytes = backendreply::kMaxBytes;
    static constexpr int kMaxReplyNesting = backendreply::kMaxNesting;

    static const GuidedLearningResult &notConfigured();
    static const GuidedLearningResult &unauthenticated();
    static const GuidedLearningResult &deviceSignedOut();
    static const GuidedLearningResult &badResponse();
    static const GuidedLearningResult &offline();

    static QCoro::Task<GuidedLearningResult> ask(GuidedLearningAsk request);
    // nullopt when nothing usable came back; an empty list is an answer of its own.
    static QCoro::Task<std::optional<QList<CommonQuestion>>> fetchCommonQuestions(QString lessonId);

    // The body as a JSON object, or nullopt when it is not one (or is too large or too deep to read).
    // Read off the window's thread when the body is large.
    static QCoro::Task<std::optional<ValueMap>> decode(QByteArray body);
    // The request body, members in the order the backend documents.
    static QByteArray requestBody(const GuidedLearningAsk &request);
};

// What the tutor is told about a lesson: title, objectives, key terms, the explanation (cut), examples.
QString guidedLearningContextFrom(const LessonContent &lesson);
// The suggested first questions about a lesson (three or four).
QStringList guidedLearningStarterPrompts(const LessonContent &lesson);
