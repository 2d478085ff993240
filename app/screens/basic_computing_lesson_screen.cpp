/*
 * Shows one basic-school lesson. The constructor starts an asynchronous load; once the file
 * arrives, buildPage puts a LessonLayout into the LoadingBody and shows step 0, and the goal sheet
 * is laid over it if needed. loadFinished is emitted last, on success or failure. Resize events on
 * the body are filtered so that the layout's width and the goal sheet's geometry follow the body.
 * Narration is stopped on each step change and on destruction, unless NarrationService is set to
 * continue offscreen.
 */
#include "screens/basic_computing_lesson_screen.h"

#include "helpers/student_identity.h"
#include "services/narration_service.h"
#include "store/store.h"
#include "theme/palette.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "widgets/basic_lesson_steps.h"
#include "widgets/basic_track_kit.h"
#include "widgets/lesson_layout.h"
#include "widgets/lesson_sections.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace lessonkit;

// The load runs without being awaited, so m_lesson is still empty when the constructor returns and
// the body shows its loading state until then.
BasicComputingLessonScreen::BasicComputingLessonScreen(QString assetPath, QWidget *parent) : QWidget(parent), m_assetPath(std::move(assetPath))
{
    setObjectName(QStringLiteral("basicComputingLessonScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new AppBar(tr("Basic Computing"), this);
    layout->addWidget(m_appBar);
    m_body = new basictrack::LoadingBody(this);
    // The body is watched rather than this widget, because the layout and the overlay are sized to
    // the body's own rect.
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);
    runWithoutWaiting(load());
}

BasicComputingLessonScreen::~BasicComputingLessonScreen()
{
    if (!NarrationService::continueOffscreen()) NarrationService::stop();
}

QStringList BasicComputingLessonScreen::stepLabels()
{
    // The order matches the Step enum's values 0 to 3; these strings label the step bar.
    return {QStringLiteral("Learn"), QStringLiteral("Try it"), QStringLiteral("Practice"), QStringLiteral("Check yourself")};
}

QCoro::Task<> BasicComputingLessonScreen::load()
{
    // Guards the code after the await, since the screen can be destroyed while the file is
    // loading.
    QPointer<BasicComputingLessonScreen> self(this);
    LessonFile file = co_await loadLessonFile(m_assetPath);
    if (!self) co_return;
    if (!file.lesson) {
        // Never an endless spinner: the reason shows, with a way back.
        m_body->showFailure(tr("Could not load this lesson: ") + file.error);
        emit loadFinished();
        co_return;
    }
    // Only a stored value exactly equal to true counts as seen; any other value, or none, shows
    // the preview again. The key is read before m_lesson takes the file's lesson.
    const bool seen = Store::get(StoreKeys::basicGoalSeen(file.lesson->id)) == Value(true);
    m_lesson = std::move(file.lesson);
    // A lesson with no goals never shows the preview, whatever the stored flag says.
    m_showGoalPreview = !lessonGoals(*m_lesson).isEmpty() && !seen;
    buildPage();
    if (m_showGoalPreview) {
        // Every goal at once, nothing read aloud.
        auto *sheet = new LessonGoalSheet({0, true}, [this] { dismissGoalPreview(); }, m_body);
        sheet->showGoals(lessonGoals(*m_lesson));
        m_goalSheet = sheet;
        m_goalSheet->show();
        // Gives the sheet its geometry at once and raises it above the layout.
        layoutOverlay();
    }
    emit loadFinished();
}

void BasicComputingLessonScreen::buildPage()
{
    LessonLayoutOptions options;
    options.card = palette::colour(basictrack::kPaleBlue);
    options.ink = palette::colour(basictrack::kIndigo);
    options.roleIcon = glyph::school;
    options.roleText = QStringLiteral("Teacher reference");
    options.indicator = m_lesson->syllabusIndicator;
    options.stepLabels = stepLabels();
    options.bar = {0, 3, 4, 6, 900};
    options.slideShift = 0.06;
    // A tap on the step bar goes through goToStep, which checks the index.
    options.onStepTap = [this](int step) { goToStep(step); };
    m_layout = new LessonLayout(*m_lesson, std::move(options));
    m_appBar->followScrolling(m_layout);
    m_body->showContent(m_layout);
    // m_stepIndex starts at 0, so the page opens on Learn, with no slide animation.
    showStep(false);
    layoutOverlay();
}

void BasicComputingLessonScreen::showStep(bool animate)
{
    const LessonContent &lesson = *m_lesson;
    QWidget *step = nullptr;
    switch (m_stepIndex) {
    case Learn: step = new basictrack::LearnStep(lesson); break;
    case TryIt: step = new basictrack::TryItStep(lesson); break;
    case Practice: step = new basictrack::PracticeStep(lesson); break;
    case CheckYourself: step = new basictrack::QuizStep(lesson); break;
    // Reached only for an index outside the enum. goToStep rejects such an index, so this is a
    // blank fallback.
    default: step = new QWidget; break;
    }
    m_layout->showStep(m_stepIndex, step, animate);
}

void BasicComputingLessonScreen::goToStep(int index)
{
    // A no-op before the lesson loads, on the current step, or out of range: with kStepCount 4,
    // goToStep(4) and goToStep(-1) both return here.
    if (!m_lesson || index == m_stepIndex || index < 0 || index >= kStepCount) return;
    if (!NarrationService::continueOffscreen()) NarrationService::stop();
    m_stepIndex = index;
    showStep(true);
}

void BasicComputingLessonScreen::dismissGoalPreview()
{
    // A second call returns early, so the sheet is closed only once. The lesson's seen key goes
    // along with it.
    if (!m_lesson || !m_showGoalPreview) return;
    m_showGoalPreview = false;
    LessonGoalSheet::close(m_goalSheet, StoreKeys::basicGoalSeen(m_lesson->id));
}

void BasicComputingLessonScreen::layoutOverlay()
{
    if (m_layout) m_layout->fitWidth(m_body->width());
    if (m_goalSheet) {
        m_goalSheet->setGeometry(m_body->rect());
        m_goalSheet->raise();
    }
}

bool BasicComputingLessonScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) layoutOverlay();
    // The event is always passed on to the base class, so the body still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
