/*
 * Builds the lesson records from a content file's JSON object using the fields readers, key by
 * key. Each fromJson states which keys are required and which default, and any bad value fails the
 * whole lesson with ContentError. QuizQuestion also writes itself back to JSON and picks the
 * feedback shown for a chosen option.
 */
#include "models/lesson_models.h"

#include "models/json_fields.h"

using namespace fields;

namespace {

Value optionalTextValue(const std::optional<QString> &text)
{
    // An empty optional becomes JSON null, which optionalText reads back as nullopt.
    return text ? Value(*text) : Value();
}

} // namespace

ToolGroup ToolGroup::fromJson(const ValueMap &map)
{
    ToolGroup g;
    g.title = requiredText(map, QStringLiteral("title"));
    g.items = requiredTextList(map, QStringLiteral("items"));
    return g;
}

TryItSimulation TryItSimulation::fromJson(const ValueMap &map)
{
    TryItSimulation s;
    s.title = requiredText(map, QStringLiteral("title"));
    s.file = requiredText(map, QStringLiteral("file"));
    return s;
}

LessonPoint LessonPoint::fromJson(const ValueMap &map)
{
    LessonPoint p;
    p.title = requiredText(map, QStringLiteral("title"));
    p.description = requiredText(map, QStringLiteral("description"));
    return p;
}

PracticeTask PracticeTask::fromJson(const ValueMap &map)
{
    PracticeTask t;
    t.title = requiredText(map, QStringLiteral("title"));
    t.prompt = requiredText(map, QStringLiteral("prompt"));
    t.steps = requiredTextList(map, QStringLiteral("steps"));
    t.successCriteria = requiredTextList(map, QStringLiteral("successCriteria"));
    return t;
}

TheoryQuestion TheoryQuestion::fromJson(const ValueMap &map)
{
    TheoryQuestion q;
    q.question = requiredText(map, QStringLiteral("question"));
    q.sampleAnswer = requiredText(map, QStringLiteral("sampleAnswer"));
    // keyPoints may be absent, unlike the required sample answer.
    q.keyPoints = textList(map, QStringLiteral("keyPoints"));
    return q;
}

RealWorldTip RealWorldTip::fromJson(const ValueMap &map)
{
    RealWorldTip t;
    t.tool = requiredText(map, QStringLiteral("tool"));
    t.note = requiredText(map, QStringLiteral("note"));
    return t;
}

QuizQuestion QuizQuestion::fromJson(const ValueMap &map)
{
    QuizQuestion q;
    // The id is optional here, unlike the required id of LessonContent.
    q.id = optionalText(map, QStringLiteral("id"));
    q.question = requiredText(map, QStringLiteral("question"));
    q.options = requiredTextList(map, QStringLiteral("options"));
    q.correctAnswer = requiredText(map, QStringLiteral("correctAnswer"));
    q.conceptId = optionalText(map, QStringLiteral("conceptId"));
    // An absent or null level gives "recall"; any text, even an empty one, is kept.
    q.level = optionalText(map, QStringLiteral("level")).value_or(QStringLiteral("recall"));
    // A difficulty of 2.7 is read as 2, and an absent one gives 1.
    q.difficulty = truncatedNumber(map, kDifficulty, 1);
    q.explanation = optionalText(map, QStringLiteral("explanation"));
    // Feedback is keyed by option text; a value that is not an object gives none rather than an
    // error.
    q.misconceptionFeedback = textPairs(map, QStringLiteral("misconceptionFeedback"));
    // An absent flag means the question is eligible for review.
    q.reviewEligible = optionalBool(map, QStringLiteral("reviewEligible"), true);
    return q;
}

ValueMap QuizQuestion::toJson() const
{
    ValueMap feedback;
    // The pairs go back into an object keyed by option text, the shape textPairs reads.
    for (const auto &[option, text] : misconceptionFeedback) feedback.insert(option, text);
    ValueMap out;
    // Optional fields are written as null, not left out, so every key is always present.
    out.insert(QStringLiteral("id"), optionalTextValue(id));
    out.insert(QStringLiteral("question"), question);
    out.insert(QStringLiteral("options"), options);
    out.insert(QStringLiteral("correctAnswer"), correctAnswer);
    out.insert(QStringLiteral("conceptId"), optionalTextValue(conceptId));
    out.insert(QStringLiteral("level"), level);
    out.insert(kDifficulty, difficulty);
    out.insert(QStringLiteral("explanation"), optionalTextValue(explanation));
    out.insert(QStringLiteral("misconceptionFeedback"), feedback);
    out.insert(QStringLiteral("reviewEligible"), reviewEligible);
    return out;
}

std::optional<QString> QuizQuestion::feedbackFor(const QString &choice) const
{
    // A correct choice always gets the general explanation, even if misconceptionFeedback lists
    // that option.
    if (choice != correctAnswer) {
        for (const auto &[option, text] : misconceptionFeedback)
            if (option == choice) return text;
    }
    // A wrong choice with no matching entry also falls back to the explanation, which may itself
    // be nullopt.
    return explanation;
}

LessonContent LessonContent::fromJson(const ValueMap &map)
{
    LessonContent l;
    l.id = requiredText(map, QStringLiteral("id"));
    l.title = requiredText(map, QStringLiteral("title"));
    l.contentStandard = requiredText(map, QStringLiteral("contentStandard"));
    l.syllabusIndicator = requiredText(map, QStringLiteral("syllabusIndicator"));
    validatedText(map, QStringLiteral("syllabusOutcome"));
    l.topicObjectives = textList(map, QStringLiteral("topicObjectives"));
    l.lessonOutcomes = textList(map, QStringLiteral("lessonOutcomes"));
    // teachingMaterials use the same title-and-items shape as toolGroups.
    l.teachingMaterials = objectList<ToolGroup>(map, QStringLiteral("teachingMaterials"));
    l.explanationText = requiredText(map, QStringLiteral("explanationText"));
    l.simulationFile = requiredText(map, QStringLiteral("simulationFile"));
    l.practiceSimulationFile = optionalText(map, QStringLiteral("practiceSimulationFile"));
    l.tryItSimulations = objectList<TryItSimulation>(map, QStringLiteral("tryItSimulations"));
    l.toolGroups = objectList<ToolGroup>(map, QStringLiteral("toolGroups"));
    l.keyPoints = objectList<LessonPoint>(map, QStringLiteral("keyPoints"));
    l.keyTerms = textList(map, QStringLiteral("keyTerms"));
    // realLifeExamples is required, while the other text lists default to empty.
    l.realLifeExamples = requiredTextList(map, QStringLiteral("realLifeExamples"));
    // A null or absent practiceTask gives nullopt; any other value that is not an object fails the
    // lesson.
    l.practiceTask = optionalObject<PracticeTask>(map, QStringLiteral("practiceTask"));
    l.teacherTips = textList(map, QStringLiteral("teacherTips"));
    l.realWorldBridge = objectList<RealWorldTip>(map, QStringLiteral("realWorldBridge"));
    // quizQuestions must be present as a list of objects, though an empty list still passes.
    l.quizQuestions = objectList<QuizQuestion>(map, QStringLiteral("quizQuestions"), true);
    // Review questions share the QuizQuestion reader and are optional.
    l.reviewQuestions = objectList<QuizQuestion>(map, QStringLiteral("reviewQuestions"));
    l.theoryQuestions = objectList<TheoryQuestion>(map, QStringLiteral("theoryQuestions"));
    return l;
}
