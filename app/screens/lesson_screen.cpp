/*
 * Plays one lesson file in four steps (Learn, Try it, Practice, Quiz) inside a LessonLayout, with
 * a bottom step bar, an overlay for reward bursts and, until first seen, a goal preview sheet. The
 * constructor builds the app bar and a stacked content area that shows a busy bar. load() then
 * reads the file and either applyLesson builds the page or showError swaps in the message.
 * makeStep creates a new widget each time a step is shown. Quiz answers go through m_session and
 * trigger rewards and, at completion, a result sheet. An app-wide event filter turns horizontal
 * drags over the step body into step changes, and user scrolling hides or reveals the step bar.
 */
#include "screens/lesson_screen.h"
#include "theme/palette.h"
#include "theme/current_look.h"

#include "helpers/student_identity.h"
#include "screens/glossary_screen.h"
#include "screens/whiteboard_screen.h"
#include "platform/web_view.h"
#include "screens/guided_learning_screen.h"
#include "services/narration_service.h"
#include "services/sound_service.h"
#include "services/streak_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "theme/color_scheme.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/curves.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/learn_step.h"
#include "widgets/lesson_activity_steps.h"
#include "widgets/lesson_layout.h"
#include "widgets/lesson_sections.h"
#include "widgets/quiz_step.h"
#include "widgets/reward_burst.h"
#include "widgets/xp_badge.h"
#include "ui/labels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

// Pixels a press must travel sideways, and further than it travels vertically, before it counts as
// a swipe.
constexpr int kTouchSlop = 18;
constexpr QRgb kListenTeal = palette::kTeal;

// Labels and glyphs are indexed by step, so the two lists must keep the same order.
const QStringList kStepLabels{QStringLiteral("Learn"), QStringLiteral("Try it"), QStringLiteral("Practice"), QStringLiteral("Quiz")};
const QStringList kStepGlyphs{glyph::openBook, glyph::pointingHand, glyph::repeat, glyph::quiz};

// The goal preview: the first goal, all of them on request, and a button that reads them aloud.
class GoalPreview : public LessonGoalSheet {
public:
    static constexpr int kScrimStrip = 56;

    GoalPreview(const LessonContent &lesson, std::function<void()> dismiss, QWidget *parent)
        : LessonGoalSheet({kScrimStrip, false}, std::move(dismiss), parent), m_goals(lessonGoals(lesson))
    {
        auto *listen = new QToolButton(this);
        listen->setObjectName(QStringLiteral("listenToGoals"));
        listen->setText(glyph::speaker);
        listen->setToolTip(QStringLiteral("Listen to lesson goals"));
        listen->setAccessibleName(QStringLiteral("Listen to lesson goals"));
        listen->setAutoRaise(true);
        // The narration id includes the lesson id, so each lesson's goals narrate separately;
        // joining with ". " makes the goals read as separate sentences.
        connect(listen, &QToolButton::clicked, this, [this, id = QStringLiteral("lesson_goal_") + lesson.id] {
            runWithoutWaiting(NarrationService::speak(id, m_goals.join(QStringLiteral(". "))));
        });
        addTitleAction(listen);
        // The toggle exists only for two or more goals; with a single goal m_toggle stays null and
        // refresh skips it.
        if (m_goals.size() > 1) {
            m_toggle = new TextButton(QString(), this);
            m_toggle->setObjectName(QStringLiteral("toggleGoals"));
            connect(m_toggle, &QPushButton::clicked, this, [this] {
                m_showAll = !m_showAll;
                refresh();
            });
            addBelowGoals(m_toggle, 10);
        }
        refresh();
    }

private:
    void refresh()
    {
        // Example: with three goals, the collapsed view shows only the first goal and the button
        // reads "View all 3 goals".
        showGoals(m_showAll ? m_goals : m_goals.mid(0, 1));
        if (m_toggle)
            m_toggle->setText(m_showAll ? QStringLiteral("Show less ") + glyph::expandLess
                                        : QStringLiteral("View all %1 goals ").arg(m_goals.size()) + glyph::expandMore);
    }

