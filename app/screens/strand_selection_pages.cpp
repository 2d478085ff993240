/*
 * Holds the makers for the pages that the topic path opens. They live in one function-local static
 * Makers that starts as shipped(). The accessors return references into it, so a caller can test a
 * maker for emptiness or replace it, and resetForTesting copies the shipped set back. lesson()
 * builds its page directly and has no maker.
 */
#include "screens/strand_selection_pages.h"

#include "screens/assessment_screen.h"
#include "screens/daily_review_screen.h"
#include "screens/lesson_screen.h"
#include "screens/simulation_screen.h"
#include "widgets/continue_learning_card.h"

namespace {

struct Makers {
    TopicPathPages::AssessmentMaker assessment;
    TopicPathPages::GameMaker game;
    TopicPathPages::ReviewMaker dailyReview;
};

Makers shipped()
{
    Makers m;
    // Each shipped maker creates a new page on every call and leaves its ownership to the caller.
    m.assessment = [](const QString &asset) -> QWidget * { return new AssessmentScreen(asset); };
    m.game = [](const SubStrandGame &game, const QString &studentName, const QString &subject) -> QWidget * {
        // The page shows the title as listed ("Play: …"); the record keeps the config's short one.
        return new SimulationScreen(game.asset, game.title, studentName, game.config(), {}, subject);
    };
    m.dailyReview = [](const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                       const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel) -> QWidget * {
        return new DailyReviewScreen(studentName, lessons, progressByLesson, subjectLabel);
    };
    return m;
}

Makers &makers()
{
    // Initialised once, on the first call to any accessor. Later replacements change this same
    // object.
    static Makers m = shipped();
    return m;
}

} // namespace

QWidget *TopicPathPages::lesson(const QString &asset, const QString &title)
{
    // The title is not passed on: LessonScreen is built from the asset alone.
    Q_UNUSED(title)
    return new LessonScreen(asset);
}

TopicPathPages::AssessmentMaker &TopicPathPages::assessment() { return makers().assessment; }
TopicPathPages::GameMaker &TopicPathPages::game() { return makers().game; }
TopicPathPages::ReviewMaker &TopicPathPages::dailyReview() { return makers().dailyReview; }

ContinueLearningRoutes TopicPathPages::continueLearningRoutes()
{
    // Both routes look up their page only when called, so a maker replaced after this returns is
    // still the one used.
    return {[](const ResumeInfo &resume) { return lesson(resume.asset, resume.title); },
            [] { return ContinueLearningRoutes::ReviewPage(dailyReview()); }};
}

void TopicPathPages::resetForTesting()
{
    makers() = shipped();
}
