/*
 * Builds the subject hub: a scrolling page with a greeting header, the continue card, daily
 * quests, exams, banners and two grids of subject tiles, with a pinned title bar, a floating
 * continue button and confetti laid over it as children of the screen itself. After the first
 * event-loop turn, loadProgress fetches per-subject progress, writes it onto the tiles, then
 * checks certificate readiness and shows a dialog when one is issued. Scrolling reaches
 * followScrolling through the ScrollController, which sets the title bar's opacity and the
 * floating button's visibility. placeOverlays re-places the overlays whenever the screen resizes,
 * the scroll area moves, the scroll bar shows or hides, or the button's font changes. Each pushed
 * subject or lesson page calls afterReturning when it closes, which refreshes the resume lesson
 * and progress. Update checks run at once and on a timer; they can insert a banner above the
 * scroll area and show a prompt.
 */
#include "screens/subject_hub_screen.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "theme/current_look.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/account_screen.h"
#include "screens/certificates_screen.h"
#include "screens/class_selection_screen.h"
#include "screens/help_support_screen.h"
#include "screens/login_screen.h"
#include "screens/profile_settings_screen.h"
#include "screens/teacher_exam_screen.h"
#include "screens/guided_learning_picker_screen.h"
#include "widgets/card_kit.h"
#include "screens/strand_selection_pages.h"
#include "screens/subject_hub_cards.h"
#include "screens/simulation_screen.h"
#include "screens/certificate_view_screen.h"
#include "theme/palette.h"
#include "ui/labels.h"
#include "widgets/spring_icon.h"
#include "services/certificate_service.h"
#include "services/lesson_progress.h"
#include "services/lucky_dip_service.h"
#include "services/progress_sync_service.h"
#include "services/app_update_service.h"
#include "services/sound_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/dialog_content.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/scroll_controller.h"
#include "ui/labels.h"
#include "ui/widget_key.h"
#include "ui/scroll_bar_room.h"
#include "widgets/bouncy_tap.h"
#include "screens/continue_learning_card.h"
#include "widgets/confetti_burst.h"
#include "widgets/daily_quests_card.h"
#include "widgets/exams_section.h"
#include "widgets/fade_slide_in.h"
#include "widgets/hub_greeting_card.h"
#include "widgets/hub_grid.h"
#include "widgets/student_profile_button.h"
#include "widgets/update_prompt.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using hubcards::ExtraSubjectCard;
using hubcards::GradientBanner;
using hubcards::kCardRadius;
using hubcards::ModernSubjectCard;

// The pinned title bar: the greeting's own gradient while the page is at its top, solid indigo once the
// header has scrolled away under it. It is opaque all the way, so the greeting passes under its title.
class TitleBar : public QWidget {
public:
    // The greeting is only read for painting. The profile button gets its screens from
    // profileMenuRoutes, and the tour key is attached to it so the tour can point at it.
    TitleBar(const QString &student, WidgetKey *profileKey, const QWidget *greeting, QWidget *parent)
        : QWidget(parent), m_greeting(greeting)
    {
        setObjectName(QStringLiteral("hubTitleBar"));
        setFixedHeight(SubjectSelectionScreen::kTitleBarHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 0, 12, 0);
        auto *title = plainLabel(QStringLiteral("Korvani Learn"), this, TextStyle::TitleLarge, false);
        title->setObjectName(QStringLiteral("hubTitle"));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kWhite)));
        row->addWidget(title);
        row->addStretch(1);
        auto *profile = new StudentProfileButton(student, SubjectSelectionScreen::profileMenuRoutes(student), this);
        attachKey(profileKey, profile);
        row->addWidget(profile);
    }
    // Takes 0 to 1 from followScrolling: 0 lets the greeting's gradient show through, 1 paints it
    // fully indigo. update() schedules the repaint.
    void setSolidity(double solidity)
    {
        m_solidity = solidity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_greeting) {
            // The greeting's top-left corner measured from the bar's own, both in window
            // coordinates. Painting the gradient at that rect lines it up with the card scrolling
            // underneath. With the bar at the scroll area's top, a page scrolled 40 px gives
            // at.y() == -40, so the bar shows the gradient's band 40 px down.
            const QPoint at = m_greeting->mapTo(window(), QPoint()) - mapTo(window(), QPoint());
            GreetingCard::paintBackground(p, QRectF(at, m_greeting->size()));
        }
        QColor fill = palette::colour(palette::kIndigo);
        // With the greeting gone, the alpha is 1 and the bar is solid indigo whatever the
        // solidity.
        fill.setAlphaF(m_greeting ? m_solidity : 1.0);
        p.fillRect(rect(), fill);
    }

