/*
 * Builds quiz state the way the app stores and shows it.
 */
#include "support/quiz_records.h"

#include "helpers/student_identity.h"
#include "services/review_service.h"
#include "store/store.h"
#include "widgets/quiz_step.h"

#include <QAbstractButton>

void putQuizRecord(const QString &student, const QString &lessonId, const ValueMap &fields)
{
    ValueMap record{{QStringLiteral("lessonId"), lessonId}};
    for (const auto &[k, v] : fields.entries()) record.insertEntry(k, v);
    // Stored under "quiz_<student key>_<lessonId>", with `lessonId` inserted before the entries of
    // `fields`.
    Store::put(QStringLiteral("quiz_") + studentKeyFor(student) + QLatin1Char('_') + lessonId, record);
}

QAbstractButton *optionButton(const QuizStep *quiz, const QString &text)
{
    // Scans in button order and returns the first button whose text matches exactly, case
    // included.
    for (QAbstractButton *b : quiz->card()->optionButtons())
        if (b->text() == text) return b;
    return nullptr;
}

void scheduleSampleReview(const QString &student)
{
    QuizQuestion q;
    q.id = QStringLiteral("q1");
    q.question = QStringLiteral("Which part of a computer holds data only while it is switched on?");
    q.options = {QStringLiteral("RAM"), QStringLiteral("Hard disk"), QStringLiteral("ROM")};
    q.correctAnswer = QStringLiteral("RAM");
    q.conceptId = QStringLiteral("memory");
    q.explanation = QStringLiteral("RAM is volatile: it forgets when the power goes.");
    // `q2` starts as a copy of `q`, then overrides its id, question, options, answer and concept.
    QuizQuestion q2 = q;
    q2.id = QStringLiteral("q2");
    q2.question = QStringLiteral("What does CPU stand for?");
    q2.options = {QStringLiteral("Central Processing Unit"), QStringLiteral("Computer Power Unit")};
    q2.correctAnswer = QStringLiteral("Central Processing Unit");
    q2.conceptId = QStringLiteral("cpu");
    // Both questions are passed as misses of the one lesson, under its title. The call is waited
    // to completion, so the review exists once this returns.
    QCoro::waitFor(ReviewService::scheduleQuizMisses(QStringLiteral("1.1.2.LI.1"), QStringLiteral("Input, Output and Storage Devices"),
                                                     {q, q2}, student));
}
