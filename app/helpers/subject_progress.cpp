/*
 * Counts a student's progress in a subject from the subject's outline, read from the asset bundle,
 * and the student's lesson records in the store. outlineOf parses each outline once and caches it
 * by subject name. load walks the outline's years and lessons, skips lessons whose file the
 * manifest lacks, counts completed and mastered records, and passes the counted lesson ids to the
 * review-evidence reader. loadAll runs load for each catalogue subject in turn. lastOpenedLesson
 * reads the resume record.
 */
#include "helpers/subject_progress.h"

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "models/json_fields.h"
#include "store/store.h"

#include <QHash>

namespace {

// Outlines by the subject name exactly as callers passed it; filled on first use, kept for the run.
QHash<QString, CurriculumOutline> &outlineCache()
{
    static QHash<QString, CurriculumOutline> cache;
    return cache;
}

QCoro::Task<CurriculumOutline> outlineOf(QString subject)
{
    // Keyed by the name as passed: an unknown name such as "ict" gets its own entry, though it
    // falls back to ICT's outline.
    if (const auto it = outlineCache().constFind(subject); it != outlineCache().cend()) co_return *it;
    const QString asset = subjectInfoFor(subject).outlineAsset;
    // A load or parse failure propagates, and nothing is cached, so the next call tries again.
    const QString text = co_await loadJsonAssetString(asset);
    const CurriculumOutline outline = CurriculumOutline::fromJson(fields::parseJsonObject(text, asset));
    outlineCache().insert(subject, outline);
    co_return outline;
}

double numberOrZero(const ValueMap &record, const QString &key)
{
    const Value v = record.value(key);
    if (v.isNull()) return 0;
    // An absent or null field counts as 0; any other non-number throws.
    if (!v.isNumber()) throw ContentError(QLatin1Char('"') + key + QStringLiteral("\" must be a number"));
    return v.toNumber();
}

bool isTrue(const Value &value)
{
    return value.isBool() && value.toBool();
}

} // namespace

bool recordIsMastered(const ValueMap &record)
{
    const double best = numberOrZero(record, QStringLiteral("bestFirstTryScore"));
    const double total = numberOrZero(record, QStringLiteral("total"));
    // Both fields are read before the flag, so a bad score throws even for a flagged record. A
    // best of 8 out of a total of 10 gives 0.8 and counts as mastered, and 7 of 10 does not. A
    // total of 0 never counts by score.
    return isTrue(record.value(QStringLiteral("mastered"))) || (total > 0 && best / total >= 0.8);
}

bool SubjectProgressLoader::isAvailable(const OutlineLearningIndicator &indicator)
{
    return indicator.asset && AssetBundle::contains(*indicator.asset);
}

QCoro::Task<SubjectProgress> SubjectProgressLoader::load(QString subject, QString student, std::optional<QString> year)
{
    // Scans the asset folder now if it has not been scanned, so the isAvailable checks below reuse
    // the cached list.
    AssetBundle::manifest();
    const CurriculumOutline outline = co_await outlineOf(subject);
    const QString studentKey = studentKeyFor(student);
    SubjectProgress progress;
    QSet<QString> lessonIds;
    for (const CurriculumYear &y : outline.years) {
        // With a year given, only the year of exactly that name is counted.
        if (year && y.year != *year) continue;
        for (const OutlineLearningIndicator &indicator : y.indicators()) {
            if (!isAvailable(indicator)) continue;
            lessonIds.insert(indicator.id);
            const Value record = Store::get(quizProgressKeyOf(studentKey, indicator.id));
            // A lesson with no record, or with a record that is not a map, counts only as
            // available.
            if (record.isMap()) {
                const ValueMap map = record.toMap();
                if (isTrue(map.value(QStringLiteral("completed")))) ++progress.completed;
                if (recordIsMastered(map)) ++progress.mastered;
            }
            ++progress.available;
        }
    }
    // The evidence covers only the lessons counted as available.
    progress.evidence = delayedReviewEvidence(lessonIds, student);
    co_return progress;
}

QCoro::Task<QList<std::pair<QString, SubjectProgress>>> SubjectProgressLoader::loadAll(QString student)
{
    QList<std::pair<QString, SubjectProgress>> out;
    for (const SubjectInfo &info : subjectCatalog()) {
        // The subjects are loaded one after another; a throw from any of them ends the whole task.
        SubjectProgress progress = co_await load(info.name, student);
        out.append({info.name, progress});
    }
    co_return out;
}

QCoro::Task<QList<OutlineLearningIndicator>> SubjectProgressLoader::indicatorsFor(QString subject, QString year)
{
    AssetBundle::manifest();
    const CurriculumOutline outline = co_await outlineOf(subject);
    QList<OutlineLearningIndicator> out;
    // An outline without that year gives the empty list.
    if (const std::optional<CurriculumYear> y = outline.yearNamed(year)) {
        for (const OutlineLearningIndicator &indicator : y->indicators())
            if (isAvailable(indicator)) out.append(indicator);
    }
    co_return out;
}

void SubjectProgressLoader::resetForTesting()
{
    outlineCache().clear();
}

ResumeInfo ResumeInfo::fromMap(const ValueMap &map)
{
    const auto text = [&](const char *key) {
        const Value v = map.value(QString::fromLatin1(key));
        // An absent or null value gives the empty text; any other value is turned into its text
        // form.
        return v.isNull() ? QString() : fields::textForm(v);
    };
    return {text("subject"), text("year"), text("title"), text("asset")};
}

std::optional<ResumeInfo> lastOpenedLesson()
{
    const Value record = Store::get(lastOpenedKey());
    if (!record.isMap()) return std::nullopt;
    const ResumeInfo info = ResumeInfo::fromMap(record.toMap());
    // A record missing its subject, year or asset gives none; an empty title is allowed.
    if (!info.isValid()) return std::nullopt;
    return info;
}

QHash<QString, ValueMap> SubjectProgressLoader::lessonRecords(const QList<OutlineLearningIndicator> &lessons, const QString &studentName)
{
    const QString studentKey = studentKeyFor(studentName);
    QHash<QString, ValueMap> records;
    for (const OutlineLearningIndicator &lesson : lessons) {
        const Value record = Store::get(quizProgressKeyOf(studentKey, lesson.id));
        // Lessons whose record is missing or not a map are left out of the result.
        if (record.isMap()) records.insert(lesson.id, record.toMap());
    }
    return records;
}