private:
    // A QPointer, so a destroyed greeting reads as null in paintEvent instead of dangling.
    QPointer<const QWidget> m_greeting;
    double m_solidity = 0;
};

// The gift that springs in on the lucky-dip sheet.
QWidget *luckyDipSheet(const LuckyDipReward &reward)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("luckyDipSheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->setSpacing(12);
    auto *gift = new SpringIcon(QStringLiteral(":/icons/gift.svg"), 88, 48, withAlpha(palette::colour(palette::kAmber), 50 / 255.0), palette::colour(palette::kDeepOrange), sheet);
    gift->setObjectName(QStringLiteral("giftIcon"));
    layout->addWidget(gift, 0, Qt::AlignHCenter);
    auto *title = plainLabel(QObject::tr("Today's lucky dip!"), sheet, TextStyle::TitleLarge);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *label = plainLabel(reward.label(), sheet, TextStyle::HeadlineSmall);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    auto *nice = new FilledButton(QObject::tr("Nice!"), sheet);
    // Closing the sheet's route ends the showBottomSheet await in luckyDip, which then refreshes
    // the header.
    QObject::connect(nice, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet); });
    layout->addWidget(nice);
    return sheet;
}

QWidget *heading(const QString &text, QWidget *parent)
{
    return plainLabel(text, parent, TextStyle::TitleLarge);
}

// Muted text: its colour comes from the scheme's onSurfaceVariant through the look.
QWidget *subline(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent, TextStyle::BodyMedium);
    inkFromLook(label, &ColorScheme::onSurfaceVariant);
    return label;
}

// The caller adds the returned wrapper, not the child, to the layout. So hiding a section means
// hiding the wrapper, as is done for the exams section.
QWidget *entrance(QWidget *child, int step)
{
    return new FadeSlideIn(child, step);
}

} // namespace

// m_resume is read before buildPage because bottomGap uses it for the column's margins.
// setScrollController comes after buildPage because it attaches to m_scroll.
SubjectSelectionScreen::SubjectSelectionScreen(const QString &studentName, ScrollController *controller,
                                               const HubTourKeys &keys, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
{
    setObjectName(QStringLiteral("subjectSelectionScreen"));
    m_resume = lastOpenedLesson();
    buildPage(keys);
    setScrollController(controller);
    // Started once the creator has placed the page, so a certificate found at once has a navigator to
    // show its dialog on.
    QPointer<SubjectSelectionScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) runWithoutWaiting(self->loadProgress());
    });
    // Checks once now and then on every timer tick.
    startUpdateChecks();
}

// Detaches first so an outside controller keeps no pointer to this scroll area. Only a controller
// this screen created is deleted.
SubjectSelectionScreen::~SubjectSelectionScreen()
{
    if (m_controller) m_controller->detach(m_scroll);
    if (m_ownsController) delete m_controller;
}

// Passing the current controller does nothing. Passing null makes the screen create and own one.
// Either way the old controller is detached and, if owned, deleted before the new one attaches.
void SubjectSelectionScreen::setScrollController(ScrollController *controller)
{
    if (m_controller && m_controller == controller) return;
    if (m_controller) {
        m_controller->detach(m_scroll);
        // Without this, the old controller's scrolled signal would keep calling followScrolling.
        disconnect(m_controller, nullptr, this, nullptr);
        if (m_ownsController) delete m_controller;
    }
    m_ownsController = controller == nullptr;
    m_controller = controller ? controller : new ScrollController(this);
    m_controller->attach(m_scroll);
    connect(m_controller, &ScrollController::scrolled, this, &SubjectSelectionScreen::followScrolling);
}

