#pragma once
// A sub-strand assessment file: auto-marked choice questions (practical scenarios and multiple choice),
// written theory questions and create-or-build tasks for teacher review. Read with fromJson, which throws
// ContentError for the whole file on a missing key or a value of the wrong kind.

#include "store/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AssessmentChoiceQuestion {
    QString id;
    QString prompt;
    QStringList options;   // file order
    QString correctAnswer;
    int points = 0;
    std::optional<QString> feedback;
    std::optional<QString> conceptId;
    QString level = QStringLiteral("recall");
    int difficulty = 1;
    std::optional<QString> explanation;
    QList<std::pair<QString, QString>> misconceptionFeedback;   // option text -> feedback
    bool reviewEligible = true;

    static AssessmentChoiceQuestion fromJson(const ValueMap &map);
    bool isCorrect(const QString &choice) const { return choice == correctAnswer; }
    // What to say about a chosen option: for the right one its explanation or feedback; for a wrong one its
    // misconception entry, else the explanation, else the feedback.
    std::optional<QString> feedbackFor(const QString &choice) const;
};

struct AssessmentTheoryQuestion {
    QString id;
    QString question;
    QStringList rubric;
    std::optional<QString> conceptId;
    QString level = QStringLiteral("explain");
    int difficulty = 2;

    static AssessmentTheoryQuestion fromJson(const ValueMap &map);
};

struct AssessmentCreationTask {
    QString id;
    QString title;
    QString prompt;
    QStringList checklist;
    std::optional<QString> simulationFile;
    std::optional<QString> conceptId;
    QString level = QStringLiteral("apply");
    int difficulty = 2;

    static AssessmentCreationTask fromJson(const ValueMap &map);
};

struct AssessmentContent {
    QString id;
    QString title;
    QString subStrand;
    int durationMinutes = 0;
    QStringList instructions;
    QList<AssessmentChoiceQuestion> practicalTasks;
    QList<AssessmentCreationTask> creationTasks;
    QList<AssessmentChoiceQuestion> multipleChoice;
    QList<AssessmentTheoryQuestion> theoryQuestions;

    static AssessmentContent fromJson(const ValueMap &map);
    // Practical tasks, then multiple choice: the questions that are marked here.
    QList<AssessmentChoiceQuestion> autoMarked() const { return practicalTasks + multipleChoice; }
    int autoMarkedTotal() const;
};
