// Renders the tutor's pages into PNG files for review: helper_tutor_screenshot <output folder>.
// Light and dark, wide and narrow, on a fresh temporary store with a signed-in test user.

#include "main.h"
#include "helpers/subject_catalog.h"
#include "platform/hosted_auth_client.h"
#include "screens/guided_learning_picker_screen.h"
#include "screens/guided_learning_screen.h"
#include "services/guided_learning_stores.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "ui/navigator.h"

#include <QDir>
#include <QTimer>

namespace {

// The one lesson key every seeded record and every screen uses, so the screens pushed in shoot
// open onto the data that seed saved.
const QString kLesson = QStringLiteral("1.1.1.LI.1");
const QStringList kObjectives{QStringLiteral("Say what hardware is and give examples."),
                              QStringLiteral("Say what software is and give examples."),
                              QStringLiteral("Explain why a computer needs both.")};

// Fills the store for the lesson with an offline question cache, a finished guided session, a
// part-done quiz and a quiz-history entry, so the screens have content to show; main calls it once
// for each look, right after that look's run is made.
void seed()
{
    GuidedLearningOfflineCache::save(kLesson, {{QStringLiteral("Is a keyboard hardware or software?"), QStringLiteral("Hardware.")},
                                               {QStringLiteral("Why does a computer need an operating system to run the apps "
                                                               "that a student uses every day at school and at home?"),
                                                QStringLiteral("It manages the hardware.")}});
    SavedGuidedChat session;
    session.messages = {{QStringLiteral("user"), QStringLiteral("Teach me this topic")},
                        {QStringLiteral("assistant"),
                         QStringLiteral("Hardware is every part of a computer you can touch: the keyboard, the screen, the mouse.\n\n"
                                        "Software is the set of instructions that tells the hardware what to do.")},
                        {QStringLiteral("user"), QStringLiteral("So a game is software?")},
                        {QStringLiteral("assistant"), QStringLiteral("Yes! A game is software. Well done.")}};
    session.suggestions = {QStringLiteral("Give me another example"), QStringLiteral("What is an operating system?"),
                           QStringLiteral("Quiz me")};
    session.topicComplete = true;
    GuidedLearningConversationStore::save(kLesson, QStringLiteral("guided_session"), session);
    SavedGuidedChat quiz;
    quiz.messages = {{QStringLiteral("user"), QStringLiteral("Start the quiz")},
                     {QStringLiteral("assistant"), QStringLiteral("Question 1: name two pieces of hardware.")},
                     {QStringLiteral("user"), QStringLiteral("Mouse and printer")},
                     {QStringLiteral("assistant"), QStringLiteral("Correct! Question 2: what does software do?")}};
    // The saved quiz stands at one point from one graded answer out of three questions, so the
    // screen shows a quiz in progress rather than a finished one.
    quiz.quizScore = 1;
    quiz.quizGraded = 1;
    quiz.quizTotal = 3;
    GuidedLearningConversationStore::save(kLesson, QStringLiteral("guided_quiz"), quiz);
    GuidedQuizHistory::record(kLesson, 3, 2.5);
}

// Builds a tutor screen for the lesson. The mode picks which saved conversation the screen works
// with, and the prompts and objectives are passed on unchanged; an empty list simply gives the
// screen none.
GuidedLearningScreen *chat(const QString &mode, const QString &title, QStringList prompts, QStringList objectives)
{
    return new GuidedLearningScreen(kLesson, QStringLiteral("Hardware and Software"), mode, title, prompts, objectives);
}

// Pushes the page and lets its transition finish so the shot shows the settled page, saves it at
// 1280×720 and then at 420×820, and pops it again. Files are named name_look.png and
// name_narrow_look.png. Because &= does not short-circuit, the narrow shot is still taken when the
// wide one fails, and the result is false if either save fails.
bool shoot(KorvaniApp &app, QWidget *page, const QDir &out, const QString &name, const QString &look)
{
    Navigator *navigator = app.navigator();
    navigator->push(page);
    navigator->finishTransitions();
    bool ok = true;
    app.resize(1280, 720);
    ok &= saveScreenshot(app, out.filePath(QStringLiteral("%1_%2.png").arg(name, look)));
    app.resize(420, 820);
    ok &= saveScreenshot(app, out.filePath(QStringLiteral("%1_narrow_%2.png").arg(name, look)));
    navigator->pop();
    navigator->finishTransitions();
    settleFor(50);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotSession session(argc, argv, "helper_tutor_screenshot");
    // Exit code 2 marks a session that could not be set up, kept apart from 1, which marks a
    // failed shot or app.
    if (!session.ready()) return 2;
    const QDir &out = session.out();

    bool ok = true;
    for (const ScreenshotLook &scheme : ScreenshotLook::each()) {
        const QString look = scheme.suffix();
        ScreenshotRun run(scheme);
        // A look whose app could not be made ends the whole program at once, so the looks after it
        // are never shot.
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        seed();
        const QString title = QStringLiteral("Hardware and Software: the parts of a computer you can touch and the ones you cannot");
        // This shot is taken before anyone is signed in, so the order matters: the sign-in comes
        // only after it.
        ok &= shoot(app, chat(QStringLiteral("guided_session"), title, {}, kObjectives), out, QStringLiteral("tutor_sign_in"), look);
        // Every later shot in this look is taken signed in; the reset at the end of the loop signs
        // out again, so the next look's first shot is once more a signed-out one.
        HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid"), QStringLiteral("ama@example.com"), {}}, QStringLiteral("t"));
        ok &= shoot(app, chat(QStringLiteral("lesson_qa"), title,
                              {QStringLiteral("Explain \"Hardware and Software\" in simple terms"), QStringLiteral("Give me a Ghanaian example"),
                               QStringLiteral("What does \"Hardware\" mean?"), QStringLiteral("Quiz me on this topic")},
                              {}),
                    out, QStringLiteral("tutor_lesson_qa"), look);
        ok &= shoot(app, chat(QStringLiteral("guided_session"), title, {}, kObjectives), out, QStringLiteral("tutor_session_chat"), look);
        // Clearing the saved session lets the next shot show the same screen with nothing saved;
        // seed puts the session back at the start of the next look.
        GuidedLearningConversationStore::clear(kLesson, QStringLiteral("guided_session"));
        ok &= shoot(app, chat(QStringLiteral("guided_session"), title, {}, kObjectives), out, QStringLiteral("tutor_session_empty"), look);
        ok &= shoot(app, chat(QStringLiteral("guided_quiz"), QStringLiteral("Quiz: ") + title, {}, kObjectives), out,
                    QStringLiteral("tutor_quiz"), look);
        ok &= shoot(app, new GuidedLearningPickerScreen, out, QStringLiteral("tutor_picker"), look);
        ok &= shoot(app, new GuidedLearningTopicScreen(subjectInfoFor(QStringLiteral("ICT")), QStringLiteral("Year 1")), out,
                    QStringLiteral("tutor_topics"), look);
        HostedAuthClient::resetForTesting();
    }
    // Returns 0 only when every save in every look succeeded.
    return ok ? 0 : 1;
}
