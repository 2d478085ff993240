/*
 * Sums one student's review schedule over a set of lessons. Each map item whose lessonId is in the
 * set counts as scheduled and adds its attempts and right answers. It also counts as retained when
 * its interval index is 3 or more and its last answer was right.
 */
#include "helpers/review_evidence.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "models/stored_values.h"
#include "store/store.h"

#include <limits>

QString reviewScheduleKey(const QString &studentName)
{
    return QStringLiteral("daily_review_schedule_") + studentKeyFor(studentName);
}

DelayedReviewEvidence delayedReviewEvidence(const QSet<QString> &lessonIds, const QString &studentName)
{
    // Sums in 64 bits and clamps to the int range only at the end: two items of 2,000,000,000
    // attempts each give 2,147,483,647.
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    DelayedReviewEvidence evidence;
    qint64 attempts = 0, correctAnswers = 0;
    for (const auto &[key, item] : Store::get(reviewScheduleKey(studentName)).toMap().entries()) {
        if (!item.isMap()) continue;
        const Value lessonId = item[QStringLiteral("lessonId")];
        // Items with no lessonId, or whose lesson is outside the set, are skipped.
        if (lessonId.isNull() || !lessonIds.contains(fields::textForm(lessonId))) continue;
        ++evidence.scheduled;
        attempts += stored::wholeNumberIn(item[QStringLiteral("attempts")], 0, kIntMax);
        correctAnswers += stored::wholeNumberIn(item[QStringLiteral("correctAnswers")], 0, kIntMax);
        const Value lastCorrect = item[QStringLiteral("lastCorrect")];
        if (stored::wholeNumber(item[QStringLiteral("intervalIndex")]) >= 3 && lastCorrect.isBool() && lastCorrect.toBool())
            ++evidence.retained;
    }
    evidence.attempts = int(std::min(attempts, kIntMax));
    evidence.correctAnswers = int(std::min(correctAnswers, kIntMax));
    return evidence;
}