    QStringList m_goals;
    QPushButton *m_toggle = nullptr;
    bool m_showAll = false;
};

bool isInside(const QObject *object, const QWidget *ancestor)
{
    // Walks up the parent chain from the object; a non-widget object yields null at once and so
    // returns false.
    for (auto *w = qobject_cast<const QWidget *>(object); w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

bool insideWebView(const QObject *object, const QWidget *ancestor)
{
    // The walk stops at the ancestor, so only web views between the object and the step body
    // count.
    for (auto *w = qobject_cast<const QWidget *>(object); w && w != ancestor; w = w->parentWidget())
        if (qobject_cast<const WebView *>(w)) return true;
    return false;
}

} // namespace

LessonScreen::LessonScreen(QString assetPath, QWidget *parent)
    : QWidget(parent), m_assetPath(std::move(assetPath)), m_subjectLabel(subjectLabelFor(m_assetPath))
{
    setObjectName(QStringLiteral("lessonScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new AppBar(QStringLiteral("SHS %1 Lesson").arg(m_subjectLabel), this);
    // A narrow window or large text: the title gives way to the level chip and the actions.
    m_appBar->setTitleElided(true, 2);
    auto *badge = new QWidget(m_appBar);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(0, 0, 8, 0);
    badgeRow->addWidget(new XpBadge(m_subjectLabel, badge));
    m_appBar->addAction(badge);
    auto *tutor = new QToolButton(m_appBar);
    tutor->setObjectName(QStringLiteral("askTutorButton"));
    tutor->setIcon(guided::tutorIcon(QStringLiteral("sparkle"), Qt::white, 24));
    tutor->setToolTip(QStringLiteral("Ask a tutor"));
    tutor->setAccessibleName(QStringLiteral("Ask a tutor"));
    tutor->setAutoRaise(true);
    // Stays disabled until loading finishes and then follows isLoaded, so a failed load leaves the
    // tutor off.
    tutor->setEnabled(false);
    connect(tutor, &QToolButton::clicked, this, [this] {
        if (m_lesson) runWithoutWaiting(openLessonTutor(this, *m_lesson));
    });
    connect(this, &LessonScreen::loadFinished, tutor, [this, tutor] { tutor->setEnabled(isLoaded()); });
    m_appBar->addAction(tutor);
    QToolButton *glossary = m_appBar->addIconAction(QStringLiteral("open_book"), QStringLiteral("Glossary"));
    connect(glossary, &QToolButton::clicked, this, [this] { openGlossary(this, m_subjectLabel); });
    m_more = new QToolButton(m_appBar);
    m_more->setObjectName(QStringLiteral("moreLessonOptions"));
    m_more->setText(glyph::more);
    m_more->setToolTip(QStringLiteral("More lesson options"));
    m_more->setAccessibleName(QStringLiteral("More lesson options"));
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_more);
    QAction *notes = menu->addAction(QString());
    notes->setObjectName(QStringLiteral("teacherNotesAction"));
    connect(notes, &QAction::triggered, this, [this] { setTeacherNotesShown(!m_showTeacherNotes); });
    // The label is set each time the menu opens, so it always matches the current teacher-notes
    // state.
    connect(menu, &QMenu::aboutToShow, this, [this, notes] {
        notes->setText(m_showTeacherNotes ? glyph::crossedEye + QStringLiteral("  Hide teacher notes")
                                          : glyph::school + QStringLiteral("  Show teacher notes"));
    });
    QAction *whiteboard = menu->addAction(glyph::pen + QStringLiteral("  Open whiteboard"));
    whiteboard->setObjectName(QStringLiteral("whiteboardAction"));
    connect(whiteboard, &QAction::triggered, this, [this] { openWhiteboard(this); });
    m_more->setMenu(menu);
    m_appBar->addAction(m_more);
    layout->addWidget(m_appBar);

    m_body = new QWidget(this);
    // m_body has no layout; its children are placed in layoutBody, which this filter calls on
    // every resize.
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);

    m_content = new QStackedWidget(m_body);
    auto *loading = new QWidget(m_content);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(loading);
    m_error = plainLabel(QString(), m_content);
    m_error->setObjectName(QStringLiteral("lessonError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(24, 24, 24, 24);
    m_content->addWidget(m_error);
    // Mouse input on the content stays off until applyLesson finds no goal preview or
    // dismissGoalPreview closes it.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    m_burst = new RewardBurst(m_body);

    // Opening the screen counts as activity whether or not the lesson then loads.
    StreakService::recordActivity();
    runWithoutWaiting(load());
}

LessonScreen::~LessonScreen()
{
    // Narration stops with the screen unless it is allowed to continue off screen.
    if (!NarrationService::continueOffscreen()) NarrationService::stop();
}

QString LessonScreen::subjectLabelFor(const QString &assetPath)
{
    // Example: "assets/Math_y1.json" gives the file name "math_y1.json", which matches "math_" and
    // yields "Mathematics". A path without '/' gives lastIndexOf -1 and so uses the whole string;
    // a name with no known prefix yields "ICT".
    const QString name = assetPath.mid(assetPath.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    static const QList<std::pair<QString, QString>> prefixes{
        {QStringLiteral("comp_"), QStringLiteral("Computing")},
        {QStringLiteral("gensci_"), QStringLiteral("General Science")},
        {QStringLiteral("socstud_"), QStringLiteral("Social Studies")},
        {QStringLiteral("eng_"), QStringLiteral("English Language")},
        {QStringLiteral("math_"), QStringLiteral("Mathematics")},
    };
    for (const auto &[prefix, label] : prefixes)
        if (name.startsWith(prefix)) return label;
    return QStringLiteral("ICT");
}

QString LessonScreen::stripSyllabusCode(const QString &text)
{
    // Example: "B7.1.1.LI.2: Describe a cell" matches up to the colon, so the following spaces are
    // skipped and "Describe a cell" is returned. Text that does not match is returned unchanged.
    static const QRegularExpression code(QStringLiteral("^[A-Z]*\\.?[0-9.]+\\.(LI|LO)\\.[0-9]+:"));
    const QRegularExpressionMatch match = code.match(text);
    if (!match.hasMatch()) return text;
    qsizetype end = match.capturedEnd();
    while (end < text.size() && ecma::isSpace(text[end])) ++end;
    return text.mid(end);
}

int LessonScreen::swipeDelta(std::optional<double> velocity)
{
    // A leftward fling faster than kFlingVelocity moves forward a step and a rightward one moves
    // back; a slower fling, or no velocity at all, stays put.
    if (!velocity) return 0;
    if (*velocity < -kFlingVelocity) return +1;
    if (*velocity > kFlingVelocity) return -1;
    return 0;
}

QString LessonScreen::errorText() const
{
    // Empty unless the error page is the one showing.
    return m_content->currentWidget() == m_error ? m_error->text() : QString();
}

QCoro::Task<> LessonScreen::load()
{
    QPointer<LessonScreen> self(this);
    const LessonFile file = co_await loadLessonFile(m_assetPath);
    // The file read can outlive the screen; if the screen is gone, nothing is applied.
    if (!self) co_return;
    if (file.lesson)
        applyLesson(*file.lesson);
    else
        showError(file.error);
    // Emitted after success and after failure alike, so listeners must check isLoaded.
    emit loadFinished();
}

void LessonScreen::showError(const QString &error)
{
    m_error->setText(QStringLiteral("Could not load lesson: ") + error);
    m_content->setCurrentWidget(m_error);
}

void LessonScreen::applyLesson(const LessonContent &lesson)
{
    m_lesson = lesson;
    m_explanationXpAwarded = false;
    // The preview shows when the lesson has goals and its seen flag is not exactly true.
    // m_explanationXpAwarded is reset so each loaded lesson can award listening XP once.
    m_showGoalPreview = !lessonGoals(lesson).isEmpty() && Store::get(StoreKeys::lessonGoalSeen(lesson.id), false) != Value(true);
    // The session starts before the page is built because the Quiz step reads it.
    m_session.start(lesson, m_subjectLabel);
    buildPage();
    if (m_showGoalPreview) {
        m_goalSheet = new GoalPreview(lesson, [this] { dismissGoalPreview(); }, m_body);
        m_goalSheet->show();
    } else {
        // With no preview to show, the content takes input and the step bar appears at once.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_nav->show();
    }
    layoutBody();
}

void LessonScreen::buildPage()
{
    LessonLayoutOptions options;
    options.roleIcon = glyph::group;
    options.roleText = QStringLiteral("Teacher + learner mode");
    options.indicator = stripSyllabusCode(m_lesson->syllabusIndicator);
    options.stepLabels = kStepLabels;
    options.bar = {8, 0, 0, 8, 800};
    options.bottomInset = 96;
    options.onStepTap = [this](int step) { goToStep(step); };
    m_layout = new LessonLayout(*m_lesson, std::move(options), m_content);
    // actionTriggered fires only for user scroll actions, not for setValue, so the animated Try it
    // scroll never toggles the step bar.
    connect(m_layout->verticalScrollBar(), &QScrollBar::actionTriggered, this, &LessonScreen::onUserScroll);
    m_appBar->followScrolling(m_layout);
    m_content->addWidget(m_layout);
    m_content->setCurrentWidget(m_layout);

    m_nav = new LessonBottomNav(kStepGlyphs, [this](int delta) { moveStep(delta); }, [this](int step) { goToStep(step); }, m_body);
    m_nav->hide();
    m_burst->raise();
    // An app-wide filter sees mouse events for any widget in the step body before that widget
    // does, which the swipe handling needs.
    qApp->installEventFilter(this);
    showStep(false);
}

QWidget *LessonScreen::makeStep(int index)
{
    const LessonContent &lesson = *m_lesson;
    QList<QWidget *> sections;
    switch (index) {
    case Learn: {
        LearnStepInput input;
        input.lesson = lesson;
        input.subjectLabel = m_subjectLabel;
        // Document examples are turned on only when the asset path ends with that one file name.
        input.documentExamples = m_assetPath.endsWith(QStringLiteral("ict_y1_li_1_1_1_2.json"));
        input.teacherNotes = m_showTeacherNotes;
        QPointer<LessonScreen> self(this);
        // The Learn step holds this callback, so a QPointer guards against calling into a
        // destroyed screen.
        input.onFullyListened = [self] {
            if (self) self->onExplanationFullyListened();
        };
        // The lesson is captured by value, so the tutor can open from the given widget without
        // relying on the screen.
        input.openTutor = [lesson](QWidget *from) { runWithoutWaiting(openLessonTutor(from, lesson)); };
        input.openWhiteboard = openWhiteboard;
        return new LearnStep(std::move(input));
    }
    case TryIt:
        sections.append(new TryItSection(lesson, m_subjectLabel));
        if (QWidget *bridge = realWorldBridgeSection(lesson.realWorldBridge)) sections.append(bridge);
        break;
    case Practice:
        if (QWidget *outcomes = lessonOutcomesSection(lesson.lessonOutcomes)) sections.append(outcomes);
        if (QWidget *examples = realLifeExamplesSection(lesson.realLifeExamples)) sections.append(examples);
        if (lesson.practiceSimulationFile)
            sections.append(practiceSimulationSection(*lesson.practiceSimulationFile, lesson.id, m_subjectLabel));
        if (lesson.practiceTask) sections.append(practiceTaskSection(*lesson.practiceTask));
        break;
    case Quiz: {
        // The quiz step reads and changes m_session through this pointer, so the session must live
        // as long as the step.
        auto *quiz = new QuizStep(&m_session, [this](int position, const QString &option) { answer(position, option); });
        // The step bar floats over the page's foot: an answer's way on floats just above it.
        quiz->setFootCover([this] { return m_nav && m_nav->isVisible() ? m_body->height() - m_nav->y() : 0; });
        return quiz;
    }
    default:
        break;
    }
    // Try it and Practice both end here; Practice can produce an empty stack when the lesson has
    // none of its parts. Any index other than Try it is named "practiceStep".
    QWidget *step = stackedSections(sections);
    step->setObjectName(index == TryIt ? QStringLiteral("tryItStep") : QStringLiteral("practiceStep"));
    return step;
}

void LessonScreen::showStep(bool animate)
{
    if (!m_lesson) return;
    // A new step widget is built on every show; toggling teacher notes relies on this to redraw
    // Learn.
    m_layout->showStep(m_stepIndex, makeStep(m_stepIndex), animate);
    m_nav->setCurrent(m_stepIndex);
}

void LessonScreen::goToStep(int index)
{
    // Requests with no lesson, for the current step or outside 0..kStepCount-1 are ignored.
    if (!m_lesson || index == m_stepIndex || index < 0 || index >= kStepCount) return;
    if (!NarrationService::continueOffscreen()) NarrationService::stop();
    m_stepIndex = index;
    showStep(true);
    // Only Try it scrolls, once its body is laid out; any other step opens where the page already is.
    if (m_scrollAnimation) m_scrollAnimation->stop();
    if (index == TryIt) QTimer::singleShot(0, this, [this] { scrollTryItIntoView(); });
}

void LessonScreen::moveStep(int delta)
{
    // Example: on the last step, +1 clamps back to the same index, and goToStep then ignores it.
    goToStep(std::clamp(m_stepIndex + delta, 0, kStepCount - 1));
}

void LessonScreen::setTeacherNotesShown(bool shown)
{
    if (shown == m_showTeacherNotes) return;
    m_showTeacherNotes = shown;
    // Only the Learn step shows teacher notes, so only it is rebuilt.
    if (m_lesson && m_stepIndex == Learn) showStep(false);
}

QVariantAnimation *LessonScreen::stepScroll() const
{
    return m_scrollAnimation;
}

void LessonScreen::scrollTryItIntoView()
{
    if (!m_layout || m_stepIndex != TryIt) return;
    QScrollBar *bar = m_layout->verticalScrollBar();
    QWidget *body = m_layout->stepBody();
    // The body's bottom edge at the bottom of the view, as far as the page scrolls.
    const int bottom = body->mapTo(m_layout->widget(), QPoint(0, body->height())).y();
    // Example: a body bottom at 1500 px with a 600 px viewport gives a target of 900, clamped to
    // the scroll bar's range.
    const int target = std::clamp(bottom - m_layout->viewport()->height(), bar->minimum(), bar->maximum());
    if (m_scrollAnimation) m_scrollAnimation->stop();
    if (target == bar->value()) return;
    if (ReducedMotion::animationsDisabled()) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    m_scrollAnimation = animation;
    const int from = bar->value();
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kTryItScrollMs);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar, from, target](const QVariant &v) {
        // Example: going from 200 to 900, each tick sets 200 + 700 × easeOut(t), rounded to whole
        // pixels.
        bar->setValue(from + int(std::lround((target - from) * curves::easeOut(v.toDouble()))));
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LessonScreen::onUserScroll(int action)
{
    Q_UNUSED(action)
    QScrollBar *bar = m_layout->verticalScrollBar();
    // During a user action the slider position has already moved but the value has not, so their
    // difference gives the direction: scrolling down hides the bar, scrolling up shows it.
    const int moved = bar->sliderPosition() - bar->value();
    if (moved > 0 && m_navVisible) setNavVisible(false);
    else if (moved < 0 && !m_navVisible) setNavVisible(true);
}

void LessonScreen::setNavVisible(bool visible)
{
    m_navVisible = visible;
    if (m_navAnimation) m_navAnimation->stop();
    // m_navHidden is a fraction: 0 means fully shown, 1 means pushed down by the bar's full
    // height.
    const double target = visible ? 0.0 : 1.0;
    if (ReducedMotion::animationsDisabled()) {
        m_navHidden = target;
        layoutBody();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    m_navAnimation = animation;
    // The slide starts from the current fraction, so reversing mid-slide does not jump.
    const double from = m_navHidden;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kNavSlideMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &v) {
        m_navHidden = from + (target - from) * curves::easeOut(v.toDouble());
        layoutBody();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LessonScreen::layoutBody()
{
    const QRect area = m_body->rect();
    m_content->setGeometry(area);
    m_burst->setGeometry(area);
    if (m_goalSheet) m_goalSheet->setGeometry(area);
    if (m_nav) {
        const int h = m_nav->sizeHint().height();
        // Example: a body 700 px high, a bar 80 px high and m_navHidden 0.5 put the bar's top at
        // 700 − 80 + 40 = 660.
        m_nav->setGeometry(0, area.height() - h + int(std::lround(m_navHidden * h)), area.width(), h);
    }
    if (m_layout) m_layout->fitWidth(area.width());
    // The quiz step follows the view after the new geometry is set.
    if (auto *quiz = qobject_cast<QuizStep *>(currentStep())) quiz->followView();
}

void LessonScreen::dismissGoalPreview()
{
    if (!m_lesson || !m_showGoalPreview) return;
    m_showGoalPreview = false;
    // The lesson's seen key goes with the close, so the preview is not offered again for this
    // lesson.
    LessonGoalSheet::close(m_goalSheet, StoreKeys::lessonGoalSeen(m_lesson->id));
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_nav->show();
    // Raised again so bursts draw above the step bar that just appeared.
    m_burst->raise();
    layoutBody();
}

void LessonScreen::onExplanationFullyListened()
{
    // Awards once per loaded lesson; applyLesson resets the flag.
    if (m_explanationXpAwarded) return;
    m_explanationXpAwarded = true;
    XpService::add(m_subjectLabel, 1);
    m_burst->fire(QStringLiteral("+1 XP"), RewardIcon::headphones, palette::colour(kListenTeal));
}

void LessonScreen::answer(int position, const QString &option)
{
    Haptics::selectionClick();
    const QuizAnswerOutcome outcome = m_session.select(position, option);
    // A rejected answer changes nothing: no refresh, no sound, no reward.
    if (!outcome.accepted) return;
    if (auto *quiz = qobject_cast<QuizStep *>(currentStep())) quiz->refresh();
    if (outcome.completion) {
        const QuizCompletion result = *outcome.completion;
        // The result sheet opens after kResultDelayMs; the completion is copied into the lambda,
        // so later answers cannot change it.
        QTimer::singleShot(kResultDelayMs, this, [this, result] { runWithoutWaiting(showResult(result)); });
    }
    // A wrong answer plays a sound and gets no burst.
    if (!outcome.correct) {
        runWithoutWaiting(SoundService::play(AppSound::wrong));
        return;
    }
    // Only one burst is shown per answer: a level-up wins over a streak milestone, which wins over
    // the plain +5 XP.
    if (outcome.xp && outcome.xp->leveledUp) {
        Haptics::mediumImpact();
        m_burst->fire(QStringLiteral("Level %1! %2").arg(outcome.xp->level).arg(outcome.xp->rank), RewardIcon::medal,
                      palette::colour(palette::kDarkAmber), AppSound::levelUp);
    } else if (outcome.milestone) {
        Haptics::mediumImpact();
        m_burst->fire(QStringLiteral("🔥 %1 in a row!").arg(*outcome.milestone), RewardIcon::fire, palette::colour(palette::kFlameOrange),
                      AppSound::reward);
    } else {
        m_burst->fire(QStringLiteral("+5 XP"));
    }
}

QCoro::Task<> LessonScreen::showResult(QuizCompletion result)
{
    // Perfect means every question was answered correctly.
    const bool perfect = result.correct == result.total;
    if (perfect) Haptics::mediumImpact();
    runWithoutWaiting(SoundService::play(perfect ? AppSound::gift : AppSound::reward));
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    SheetOptions options;
    options.isDismissible = false;
    options.enableDrag = false;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.name = QStringLiteral("quizResult");
    QPointer<LessonScreen> self(this);
    // The sheet cannot be dismissed or dragged away, so the awaited value carries the chosen
    // action.
    auto shown = navigator->showBottomSheet(quizResultSheet(result, StreakService::read().current), options);
    emit resultSheetShown();
    const QVariant choice = co_await std::move(shown);
    if (!self) co_return;
    const QString action = choice.toString();
    // "back" removes this screen's route and "retake" resets the quiz; any other value leaves the
    // screen as it is.
    if (action == QStringLiteral("back")) {
        if (Navigator *nav = Navigator::of(this)) nav->removeRouteOf(this);
    } else if (action == QStringLiteral("retake")) {
        retakeQuiz();
    }
}

void LessonScreen::retakeQuiz()
{
    if (!m_lesson) return;
    m_session.retake();
    // The quiz view is refreshed only if it is the step currently shown.
    if (auto *quiz = qobject_cast<QuizStep *>(currentStep())) quiz->refresh();
}

void LessonScreen::handleHorizontalDragEnd(std::optional<double> velocity)
{
    const int delta = swipeDelta(velocity);
    if (delta != 0) moveStep(delta);
}

bool LessonScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        layoutBody();
        return false;
    }
    // The swipe between steps: a horizontal drag anywhere on the step body, with its own velocity. Past
    // its threshold the swipe owns the gesture: the press under it is cancelled and the rest is not passed
    // on, so no option is chosen and no paragraph read by a drag. A web view keeps its own drags.
    const QEvent::Type type = event->type();
    // While the synthetic release is being sent, the filter steps aside so the release reaches its
    // target.
    if (m_cancellingPress) return false;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    // Only mouse events inside the step body count, and none while the goal preview is showing.
    if (!m_layout || m_showGoalPreview || !isInside(watched, m_layout->stepBody())) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF at = mouse->globalPosition();
    const qint64 ms = qint64(mouse->timestamp());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // A press the first receiver ignored reaches its parents too: it is still the same gesture.
        if (m_pressAt == at && m_pressTime == ms) return false;
        m_dragging = false;
        // A press inside a web view is still recorded, but m_pressed stays false, so its moves and
        // release are never treated as a swipe.
        m_pressed = !insideWebView(watched, m_layout->stepBody());
        m_pressTarget = qobject_cast<QWidget *>(watched);
        m_pressAt = at;
        m_pressTime = ms;
        m_tracker.start(ms, at.x());
    } else if (type == QEvent::MouseMove && m_pressed) {
        m_tracker.add(ms, at.x());
        // Once a drag has begun, every later move is swallowed.
        if (m_dragging) return true;
        const QPointF d = at - m_pressAt;
        // Example: a move of 20 px right and 5 px down passes both tests (20 > 18 and 20 > 5), so
        // it becomes a drag.
        if (std::abs(d.x()) > kTouchSlop && std::abs(d.x()) > std::abs(d.y())) {
            m_dragging = true;
            cancelPress(mouse);
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease && m_pressed && mouse->button() == Qt::LeftButton) {
        m_pressed = false;
        // Without a drag the release passes on, so ordinary taps still work.
        if (!m_dragging) return false;
        m_dragging = false;
        // The velocity tracked at release decides whether the step changes.
        handleHorizontalDragEnd(m_tracker.release(ms, at.x()));
        return true;
    }
    return false;
}

void LessonScreen::cancelPress(const QMouseEvent *move)
{
    QPointer<QWidget> target = m_pressTarget;
    // The pressed widget may already have been deleted; there is then nothing to cancel.
    if (!target) return;
    // A release far from the widget: buttons drop their pressed look without a click, taps are not taps.
    const QPointF away(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, move->modifiers(),
                        move->pointingDevice());
    m_cancellingPress = true;
    QCoreApplication::sendEvent(target, &release);
    m_cancellingPress = false;
}
