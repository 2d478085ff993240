/*
 * Reads a curriculum outline top-down: each fromJson reads its own keys and passes its child list
 * to objectList, which builds every child with that child type's fromJson. Content standards and
 * learning outcomes keep only their children; their ids, titles and initiallyExpanded flags are
 * checked for kind and dropped. The indicators methods flatten the tree in file order, and
 * CurriculumOutline::fromJson uses them to count lessons once the whole outline is built.
 */
#include "models/curriculum_models.h"

#include "models/json_fields.h"

using namespace fields;

namespace {
const QString kTitle = QStringLiteral("title");
const QString kInitiallyExpanded = QStringLiteral("initiallyExpanded");
}

OutlineLearningIndicator OutlineLearningIndicator::fromJson(const ValueMap &map)
{
    OutlineLearningIndicator i;
    // An empty asset string is treated the same as none, so it also marks the lesson as not
    // written yet.
    const std::optional<QString> asset = optionalText(map, QStringLiteral("asset"));
    if (asset && !asset->isEmpty()) i.asset = asset;
    i.id = requiredText(map, kId);
    i.title = requiredText(map, kTitle);
    const Value experiment = map.value(QStringLiteral("experiment"));
    // Only a JSON boolean true sets the flag. Any other value, such as the string "true" or the
    // number 1, gives false without an error, unlike the other fields.
    i.experiment = experiment.isBool() && experiment.toBool();
    return i;
}

OutlineContentStandard OutlineContentStandard::fromJson(const ValueMap &map)
{
    // Checked for kind only; the values are not kept.
    validatedText(map, kId);
    validatedText(map, kTitle);
    validatedOptionalBool(map, kInitiallyExpanded);
    return {objectList<OutlineLearningIndicator>(map, QStringLiteral("learningIndicators"))};
}

OutlineLearningOutcome OutlineLearningOutcome::fromJson(const ValueMap &map)
{
    validatedText(map, kId);
    validatedText(map, kTitle);
    validatedOptionalBool(map, kInitiallyExpanded);
    return {objectList<OutlineContentStandard>(map, QStringLiteral("contentStandards"))};
}

OutlineAssessment OutlineAssessment::fromJson(const ValueMap &map)
{
    OutlineAssessment a;
    a.title = requiredText(map, kTitle);
    // A missing subtitle or assessment key becomes an empty string, while a missing title or asset
    // fails the read.
    a.subtitle = optionalText(map, QStringLiteral("subtitle")).value_or(QString());
    a.assessmentKey = optionalText(map, QStringLiteral("assessmentKey")).value_or(QString());
    a.asset = requiredText(map, QStringLiteral("asset"));
    return a;
}

OutlineSubStrand OutlineSubStrand::fromJson(const ValueMap &map)
{
    OutlineSubStrand s;
    s.title = requiredText(map, kTitle);
    validatedOptionalBool(map, kInitiallyExpanded);
    // A sub-strand may have no assessment.
    s.assessment = optionalObject<OutlineAssessment>(map, QStringLiteral("assessment"));
    s.learningOutcomes = objectList<OutlineLearningOutcome>(map, QStringLiteral("learningOutcomes"));
    return s;
}

QList<OutlineLearningIndicator> OutlineSubStrand::indicators() const
{
    QList<OutlineLearningIndicator> out;
    // Keeps the order outcome, then standard, then indicator, so lessons appear as they do in the
    // file.
    for (const OutlineLearningOutcome &outcome : learningOutcomes)
        for (const OutlineContentStandard &standard : outcome.contentStandards)
            out.append(standard.learningIndicators);
    return out;
}

OutlineStrand OutlineStrand::fromJson(const ValueMap &map)
{
    OutlineStrand s;
    s.title = requiredText(map, kTitle);
    validatedOptionalBool(map, kInitiallyExpanded);
    s.subStrands = objectList<OutlineSubStrand>(map, QStringLiteral("subStrands"));
    return s;
}

CurriculumYear CurriculumYear::fromJson(const ValueMap &map)
{
    CurriculumYear y;
    y.year = requiredText(map, QStringLiteral("year"));
    y.strands = objectList<OutlineStrand>(map, QStringLiteral("strands"));
    return y;
}

QList<OutlineLearningIndicator> CurriculumYear::indicators() const
{
    QList<OutlineLearningIndicator> out;
    for (const OutlineStrand &strand : strands)
        for (const OutlineSubStrand &sub : strand.subStrands) out.append(sub.indicators());
    return out;
}

CurriculumOutline CurriculumOutline::fromJson(const ValueMap &map)
{
    // Read only for its kind check; the value is unused.
    const std::optional<QString> subject = optionalText(map, QStringLiteral("subject"));
    Q_UNUSED(subject);
    CurriculumOutline outline{objectList<CurriculumYear>(map, QStringLiteral("years"))};
    // The limit applies to the sum over all years, counted after every year is built. For example,
    // two years of 600 lessons each give 1200 and fail, even though each year alone is under 1000.
    qsizetype lessons = 0;
    for (const CurriculumYear &year : outline.years) lessons += year.indicators().size();
    if (lessons > kMaxLessons) throw ContentError(QStringLiteral("The outline lists more than %1 lessons").arg(kMaxLessons));
    return outline;
}

std::optional<CurriculumYear> CurriculumOutline::yearNamed(const QString &name) const
{
    // A linear scan with an exact, case-sensitive comparison; when two years share a name, the
    // earlier one is returned.
    for (const CurriculumYear &y : years)
        if (y.year == name) return y;
    return std::nullopt;
}
