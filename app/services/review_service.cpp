#include "services/review_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "store/store.h"

#include <cmath>

namespace {

QString scheduleKey(const QString &studentName)
{
    return QStringLiteral("daily_review_schedule_") + studentKeyFor(studentName);
}

// Whole numbers may come back as reals; anything that is not a number counts as 0.
qint64 wholeNumber(const Value &value)
{
    if (value.isInt()) return value.toInt();
    if (value.isReal() && std::isfinite(value.toReal())) return qint64(std::trunc(value.toReal()));
    return 0;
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
        evidence.attempts += int(wholeNumber(item[QStringLiteral("attempts")]));
        evidence.correctAnswers += int(wholeNumber(item[QStringLiteral("correctAnswers")]));
        const Value lastCorrect = item[QStringLiteral("lastCorrect")];
        if (wholeNumber(item[QStringLiteral("intervalIndex")]) >= 3 && lastCorrect.isBool() && lastCorrect.toBool())
            ++evidence.retained;
    }
    return evidence;
}
