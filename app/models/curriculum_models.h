#pragma once
// A subject's curriculum outline: years, strands, sub-strands (each with an optional assessment), learning
// outcomes, content standards and learning indicators (one lesson each). Read with fromJson, which throws
// ContentError for the whole outline on any value of the wrong kind.

#include "store/value.h"

#include <QList>
#include <QString>

#include <optional>

struct OutlineLearningIndicator {
    QString id;
    QString title;
    std::optional<QString> asset;   // none: the lesson is not written yet
    bool experiment = false;
    static OutlineLearningIndicator fromJson(const ValueMap &map);
    bool operator==(const OutlineLearningIndicator &) const = default;
};

struct OutlineContentStandard {
    QList<OutlineLearningIndicator> learningIndicators;
    static OutlineContentStandard fromJson(const ValueMap &map);
    bool operator==(const OutlineContentStandard &) const = default;
};

struct OutlineLearningOutcome {
    QList<OutlineContentStandard> contentStandards;
    static OutlineLearningOutcome fromJson(const ValueMap &map);
    bool operator==(const OutlineLearningOutcome &) const = default;
};

struct OutlineAssessment {
    QString title;
    QString subtitle;
    QString assessmentKey;
    QString asset;
    static OutlineAssessment fromJson(const ValueMap &map);
    bool operator==(const OutlineAssessment &) const = default;
};

struct OutlineSubStrand {
    QString title;
    std::optional<OutlineAssessment> assessment;
    QList<OutlineLearningOutcome> learningOutcomes;
    static OutlineSubStrand fromJson(const ValueMap &map);
    // Its learning indicators in tree order.
    QList<OutlineLearningIndicator> indicators() const;
    bool operator==(const OutlineSubStrand &) const = default;
};

struct OutlineStrand {
    QString title;
    QList<OutlineSubStrand> subStrands;
    static OutlineStrand fromJson(const ValueMap &map);
    bool operator==(const OutlineStrand &) const = default;
};

struct CurriculumYear {
    QString year;
    QList<OutlineStrand> strands;
    static CurriculumYear fromJson(const ValueMap &map);
    // Every learning indicator of the year: strands, sub-strands, outcomes, standards, in file order.
    QList<OutlineLearningIndicator> indicators() const;
    bool operator==(const CurriculumYear &) const = default;
};

struct CurriculumOutline {
    // Pages draw a year's lessons all at once: an outline with more lessons than this fails as a whole.
    static constexpr qsizetype kMaxLessons = 1000;

    QList<CurriculumYear> years;
    static CurriculumOutline fromJson(const ValueMap &map);
    // The first year of exactly that name.
    std::optional<CurriculumYear> yearNamed(const QString &name) const;
    bool operator==(const CurriculumOutline &) const = default;
};
