/*
 * Turns parsed JSON maps of a sub-strand assessment into the model structs, one fromJson per type.
 * AssessmentContent::fromJson builds the nested question and task lists through objectList, which
 * hands each item to the matching fromJson. Once read, feedbackFor decides what to show for a
 * chosen option, and autoMarkedTotal adds up the points of the questions that autoMarked returns.
 */
#include "models/assessment_models.h"

#include "models/json_fields.h"

using namespace fields;

namespace {
const QString kConceptId = QStringLiteral("conceptId");
const QString kLevel = QStringLiteral("level");
} // namespace

AssessmentChoiceQuestion AssessmentChoiceQuestion::fromJson(const ValueMap &map)
{
    AssessmentChoiceQuestion q;
    q.id = requiredText(map, kId);
    // A file may name the prompt "prompt" or "question": "prompt" is used when its value is not
    // null, otherwise "question" is required, so a file with neither reports the missing
    // "question".
    const QString promptKey = map.value(QStringLiteral("prompt")).isNull() ? QStringLiteral("question") : QStringLiteral("prompt");
    q.prompt = requiredText(map, promptKey);
    q.options = requiredTextList(map, QStringLiteral("options"));
    q.correctAnswer = requiredText(map, QStringLiteral("correctAnswer"));
    q.points = requiredWholeNumber(map, QStringLiteral("points"));
    q.feedback = optionalText(map, QStringLiteral("feedback"));
    q.conceptId = optionalText(map, kConceptId);
    // The default levels differ by kind: "recall" here, "explain" for theory questions and "apply"
    // for creation tasks, each matching its struct default.
    q.level = optionalText(map, kLevel).value_or(QStringLiteral("recall"));
    // The last argument is 1 here and 2 for theory questions and creation tasks, the same as the
    // struct defaults for difficulty.
    q.difficulty = truncatedNumber(map, kDifficulty, 1);
    q.explanation = optionalText(map, QStringLiteral("explanation"));
    q.misconceptionFeedback = textPairs(map, QStringLiteral("misconceptionFeedback"));
    q.reviewEligible = optionalBool(map, QStringLiteral("reviewEligible"), true);
    return q;
}

std::optional<QString> AssessmentChoiceQuestion::feedbackFor(const QString &choice) const
{
    // The misconception list is only searched for a wrong choice, so an entry keyed by the correct
    // option is never shown. The first pair whose option text exactly equals the choice wins.
    if (!isCorrect(choice))
        for (const auto &[option, text] : misconceptionFeedback)
            if (option == choice) return text;
    // An explanation that is present wins even when it is empty; feedback may itself be none, and
    // then nothing is shown.
    return explanation ? explanation : feedback;
}

AssessmentTheoryQuestion AssessmentTheoryQuestion::fromJson(const ValueMap &map)
{
    AssessmentTheoryQuestion q;
    q.id = requiredText(map, kId);
    q.question = requiredText(map, QStringLiteral("question"));
    q.rubric = requiredTextList(map, QStringLiteral("rubric"));
    q.conceptId = optionalText(map, kConceptId);
    q.level = optionalText(map, kLevel).value_or(QStringLiteral("explain"));
    q.difficulty = truncatedNumber(map, kDifficulty, 2);
    return q;
}

AssessmentCreationTask AssessmentCreationTask::fromJson(const ValueMap &map)
{
    AssessmentCreationTask t;
    t.id = requiredText(map, kId);
    t.title = requiredText(map, QStringLiteral("title"));
    t.prompt = requiredText(map, QStringLiteral("prompt"));
    t.checklist = requiredTextList(map, QStringLiteral("checklist"));
    t.simulationFile = optionalText(map, QStringLiteral("simulationFile"));
    t.conceptId = optionalText(map, kConceptId);
    t.level = optionalText(map, kLevel).value_or(QStringLiteral("apply"));
    t.difficulty = truncatedNumber(map, kDifficulty, 2);
    return t;
}

AssessmentContent AssessmentContent::fromJson(const ValueMap &map)
{
    AssessmentContent a;
    a.id = requiredText(map, kId);
    a.title = requiredText(map, QStringLiteral("title"));
    a.subStrand = requiredText(map, QStringLiteral("subStrand"));
    // Its result is not kept.
    validatedText(map, QStringLiteral("contentStandard"));
    a.durationMinutes = requiredWholeNumber(map, QStringLiteral("durationMinutes"));
    a.instructions = requiredTextList(map, QStringLiteral("instructions"));
    // The third argument is passed as true for practical tasks, multiple choice and theory
    // questions, but not for creation tasks.
    a.practicalTasks = objectList<AssessmentChoiceQuestion>(map, QStringLiteral("practicalTasks"), true);
    a.creationTasks = objectList<AssessmentCreationTask>(map, QStringLiteral("creationTasks"));
    a.multipleChoice = objectList<AssessmentChoiceQuestion>(map, QStringLiteral("multipleChoice"), true);
    a.theoryQuestions = objectList<AssessmentTheoryQuestion>(map, QStringLiteral("theoryQuestions"), true);
    return a;
}

int AssessmentContent::autoMarkedTotal() const
{
    // Adds practical tasks, then multiple choice. For example, two practical tasks of 3 points and
    // five multiple-choice questions of 1 point give 11.
    int total = 0;
    for (const AssessmentChoiceQuestion &q : autoMarked()) total += q.points;
    return total;
}
