#include "services/review_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "services/stored_values.h"
#include "store/store.h"

namespace {

QString scheduleKey(const QString &studentName)
{
    return QStringLiteral("daily_review_schedule_") + studentKeyFor(studentName);
}

} // namespace

DelayedReviewEvidence ReviewService::delayedEvidence(const QSet<QString> &lessonIds, const QString &studentName)
{
    DelayedReviewEvidence evidence;
    const Value schedule = Store::get(scheduleKey(studentName));
    if (!schedule.isMap()) return evidence;
    for (const auto &[key, item] : schedule.toMap().entries()) {
        if (!item.isMap()) continue;
        const Value lessonId = item[QStringLiteral("lessonId")];
        if (lessonId.isNull() || !lessonIds.contains(fields::textForm(lessonId))) continue;
        ++evidence.scheduled;
        evidence.attempts += int(stored::wholeNumber(item[QStringLiteral("attempts")]));
        evidence.correctAnswers += int(stored::wholeNumber(item[QStringLiteral("correctAnswers")]));
        const Value lastCorrect = item[QStringLiteral("lastCorrect")];
        if (stored::wholeNumber(item[QStringLiteral("intervalIndex")]) >= 3 && lastCorrect.isBool() && lastCorrect.toBool())
            ++evidence.retained;
    }
    return evidence;
}