// Lays out the page inside the scroll area, then the overlays on the screen itself. The overlays
// are placed last, once each one exists.
void SubjectSelectionScreen::buildPage(const HubTourKeys &keys)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    keepScrollBarRoom(m_scroll);
    m_scroll->setObjectName(QStringLiteral("hubScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    // The pinned title bar follows the page down when an update banner comes above it.
    m_scroll->installEventFilter(this);
    // The title bar and the floating button keep clear of the scroll bar, which comes and goes with the
    // page's height.
    m_scroll->verticalScrollBar()->installEventFilter(this);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("hubPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // Its fixed height is the kExpandedHeight that followScrolling and titleBarExtent measure
    // scrolling against.
    m_greeting = new GreetingCard(m_student, totalXp(), page);
    m_greeting->setFixedHeight(kExpandedHeight);
    pageLayout->addWidget(m_greeting);

    auto *centre = new QHBoxLayout;
    m_centre = centre;
    // bottomGap leaves extra room at the foot while there is a lesson to resume and so a floating
    // button that could cover the last tiles.
    centre->setContentsMargins(kSideGap, kTopGap, kSideGap, bottomGap());
    auto *column = new QWidget(page);
    column->setObjectName(QStringLiteral("hubColumn"));
    column->setMaximumWidth(kMaxContentWidth);
    centre->addWidget(column);
    pageLayout->addLayout(centre);
    // Keeps the content at the top when the page is shorter than the viewport.
    pageLayout->addStretch(1);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    // Kept in a member: updateContinueButton measures where it is, and afterReturning reloads it.
    m_continueCard = new ContinueLearningCard(m_student, column);
    m_column->addWidget(entrance(m_continueCard, 1));
    m_column->addWidget(entrance(new DailyQuestsCard(m_student, column), 2));
    auto *exams = new ExamsSection(examsRoutes(), column);
    QWidget *examsEntrance = entrance(exams, 3);
    // No gap is left for the section while it has nothing to show.
    examsEntrance->setVisible(exams->hasContent());
    // Follows later changes too: the wrapper shows and hides as the section gains or loses
    // content.
    connect(exams, &ExamsSection::contentChanged, examsEntrance, [exams, examsEntrance] { examsEntrance->setVisible(exams->hasContent()); });
    m_column->addWidget(examsEntrance);

    auto *featured = heading(tr("Featured technology"), column);
    attachKey(keys.featuredHeading, featured);
    m_column->addWidget(entrance(featured, 4));
    m_column->addWidget(subline(tr("Start with Korvani’s original technology subjects."), column));
    m_featuredGrid = new HubGrid(2, column);
    m_featuredGrid->setObjectName(QStringLiteral("featuredGrid"));
    // Entrance steps order the fade-ins. The featured tiles count up from 5, one per featured
    // subject in catalogue order.
    int step = 5;
    for (const SubjectInfo &subject : subjectCatalog())
        if (subject.featured) m_featuredGrid->addTile(subjectTile(subject.name, step++));
    m_column->addWidget(m_featuredGrid);

    auto *guidedBanner = new GradientBanner(palette::colour(palette::kDeepPurple), palette::colour(palette::kPurple), QStringLiteral(":/icons/sparkle.svg"),
                                            tr("Guided Learning"), tr("AI"),
                                            tr("A patient tutor for any topic — teaches, quizzes, and re-explains."), true, nullptr);
    // Only the tap wrapper goes into the layout. The banner itself is built without a parent.
    auto *guidedTap = new BouncyTap(guidedBanner, [this] { runWithoutWaiting(openGuidedLearning()); }, kCardRadius);
    guidedTap->setObjectName(QStringLiteral("guidedLearningBanner"));
    attachKey(keys.guidedLearningBanner, guidedTap);
    m_column->addWidget(entrance(guidedTap, 6));

    // Greys dark enough for its white text all along the gradient.
    auto *examCentre = new GradientBanner(palette::colour(palette::kGrey800), palette::colour(palette::kGrey), QStringLiteral(":/icons/clipboard.svg"),
                                          tr("Exam Center"), tr("COMING SOON"), tr("Mock WASSCE papers, marked with feedback."),
                                          false, column);
    examCentre->setObjectName(QStringLiteral("examCentreBanner"));
    m_column->addWidget(entrance(examCentre, 7));

    auto *all = heading(tr("All subjects"), column);
    attachKey(keys.allSubjectsHeading, all);
    m_column->addWidget(all);
    m_column->addWidget(subline(tr("Choose another subject or explore coding."), column));
    m_subjectsGrid = new HubGrid(0, column);
    m_subjectsGrid->setObjectName(QStringLiteral("subjectsGrid"));
    // The remaining subjects count up from 7. The basic track card and the code playground card
    // take the next two steps.
    step = 7;
    for (const SubjectInfo &subject : subjectCatalog())
        if (!subject.featured) m_subjectsGrid->addTile(subjectTile(subject.name, step++));
    auto *basic = new BouncyTap(new ExtraSubjectCard(basicHubCard(), nullptr), [this] { runWithoutWaiting(openBasicTrack()); }, kCardRadius);
    basic->setObjectName(QStringLiteral("basicCard"));
    m_subjectsGrid->addTile(entrance(basic, step++));
    auto *playground = new ExtraSubjectCard(codePlaygroundHubCard(), nullptr);
    m_codePlaygroundCard = new BouncyTap(playground, [this] { runWithoutWaiting(openCodePlayground()); }, kCardRadius);
    m_codePlaygroundCard->setObjectName(QStringLiteral("codePlaygroundCard"));
    attachKey(keys.codePlaygroundCard, m_codePlaygroundCard);
    m_subjectsGrid->addTile(entrance(m_codePlaygroundCard, step));
    m_column->addWidget(m_subjectsGrid);

    // Set once the page is complete. widgetResizable makes the page follow the viewport's width,
    // and the column's maximum width keeps it centred.
    m_scroll->setWidget(page);

    // The title bar, button and confetti are children of the screen, not of the page, so they stay
    // put while the page scrolls.
    m_titleBar = new TitleBar(m_student, keys.profileButton, m_greeting, this);
    auto *continueButton = new FilledButton(tr("Continue learning"), this);
    continueButton->setIconFromLook(QStringLiteral("play"), 20);
    m_continueButton = continueButton;
    m_continueButton->setObjectName(QStringLiteral("continueLearningButton"));
    m_continueButton->setCursor(Qt::PointingHandCursor);
    // Stays hidden until updateContinueButton finds a resume lesson and the continue card scrolled
    // away.
    m_continueButton->hide();
    // Its size follows the text size, which changes with no resize of the page.
    m_continueButton->installEventFilter(this);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(continueLearning()); });
    m_confetti = new ConfettiBurst(this);
    // The refresh gesture is given the loadProgress task itself, the same work as the first load.
    m_pull = new PullToRefresh(m_scroll, [this] { return loadProgress(); });
    placeOverlays();
}

