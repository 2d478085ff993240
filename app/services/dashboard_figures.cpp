/*
 * Computes a student's progress-page figures from lesson records keyed by full store key, an
 * optional curriculum year and a set of asset names. The constructor keeps the year's indicators
 * that have a usable asset and reindexes the records by display lesson id. The counting methods
 * walk those indicators when there are any, looking each one up in that index, and otherwise count
 * every held record. Static helpers read assessment results from the store, filter them by learner
 * name and sort them.
 */
#include "services/dashboard_figures.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "services/assessment_attempt.h"
#include "store/store.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

double recordNumber(const ValueMap &record, const QString &key)
{
    const Value v = record.value(key);
    return v.isNumber() ? v.toNumber() : 0.0;
}

QString resultText(const Value &value)
{
    if (value.isNull()) return {};
    return value.isText() ? value.toText() : fields::textForm(value);
}

} // namespace

DashboardFigures::DashboardFigures(QString studentName, QMap<QString, ValueMap> progress, std::optional<CurriculumYear> year,
                                   QSet<QString> assets)
    : m_student(std::move(studentName))
    , m_progress(std::move(progress))
    , m_year(std::move(year))
{
    // An indicator is kept only with a non-empty asset; an empty assets set keeps them all,
    // otherwise the asset must be listed.
    if (m_year)
        for (const OutlineLearningIndicator &indicator : m_year->indicators())
            if (indicator.asset && !indicator.asset->isEmpty() && (assets.isEmpty() || assets.contains(*indicator.asset)))
                m_indicators.append(indicator);
    // QMap iterates in key order and QHash::insert replaces, so when two store keys give one
    // lesson id, the later key's record is kept.
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) m_byId.insert(displayLessonId(it.key(), m_student), it.value());
}

QList<OutlineAssessment> DashboardFigures::allAssessments() const
{
    QList<OutlineAssessment> out;
    if (!m_year) return out;
    for (const OutlineStrand &strand : m_year->strands)
        for (const OutlineSubStrand &sub : strand.subStrands)
            if (sub.assessment) out.append(*sub.assessment);
    return out;
}

QString DashboardFigures::displayLessonId(const QString &key, const QString &studentName)
{
    // If studentKeyFor gives "ana", "quiz_ana_L1" becomes "L1"; "quiz_bo_L1" is stripped by the
    // pattern instead, and a key without the quiz prefix comes back whole.
    const QString prefix = QStringLiteral("quiz_") + studentKeyFor(studentName) + QLatin1Char('_');
    if (key.startsWith(prefix)) return key.mid(prefix.size());
    static const QRegularExpression other(QStringLiteral("^quiz_[^_]+_"));
    const QRegularExpressionMatch match = other.match(key);
    return match.hasMatch() ? key.mid(match.capturedLength()) : key;
}

bool DashboardFigures::isCompleted(const ValueMap *record)
{
    if (!record) return false;
    const Value v = record->value(QStringLiteral("completed"));
    return v.isBool() && v.toBool();
}

bool DashboardFigures::isMastered(const ValueMap *record)
{
    if (!record) return false;
    const Value flag = record->value(QStringLiteral("mastered"));
    if (flag.isBool() && flag.toBool()) return true;
    const double best = recordNumber(*record, QStringLiteral("bestFirstTryScore"));
    const double total = recordNumber(*record, QStringLiteral("total"));
    // Without the flag, a best first-try score of at least 80% of total counts, e.g. 8 of 10; a
    // zero or missing total never masters.
    return total > 0 && best / total >= 0.8;
}

qint64 DashboardFigures::roundedPercent(double percent)
{
    return qint64(std::round(percent));
}

const ValueMap *DashboardFigures::recordOf(const QString &lessonId) const
{
    const auto it = m_byId.constFind(lessonId);
    return it == m_byId.cend() ? nullptr : &*it;
}

template<typename Pred>
int DashboardFigures::countLessonsOr(Pred pred) const
{
    // With outline lessons, unattempted ones reach the predicate as null records, so every
    // predicate must accept nullptr; without lessons every held record is counted.
    if (yearHasLessons())
        return int(std::count_if(m_indicators.cbegin(), m_indicators.cend(),
                                 [&](const OutlineLearningIndicator &lesson) { return pred(recordOf(lesson.id)); }));
    return int(std::count_if(m_progress.cbegin(), m_progress.cend(), [&](const ValueMap &record) { return pred(&record); }));
}

