#pragma once
// A lesson as its content file describes it, and the parts it is made of. Built only by the fromJson
// readers, which throw ContentError on a file of the wrong shape.

#include "store/value.h"

#include <QStringList>

#include <optional>

struct ToolGroup {
    QString title;
    QStringList items;
    static ToolGroup fromJson(const ValueMap &map);
    bool operator==(const ToolGroup &) const = default;
};

struct TryItSimulation {
    QString title;
    QString file;
    static TryItSimulation fromJson(const ValueMap &map);
    bool operator==(const TryItSimulation &) const = default;
};

struct LessonPoint {
    QString title;
    QString description;
    static LessonPoint fromJson(const ValueMap &map);
    bool operator==(const LessonPoint &) const = default;
};

struct PracticeTask {
    QString title;
    QString prompt;
    QStringList steps;
    QStringList successCriteria;
    static PracticeTask fromJson(const ValueMap &map);
    bool operator==(const PracticeTask &) const = default;
};

struct TheoryQuestion {
    QString question;
    QString sampleAnswer;
    QStringList keyPoints;
    static TheoryQuestion fromJson(const ValueMap &map);
    bool operator==(const TheoryQuestion &) const = default;
};

struct RealWorldTip {
    QString tool;
    QString note;
    static RealWorldTip fromJson(const ValueMap &map);
    bool operator==(const RealWorldTip &) const = default;
};

struct QuizQuestion {
    std::optional<QString> id;
    QString question;
    QStringList options;
    QString correctAnswer;
    std::optional<QString> conceptId;
    QString level = QStringLiteral("recall");
    int difficulty = 1;
    std::optional<QString> explanation;
    // Wrong option text -> feedback, in file order.
    QList<std::pair<QString, QString>> misconceptionFeedback;
    bool reviewEligible = true;

    static QuizQuestion fromJson(const ValueMap &map);
    // The ten keys in their fixed order; fromJson reads it back to an equal question.
    ValueMap toJson() const;
    // A wrong choice's own feedback when there is one, else the explanation (which may be none).
    std::optional<QString> feedbackFor(const QString &choice) const;
    bool operator==(const QuizQuestion &) const = default;
};

struct LessonContent {
    QString id;
    QString title;
    QString contentStandard;
    QString syllabusIndicator;
    QStringList topicObjectives;
    QStringList lessonOutcomes;
    QList<ToolGroup> teachingMaterials;
    QString explanationText;
    QString simulationFile;
    std::optional<QString> practiceSimulationFile;
    QList<TryItSimulation> tryItSimulations;
    QList<ToolGroup> toolGroups;
    QList<LessonPoint> keyPoints;
    QStringList keyTerms;
    QStringList realLifeExamples;
    std::optional<PracticeTask> practiceTask;
    QStringList teacherTips;
    QList<RealWorldTip> realWorldBridge;
    QList<QuizQuestion> quizQuestions;
    QList<QuizQuestion> reviewQuestions;
    QList<TheoryQuestion> theoryQuestions;

    static LessonContent fromJson(const ValueMap &map);
    bool operator==(const LessonContent &) const = default;
};