// The subject is captured by value, so each tile opens its own subject.
QWidget *SubjectSelectionScreen::subjectTile(const QString &subject, int entranceStep)
{
    auto *card = new ModernSubjectCard(subjectInfoFor(subject), nullptr);
    return entrance(new BouncyTap(card, [this, subject] { runWithoutWaiting(openSubject(subject)); }, kCardRadius), entranceStep);
}

// The QPointer guard matters because the hub may be destroyed while the pushed class page is open.
// afterReturning runs only if it survived.
QCoro::Task<> SubjectSelectionScreen::openSubject(QString subject)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<SubjectSelectionScreen> self(this);
    co_await navigator->push(new ClassSelectionScreen(subject, m_student));
    if (!self) co_return;
    afterReturning();
}

void SubjectSelectionScreen::afterReturning()
{
    // Lessons taken on the way change the counts and the lesson to resume.
    m_resume = lastOpenedLesson();
    // m_resume may have gone from empty to set or back, which changes bottomGap.
    m_centre->setContentsMargins(kSideGap, kTopGap, kSideGap, bottomGap());
    // Neither reload is awaited. Both run while the button is updated.
    runWithoutWaiting(m_continueCard->reload());
    updateContinueButton();
    runWithoutWaiting(loadProgress());
}

QCoro::Task<> SubjectSelectionScreen::continueLearning()
{
    // Straight into the lesson: neither its opened mark nor the last-opened record is written here.
    if (!m_resume) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<SubjectSelectionScreen> self(this);
    co_await navigator->push(TopicPathPages::lesson(m_resume->asset, m_resume->title));
    if (!self) co_return;
    afterReturning();
}