int DashboardFigures::totalLessons() const
{
    return yearHasLessons() ? int(m_indicators.size()) : int(m_progress.size());
}

int DashboardFigures::completedCount() const
{
    return countLessonsOr([](const ValueMap *record) { return isCompleted(record); });
}

int DashboardFigures::attemptedCount() const
{
    return countLessonsOr([](const ValueMap *record) { return record != nullptr; });
}

int DashboardFigures::masteredCount() const
{
    return countLessonsOr([](const ValueMap *record) { return isMastered(record); });
}

int DashboardFigures::perfectCount() const
{
    return int(std::count_if(m_progress.cbegin(), m_progress.cend(), [](const ValueMap &record) {
        // Both values are truncated first, so 9.9 of 10 is not perfect, and a total below 1
        // truncates to 0 and is skipped.
        const double total = std::trunc(recordNumber(record, QStringLiteral("total")));
        return total > 0 && std::trunc(recordNumber(record, QStringLiteral("bestScore"))) >= total;
    }));
}

std::optional<double> DashboardFigures::averagePercent() const
{
    double sum = 0;
    int counted = 0;
    for (const ValueMap &record : m_progress) {
        const double total = recordNumber(record, QStringLiteral("total"));
        // Records without a positive total are left out of both the sum and the count; 8/10 and
        // 5/5 average to (80+100)/2 = 90.
        if (total <= 0) continue;
        sum += recordNumber(record, QStringLiteral("bestScore")) / total * 100.0;
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return sum / counted;
}

std::optional<OutlineLearningIndicator> DashboardFigures::nextLesson() const
{
    for (const OutlineLearningIndicator &lesson : m_indicators)
        if (!isCompleted(recordOf(lesson.id))) return lesson;
    return std::nullopt;
}

QString DashboardFigures::progressText(const QString &subject) const
{
    const QString total = QString::number(totalLessons());
    QStringList lines{
        m_student + QStringLiteral("’s ") + subject + QStringLiteral(" progress"),
        m_year ? m_year->year : QStringLiteral("All years"),
        QString::number(completedCount()) + QLatin1Char('/') + total + QStringLiteral(" lessons completed"),
        QString::number(masteredCount()) + QLatin1Char('/') + total + QStringLiteral(" lessons mastered"),
    };
    // The average line appears only when some record had a positive total; roundedPercent turns
    // 89.5 into 90.
    if (const std::optional<double> average = averagePercent())
        lines.append(QStringLiteral("Average score: ") + QString::number(roundedPercent(*average)) + QLatin1Char('%'));
    lines.append(QString());
    lines.append(QStringLiteral("Learning with Korvani Learn"));
    return lines.join(QLatin1Char('\n'));
}

QList<ValueMap> DashboardFigures::loadAssessmentResults(const QString &studentName)
{
    QList<ValueMap> out;
    const QString wanted = studentName.trimmed().toLower();
    const Value stored = Store::get(QString::fromLatin1(AssessmentAttempt::kResultsKey));
    if (!stored.isList()) return out;
    for (const Value &item : stored.toList()) {
        if (!item.isMap()) continue;
        const ValueMap result = item.toMap();
        const QString learner = resultText(result.value(QStringLiteral("learnerName"))).trimmed();
        // Names are compared trimmed and lowercased; a result with an empty learner name never
        // matches, even for an empty student name.
        if (!learner.isEmpty() && learner.toLower() == wanted) out.append(result);
    }
    // Ordered by comparing submittedAt as text, greatest first; stable_sort keeps store order on
    // ties, and a missing value gives empty text, which sorts last.
    std::stable_sort(out.begin(), out.end(), [](const ValueMap &a, const ValueMap &b) {
        return resultText(a.value(QStringLiteral("submittedAt"))) > resultText(b.value(QStringLiteral("submittedAt")));
    });
    return out;
}

QSet<QString> DashboardFigures::submittedAssessmentIds(const QList<ValueMap> &results)
{
    QSet<QString> out;
    for (const ValueMap &result : results) {
        const QString id = resultText(result.value(QStringLiteral("assessmentId")));
        // Results without an id are skipped, and repeated ids collapse into one entry of the set.
        if (!id.isEmpty()) out.insert(id);
    }
    return out;
}
