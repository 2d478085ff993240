/*
 * Turns a "/submit" body into a scored LanSubmission by walking the package's questions in order.
 * Choice questions are looked up in "answers" by question id, scored, and listed for review with
 * what was chosen and what was right. Other questions keep their text from "theoryAnswers". A
 * field of the wrong kind throws ContentError, while a missing one falls back to zero, empty or a
 * default.
 */
#include "services/lan_scoring.h"

#include "models/content_error.h"
#include "models/json_fields.h"

namespace lanscoring {

LanSubmission score(const LanPackage &package, const ValueMap &body, const QDateTime &receivedAt)
{
    // A missing or null field reads as 0; a field that is present but not an integer throws.
    auto integer = [&](const char *key) -> qint64 {
        const Value v = body.value(QLatin1String(key));
        if (v.isNull()) return 0;
        if (!v.isInt()) throw ContentError(QLatin1String(key) + QStringLiteral(" must be a whole number"));
        return v.toInt();
    };
    auto object = [&](const char *key) -> ValueMap {
        const Value v = body.value(QLatin1String(key));
        if (v.isNull()) return {};
        if (!v.isMap()) throw ContentError(QLatin1String(key) + QStringLiteral(" must be an object"));
        return v.toMap();
    };
    auto textAt = [](const ValueMap &map, const QString &key) -> std::optional<QString> {
        const Value v = map.value(key);
        if (v.isNull()) return std::nullopt;
        return fields::textForm(v);
    };

    LanSubmission s;
    s.studentId = integer("studentId");
    const ValueMap answers = object("answers");
    const ValueMap theoryAnswers = object("theoryAnswers");
    for (const LanQuestion &question : package.questions) {
        // Answers are keyed by the question id as decimal text, e.g. question 7 is found under
        // "7".
        const QString key = QString::number(question.id);
        if (question.isChoice()) {
            const std::optional<QString> selected = textAt(answers, key);
            // Correct only when an answer was given, the question has a correct answer, and the
            // two texts match exactly; the points count toward autoMarkedTotal either way.
            const bool correct = selected && question.correctAnswer && *selected == *question.correctAnswer;
            s.autoMarkedTotal += question.points;
            if (correct) s.score += question.points;
            s.mcqReview.append(Value(ValueMap{
                {QStringLiteral("prompt"), question.prompt},
                {QStringLiteral("selected"), selected.value_or(QString())},
                {QStringLiteral("correct"), question.correctAnswer ? Value(*question.correctAnswer) : Value()},
                {QStringLiteral("awarded"), correct ? question.points : qint64(0)}}));
        } else {
            s.theoryReview.append(Value(ValueMap{{QStringLiteral("question"), question.prompt},
                                                 {QStringLiteral("answer"), textAt(theoryAnswers, key).value_or(QString())}}));
        }
    }
    const Value clientId = body.value(QStringLiteral("clientSubmissionId"));
    // Without a client id the student id is used, e.g. student 42 gives "lan_42", so every hand-in
    // of that student without one carries the same id.
    s.clientSubmissionId = clientId.isNull() ? QStringLiteral("lan_") + QString::number(s.studentId) : fields::textForm(clientId);
    s.studentName = fields::optionalText(body, QStringLiteral("studentName")).value_or(QString());
    s.indexNumber = fields::optionalText(body, QStringLiteral("indexNumber"));
    s.leftDuringExam = fields::optionalBool(body, QStringLiteral("leftDuringExam"), false);
    s.timeUsedSeconds = integer("timeUsedSeconds");
    // The time stored is when the host received the body, not any time the body names.
    s.submittedAt = receivedAt;
    return s;
}

} // namespace lanscoring