// Unlike openSubject, nothing is refreshed when this page closes.
QCoro::Task<> SubjectSelectionScreen::openGuidedLearning()
{
    Haptics::selectionClick();
    if (Navigator *navigator = Navigator::of(this)) co_await navigator->push(new GuidedLearningPickerScreen);
}

QCoro::Task<> SubjectSelectionScreen::openBasicTrack()
{
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new BasicComputingHomeScreen);
}

QCoro::Task<> SubjectSelectionScreen::openCodePlayground()
{
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new SimulationScreen(QStringLiteral("assets/simulations/code_playground.html"), tr("Code Playground")));
}

// The flag keeps the lucky dip to the first show in this screen's life. Later shows, for example
// after a pushed page closes, skip it.
void SubjectSelectionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_luckyDipStarted) return;
    m_luckyDipStarted = true;
    // After the first frame: the sheet must not open over a page that has not been drawn yet.
    QPointer<SubjectSelectionScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) runWithoutWaiting(self->luckyDip());
    });
}

void SubjectSelectionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool SubjectSelectionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The m_confetti checks matter because the filters are installed in buildPage before the
    // overlays exist, and a Move or Show can arrive then.
    if (watched == m_scroll && event->type() == QEvent::Move && m_confetti) placeOverlays();
    if (watched == m_scroll->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide) && m_confetti)
        placeOverlays();
    if (watched == m_continueButton && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        // Once the change is through: a style change arrives before the new font is set.
        QPointer<SubjectSelectionScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->placeOverlays();
        });
    }
    // Events are only watched, never consumed.
    return QWidget::eventFilter(watched, event);
}

// Example: a 400 px wide screen, a visible 12 px scroll bar and a 160×48 button give x = 400 - 12
// - 160 - 16 = 212, and y = height - 48 - 16. The title bar then spans 388 px.
void SubjectSelectionScreen::placeOverlays()
{
    const int scrollbar = m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    // Pinned to the top of the scrolling page, which an update banner may push down.
    m_titleBar->setGeometry(0, m_scroll->y(), width() - scrollbar, kTitleBarHeight);
    m_titleBar->raise();
    // adjustSize picks up a new font before the size hint is read.
    m_continueButton->adjustSize();
    const QSize button = m_continueButton->sizeHint();
    m_continueButton->setGeometry(width() - scrollbar - button.width() - 16, height() - button.height() - 16, button.width(),
                                  button.height());
    m_continueButton->raise();
    m_confetti->setGeometry(rect());
    m_confetti->raise();
    // Run last, so the title bar's solidity and the button's visibility match the new geometry.
    followScrolling();
}

void SubjectSelectionScreen::followScrolling()
{
    const int offset = m_scroll->verticalScrollBar()->value();
    // The solidity is the scrolled share of the distance over which the header shrinks to the bar.
    // With, say, a 200 px header and a 64 px bar, an offset of 68 gives 0.5, and 136 or more gives
    // 1. m_titleBar is created as a TitleBar in buildPage, which the cast relies on.
    static_cast<TitleBar *>(m_titleBar)->setSolidity(std::clamp(double(offset) / double(kExpandedHeight - kTitleBarHeight), 0.0, 1.0));
    updateContinueButton();
}

// While the card is hidden or has no height, the last decision in m_continueButtonVisible is kept
// rather than reset.
void SubjectSelectionScreen::updateContinueButton()
{
    // Wanted once the continue card has gone up under the pinned title bar.
    if (m_continueCard->isVisibleTo(this) && m_continueCard->height() > 0) {
        // The card's bottom edge in screen coordinates. At or above the bar's height means the
        // card is fully behind the bar.
        const int bottom = m_continueCard->mapTo(this, QPoint(0, m_continueCard->height())).y();
        m_continueButtonVisible = bottom <= kTitleBarHeight;
    }
    // Needs both a lesson to resume and the card scrolled out of sight.
    m_continueButton->setVisible(m_resume && m_continueButtonVisible);
}

// The header's visible extent shrinks as the page scrolls but never below the bar. With a 200 px
// header and a 64 px bar, an offset of 50 gives 150, and 300 gives 64.
int SubjectSelectionScreen::titleBarExtent() const
{
    return std::max(kTitleBarHeight, kExpandedHeight - m_scroll->verticalScrollBar()->value());
}

int SubjectSelectionScreen::bottomGap() const
{
    return m_resume ? kBottomGapWithResume : kBottomGap;
}

// Static, so TitleBar can call it. Each factory builds its screen only when invoked, and the
// student name is captured by value.
ProfileMenuRoutes SubjectSelectionScreen::profileMenuRoutes(const QString &studentName)
{
    ProfileMenuRoutes routes;
    routes.signIn = [] { return new LoginScreen(QObject::tr("Sign in to back up your progress across devices.")); };
    routes.account = [] { return new AccountScreen; };
    routes.profileSettings = [studentName] { return new ProfileSettingsScreen(studentName); };
    routes.certificates = [studentName] { return new CertificatesScreen(studentName); };
    routes.help = [] { return new HelpSupportScreen; };
    return routes;
}

ExamsSectionRoutes SubjectSelectionScreen::examsRoutes()
{
    ExamsSectionRoutes routes;
    routes.sitExam = [](const ExamDetail &exam) { return new TeacherExamScreen(exam); };
    routes.appAssessment = [](const QString &subject, const QString &studentName) { return new ClassSelectionScreen(subject, studentName); };
    return routes;
}

// The sum over every catalogue subject of its XP notifier's current value for this student.
qint64 SubjectSelectionScreen::totalXp() const
{
    qint64 total = 0;
    for (const SubjectInfo &subject : subjectCatalog()) total += XpService::notifierFor(subject.name, m_student)->value();
    return total;
}

QString SubjectSelectionScreen::progressLine(const SubjectProgress &progress)
{
    // With nothing completed, shows just the count, e.g. "12 lessons · Start". Otherwise it shows
    // the percent from progressPercent, then completed/available.
    if (progress.completed == 0) return tr("%1 lessons · Start").arg(progress.available);
    return tr("%1% · %2/%3 lessons").arg(progressPercent(progress)).arg(progress.completed).arg(progress.available);
}

int SubjectSelectionScreen::progressPercent(const SubjectProgress &progress)
{
    // Returns 0 for a subject with no lessons, before any division.
    if (progress.available == 0) return 0;
    return int(LessonProgress::percent(progress.completed, progress.available));
}

// The student name is copied before the await, and the QPointer is checked after it, before any
// member is touched. Any exception from the loader leaves the tiles as they were.
QCoro::Task<> SubjectSelectionScreen::loadProgress()
{
    QPointer<SubjectSelectionScreen> self(this);
    const QString student = m_student;
    QList<std::pair<QString, SubjectProgress>> progress;
    try {
        QList<std::pair<QString, SubjectProgress>> loaded = co_await SubjectProgressLoader::loadAll(student);
        progress = std::move(loaded);
    } catch (...) {
        // A missing or broken outline: the cards stay without progress and no certificate is checked.
        co_return;
    }
    if (!self) co_return;
    m_progress = progress;
    m_progressLoaded = true;
    // Tiles and header are updated before the certificate check, so they do not wait on it.
    showProgress();
    co_await checkCertificates(progress);
}

void SubjectSelectionScreen::showProgress()
{
    // Cards are found by the object name "subjectCard" among each grid's descendants. Each card's
    // subject comes from its "subject" property.
    for (QWidget *grid : {static_cast<QWidget *>(m_featuredGrid), static_cast<QWidget *>(m_subjectsGrid)}) {
        for (QFrame *card : grid->findChildren<QFrame *>(QStringLiteral("subjectCard"))) {
            const QString subject = card->property("subject").toString();
            std::optional<SubjectProgress> found;
            // If a name appears twice, the later entry wins. A card with no entry gets nullopt,
            // clearing any progress it showed.
            for (const auto &[name, progress] : std::as_const(m_progress))
                if (name == subject) found = progress;
            static_cast<ModernSubjectCard *>(card)->setProgress(found);
        }
    }
    refreshHeader();
}

void SubjectSelectionScreen::refreshHeader()
{
    m_greeting->setTotalXp(totalXp());
}

QCoro::Task<> SubjectSelectionScreen::checkCertificates(QList<std::pair<QString, SubjectProgress>> progress)
{
    CertificateReadinessMap readiness;
    // A subject counts as ready when at least one delayed review was scheduled, every scheduled
    // one was retained, and accuracy is at least 80%. For example, 8 correct of 10 attempts gives
    // 0.8 and passes, while 7 of 10 fails. The attempts >= 1 test comes first, so the division
    // never has a zero divisor.
    for (const auto &[subject, p] : progress) {
        const DelayedReviewEvidence &e = p.evidence;
        const bool ready = e.scheduled >= 1 && e.retained >= e.scheduled && e.attempts >= 1
            && double(e.correctAnswers) / double(e.attempts) >= 0.8;
        readiness.append({subject, CertificateReadiness{ready, p.mastered, p.available}});
    }
    QPointer<SubjectSelectionScreen> self(this);
    const QString student = m_student;
    std::optional<QString> certified;
    try {
        std::optional<QString> issued = co_await CertificateService::checkAndCertify(readiness, student);
        certified = issued;
    } catch (...) {
        // The list could not be saved: no certificate this time; the next load tries again.
        co_return;
    }
    // Nothing was issued, or the screen was destroyed during the await.
    if (!certified || !self) co_return;
    m_confetti->fire();
    // Not awaited: the dialog shows while the upload runs.
    runWithoutWaiting(ProgressSyncService::uploadNow());
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    auto *dialog = new DialogContent(
        tr("Certificate earned! 🎓"),
        tr("You've mastered the entire %1 curriculum and passed its delayed retention reviews. Your certificate is ready "
           "to view and share.")
            .arg(*certified));
    dialog->setObjectName(QStringLiteral("certificateDialog"));
    dialog->addAction(tr("Later"), DialogContent::ButtonKind::Text, false);
    std::optional<CertificateRecord> record;
    for (const CertificateRecord &each : CertificateService::read(student))
        if (each.subject == *certified) {
            record = each;   // newest first
            break;
        }
    // Without a matching record, the dialog offers only "Later".
    if (record) dialog->addAction(tr("View certificate"), DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    // Only a bool true, from the View button, goes on. Later's false or any other answer ends
    // here.
    if (!self || !record || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    // The navigator is looked up again, since the screen's place may have changed while the dialog
    // was open.
    if (Navigator *now = Navigator::of(this))
        runWithoutWaiting(now->push(new CertificateViewScreen(student, record->subject, record->earnedAt, record->certificateId, record->kind)));
}

QCoro::Task<> SubjectSelectionScreen::luckyDip()
{
    // The subject comes from the last-opened lesson record. When that is not a map or has no
    // subject, "ICT" is used.
    const Value record = Store::get(lastOpenedKey());
    QString subject = record.isMap() ? record.toMap().value(QStringLiteral("subject")).toText() : QString();
    if (subject.isEmpty()) subject = QStringLiteral("ICT");
    QPointer<SubjectSelectionScreen> self(this);
    const QString student = m_student;
    std::optional<LuckyDipReward> reward;
    try {
        std::optional<LuckyDipReward> claimed = co_await LuckyDipService::claimIfAvailable(student, subject);
        reward = claimed;
    } catch (...) {
        // The day's flag could not be saved, so nothing was credited.
        co_return;
    }
    // No reward means none was due. A destroyed screen also stops here.
    if (!reward || !self) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    Haptics::mediumImpact();
    runWithoutWaiting(SoundService::play(AppSound::gift));
    SheetOptions options;
    options.showDragHandle = true;
    // The header is refreshed only after the sheet closes, so the greeting's total XP includes the
    // reward.
    co_await navigator->showBottomSheet(luckyDipSheet(*reward), options);
    if (!self) co_return;
    refreshHeader();
}

namespace {
// Hidden with "Hide until next time": no hub shows the banner again until the app restarts.
bool g_updateBannerDismissed = false;
} // namespace

void SubjectSelectionScreen::resetUpdateBannerForTesting() { g_updateBannerDismissed = false; }

void SubjectSelectionScreen::startUpdateChecks()
{
    // Parented to the screen, so it stops when the screen is destroyed.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("updateTimer"));
    m_updateTimer->setInterval(kUpdateCheckIntervalMs);
    connect(m_updateTimer, &QTimer::timeout, this, [this] { runWithoutWaiting(checkForUpdate()); });
    m_updateTimer->start();
    runWithoutWaiting(checkForUpdate());
}

QCoro::Task<> SubjectSelectionScreen::checkForUpdate()
{
    QPointer<SubjectSelectionScreen> self(this);
    const std::optional<AvailableUpdate> update = co_await AppUpdateService::checkForUpdate();
    // The banner is shown even when another page covers this one. Only the dialog is held back.
    if (!self || !update) co_return;
    showUpdateBanner(*update);
    // The dialog only over this page itself, never over a page or popup in front of it.
    Navigator *navigator = Navigator::of(this);
    const Route *mine = navigator ? navigator->routeOf(this) : nullptr;
    // Only a found route that is not the current one stops the dialog. With no navigator, or no
    // route for this page, it goes on.
    if (navigator && mine && mine != navigator->currentRoute()) co_return;
    // shouldPrompt decides per latest version whether this update still warrants the dialog.
    if (!AppUpdateService::shouldPrompt(update->latestVersion)) co_return;
    co_await markPromptedAndShowDialog(this, *update);
}

void SubjectSelectionScreen::showUpdateBanner(const AvailableUpdate &update)
{
    // m_updateBannerShown keeps repeated timer checks from stacking banners on this screen. The
    // global flag keeps a dismissed banner away from every hub.
    if (m_updateBannerShown || g_updateBannerDismissed) return;
    m_updateBannerShown = true;
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("updateBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The colours are read inside the closures given to styleFromLook and followLook, not fixed at
    // build time.
    styleFromLook(banner, [] {
        return QStringLiteral("QFrame#updateBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(viewScheme().secondaryContainer.name(), viewTheme().borderColour().name());
    });
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    auto *icon = new QLabel(banner);
    followLook(icon, [icon] {
        icon->setPixmap(tintedIcon(QIcon(QStringLiteral(":/icons/system_update.svg")), 22, viewScheme().onSecondaryContainer, icon->devicePixelRatioF()));
    });
    row->addWidget(icon);
    auto *text = plainLabel(tr("Version %1 is available").arg(update.latestVersion), banner, TextStyle::BodyLarge, false);
    text->setObjectName(QStringLiteral("updateBannerText"));
    inkFromLook(text, &ColorScheme::onSecondaryContainer);
    // A zero minimum width and an Ignored horizontal policy let a long version text be squeezed
    // rather than widen the banner.
    text->setMinimumWidth(0);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    if (update.downloadUrl) {
        auto *download = new TextButton(tr("Download"), banner);
        // The update is captured by value, so the download still has it after this method returns.
        connect(download, &QPushButton::clicked, this, [update] { runWithoutWaiting(downloadAppUpdate(update)); });
        row->addWidget(download);
    }
    auto *close = new QToolButton(banner);
    close->setObjectName(QStringLiteral("hideUpdateBanner"));
    close->setToolTip(tr("Hide until next time"));
    close->setAccessibleName(tr("Hide until next time"));
    close->setAutoRaise(true);
    followLook(close, [close] {
        close->setIcon(QIcon(tintedIcon(QIcon(QStringLiteral(":/icons/close.svg")), 20, viewScheme().onSecondaryContainer, close->devicePixelRatioF())));
    });
    // After a dismissal, m_updateBannerShown stays true, so this screen never builds another
    // banner.
    connect(close, &QToolButton::clicked, this, [this] {
        g_updateBannerDismissed = true;
        if (m_updateBanner) {
            m_updateBanner->hide();
            m_updateBanner->deleteLater();
        }
        m_updateBanner = nullptr;
        // Activating the layout moves the scroll area up at once, so placeOverlays reads the new
        // m_scroll->y().
        layout()->activate();
        placeOverlays();
    });
    row->addWidget(close);
    m_updateBanner = banner;
    // Above the page and its title bar, pushing both down while it shows.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, banner);
    layout()->activate();
    placeOverlays();
}
