/*
 * Builds a student's progress page as one scrolling column of cards: header, streak, game
 * progress, daily review, continue, stat tiles, mastery, certificates, assessments and
 * achievements. Each load keeps its result in a member and calls rebuild, which throws the whole
 * column away and builds a new one from the current members. The constructor reads assessment
 * results and game progress straight away, starts preparing the review queue without waiting, and
 * checks badges once the event loop runs. When a lesson or the daily review closes, reload reads
 * the quiz records again and repeats every load. Newly unlocked badges are stored first, then
 * announced one dialog at a time.
 */
#include "screens/student_dashboard_screen.h"

#include "helpers/student_identity.h"
#include "platform/share_service.h"
#include "screens/certificates_screen.h"
#include "screens/daily_review_screen.h"
#include "widgets/dashboard_sections.h"
#include "screens/lesson_screen.h"
#include "theme/palette.h"
#include "widgets/card_kit.h"
#include "services/certificate_service.h"
#include "services/game_progress_service.h"
#include "services/sound_service.h"
#include "services/streak_service.h"
#include "theme/current_look.h"
#include "theme/color_scheme.h"
#include "ui/app_bar.h"
#include "ui/centred_column.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/clock.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "widgets/achievement_card.h"
#include "widgets/auth_kit.h"
#include "widgets/basic_track_kit.h"
#include "widgets/spring_icon.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Widest the centred column may grow; rebuild passes it to centredColumn.
constexpr int kDashboardWidth = 760;

// The unlock dialog's content: the badge springing in, "Badge unlocked!", its label, Share and Nice!.
QWidget *badgeUnlockedContent(const Badge &badge, std::function<void()> share)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("badgeUnlockedDialog"));
    content->setMinimumWidth(300);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 18);
    col->setSpacing(10);
    const QColor colour = palette::colour(badge.colour);
    col->addWidget(new SpringIcon(QStringLiteral(":/icons/%1.svg").arg(badge.icon), 84, 46, withAlpha(colour, 0.35),
                                  cardkit::towardsBlack(colour, 0.45), content),
                   0, Qt::AlignHCenter);
    QLabel *title = styledText(QStringLiteral("Badge unlocked!"), 22, 900, &ColorScheme::onSurface, content);
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    QLabel *label = styledText(badge.label, 16, 600, &ColorScheme::onSurfaceVariant, content);
    label->setObjectName(QStringLiteral("unlockedLabel"));
    label->setAlignment(Qt::AlignHCenter);
    col->addWidget(label);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    auto *shareButton = new TextButton(QStringLiteral("Share"), content);
    shareButton->setIconFromLook(QStringLiteral("share"), 18);
    // The share callback is captured by value so it outlives this function; content is the
    // connection's context, so the connection ends with the dialog.
    QObject::connect(shareButton, &QPushButton::clicked, content, [share] { share(); });
    actions->addWidget(shareButton);
    auto *nice = new FilledButton(QStringLiteral("Nice!"), content);
    // Closes whatever route is showing content, so the button does not depend on how the dialog
    // was opened.
    QObject::connect(nice, &QPushButton::clicked, content, [content] { closeRouteOf(content); });
    actions->addWidget(nice);
    actions->addStretch(1);
    col->addLayout(actions);
    return content;
}

} // namespace

StudentDashboardScreen::StudentDashboardScreen(const QString &studentName, const QString &subject, const QMap<QString, ValueMap> &progress,
                                               const std::optional<CurriculumYear> &year, const QSet<QString> &availableAssets, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
    , m_subject(subject)
    , m_progress(progress)
    , m_year(year)
    , m_assets(availableAssets)
{
    setObjectName(QStringLiteral("studentDashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(m_student + QStringLiteral("'s progress"), this);
    bar->setTitleElided(true);
    QToolButton *share = bar->addIconAction(QStringLiteral("share"), QStringLiteral("Share progress with a parent"));
    share->setObjectName(QStringLiteral("shareProgress"));
    // The share task runs without being awaited; shareProgress catches its own failures.
    connect(share, &QToolButton::clicked, this, [this] { runWithoutWaiting(shareProgress()); });
    layout->addWidget(bar);
    // scrollingList hands back its inner layout through m_list, and every rebuild inserts into it.
    QScrollArea *scroll = basictrack::scrollingList(QMargins(16, 16, 16, 28), &m_list);
    scroll->setParent(this);
    bar->followScrolling(scroll);
    layout->addWidget(scroll, 1);
    // This stretch stays last so the dashboard column sits at the top; rebuild always inserts at
    // index 0, above it.
    m_list->addStretch(1);
    // The sections take their colours from the look they are built in: a new look builds them again.
    followLook(this, [this] { rebuild(); });

    // Each of these loads calls rebuild, so the body is built several times here; loadReview
    // builds it once in the loading state before it awaits.
    loadAssessmentResults();
    loadGameProgress();
    runWithoutWaiting(loadReview());
    // Runs after the constructor has returned, from the event loop, not during construction.
    checkBadgesAfterFrame();
}

DashboardFigures StudentDashboardScreen::figures() const
{
    // Built fresh from the members on each call, so after reload it reflects the replaced
    // m_progress.
    return DashboardFigures(m_student, m_progress, m_year, m_assets);
}

void StudentDashboardScreen::loadAssessmentResults()
{
    m_results = DashboardFigures::loadAssessmentResults(m_student);
    rebuild();
}

void StudentDashboardScreen::loadGameProgress()
{
    m_game = GameProgressService::read(m_student);
    rebuild();
}

QCoro::Task<> StudentDashboardScreen::loadReview()
{
    // The page can be destroyed while the review is prepared; no member is touched after the await
    // until self is checked.
    QPointer<StudentDashboardScreen> self(this);
    m_reviewLoading = true;
    m_reviewFailed = false;
    rebuild();
    // The lessons, progress and student name are copied out before the await, so the preparation
    // never reads this page's members.
    const DashboardFigures now = figures();
    QList<OutlineLearningIndicator> lessons = now.allIndicators();
    QHash<QString, ValueMap> byId = now.progressById();
    const QString student = m_student;
    std::optional<ReviewQueueSnapshot> prepared;
    try {
        ReviewQueueSnapshot snapshot = co_await ReviewService::prepare(std::move(lessons), std::move(byId), student);
        prepared = std::move(snapshot);
    } catch (...) {
        // Told on the card with a way to try again, never left spinning.
    }
    if (!self) co_return;
    m_reviewLoading = false;
    // On failure any earlier snapshot stays in m_review and the card is marked failed; on success
    // the new snapshot replaces it.
    m_reviewFailed = !prepared;
    if (prepared) m_review = std::move(prepared);
    rebuild();
}

void StudentDashboardScreen::checkBadgesAfterFrame()
{
    QPointer<StudentDashboardScreen> self(this);
    // Zero delay puts the check on the next pass of the event loop.
    QTimer::singleShot(0, this, [self] {
        if (self) runWithoutWaiting(self->checkNewBadges());
    });
}

void StudentDashboardScreen::reload()
{
    // The student this page was opened for, as at its first load.
    QMap<QString, ValueMap> fresh;
    // Keys are built from the same student key the quiz records use, so figures finds each record
    // under its usual key.
    const QString key = studentKeyFor(m_student);
    for (const StudentQuizRecord &record : studentQuizRecords(m_student)) fresh.insert(quizProgressKeyOf(key, record.lessonId), record.record);
    // Replaced wholesale, not merged: a record that is no longer stored drops out of the figures.
    m_progress = fresh;
    rebuild();
    loadAssessmentResults();
    loadGameProgress();
    runWithoutWaiting(loadReview());
    checkBadgesAfterFrame();
}

QStringList StudentDashboardScreen::sectionNames() const
{
    QStringList names;
    // Empty until the first rebuild; afterwards the object names of the body's widgets in layout
    // order, with any non-widget items skipped.
    if (!m_body) return names;
    for (int i = 0; i < m_body->layout()->count(); ++i)
        if (QWidget *w = m_body->layout()->itemAt(i)->widget()) names.append(w->objectName());
    return names;
}

void StudentDashboardScreen::rebuild()
{
    QWidget *body = buildBody();
    if (m_row) {
        // Hidden at once so it leaves the screen now; deletion waits for the event loop because
        // rebuild can run from a button inside this very row, such as the review card's retry.
        m_row->hide();
        m_row->deleteLater();
    }
    m_body = body;
    m_row = centredColumn(body, kDashboardWidth);
    // Index 0 keeps the column above the stretch added in the constructor.
    m_list->insertWidget(0, m_row);
    // Shown now, not when the layout gets round to it, so what the page shows is never a step behind.
    if (isVisible()) m_row->show();
}

QWidget *StudentDashboardScreen::buildBody()
{
    const DashboardFigures f = figures();
    const StreakInfo streak = StreakService::read(m_student);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dashboardBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    col->addWidget(dashboard::headerCard(m_student, f.attemptedCount()));
    col->addWidget(dashboard::streakCard(streak));
    // The game card appears only once the student has played at least once.
    if (m_game.plays > 0) col->addWidget(dashboard::gameProgressCard(m_game));

    dashboard::ReviewState review;
    review.loading = m_reviewLoading;
    review.failed = m_reviewFailed;
    review.snapshot = m_review;
    // Start is offered only when a snapshot exists with due lessons; retry is always wired, so a
    // failed load can be tried again.
    if (m_review && !m_review->due.isEmpty()) review.start = [this] { runWithoutWaiting(openDailyReview()); };
    review.retry = [this] { runWithoutWaiting(loadReview()); };
    col->addWidget(dashboard::dailyReviewCard(review));

    const std::optional<OutlineLearningIndicator> next = f.nextLesson();
    // The second flag is true when the year has lessons but nextLesson finds none; the action,
    // holding a copy of the next lesson, exists only when there is one.
    col->addWidget(dashboard::continueCard(next, f.yearHasLessons() && !next, f.yearHasLessons(),
                                next ? dashboard::Action([this, lesson = *next] { runWithoutWaiting(openLesson(lesson)); }) : dashboard::Action()));

    auto *tiles = new QWidget(body);
    tiles->setObjectName(QStringLiteral("statTiles"));
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(10);
    const std::optional<double> average = f.averagePercent();
    tileRow->addWidget(dashboard::statTile(QStringLiteral("tutor/check_circle"), QString::number(f.completedCount()), QStringLiteral("Completed"), dashboard::kGreen), 1);
    // Shows the rounded average with a percent sign, or a dash when nothing has been scored.
    tileRow->addWidget(dashboard::statTile(QStringLiteral("percent"),
                                average ? QString::number(DashboardFigures::roundedPercent(*average)) + QLatin1Char('%') : QStringLiteral("—"),
                                QStringLiteral("Avg score"), dashboard::kIndigo),
                       1);
    tileRow->addWidget(dashboard::statTile(QStringLiteral("tutor/trophy"), QString::number(f.perfectCount()), QStringLiteral("Perfect"), dashboard::kOrange), 1);
    col->addWidget(tiles);

    col->addWidget(dashboard::masteryCard(f.completedCount(), f.totalLessons()));
    col->addWidget(dashboard::certificatesProgressCard(int(CertificateService::read(m_student).size()), [this] {
        if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new CertificatesScreen(m_student)));
    }));
    col->addWidget(dashboard::assessmentProgressCard(f.allAssessments(), DashboardFigures::submittedAssessmentIds(m_results), m_results));
    col->addWidget(dashboard::achievementsSection(f.masteredCount(), f.totalLessons(), f.perfectCount(), streak.best,
                                       BadgeService::loadDates(m_student, m_subject),
                                       [this](const Badge &badge, const QDateTime &date) { runWithoutWaiting(openShareBadge(badge, date)); }));
    return body;
}

QCoro::Task<> StudentDashboardScreen::openLesson(OutlineLearningIndicator indicator)
{
    // A lesson with no asset, or an empty one, cannot open, so the tap does nothing.
    if (!indicator.asset || indicator.asset->isEmpty()) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<StudentDashboardScreen> self(this);
    // Waits for the lesson screen to close, then reloads so new quiz records show, provided the
    // page still exists.
    co_await navigator->push(new LessonScreen(*indicator.asset));
    if (self) reload();
}

QCoro::Task<> StudentDashboardScreen::openDailyReview()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<StudentDashboardScreen> self(this);
    const DashboardFigures f = figures();
    // The review screen gets the indicators and progress as they stand now; the page reloads when
    // it closes.
    co_await navigator->push(new DailyReviewScreen(m_student, f.allIndicators(), f.progressById(), m_subject));
    if (self) reload();
}

QCoro::Task<> StudentDashboardScreen::shareProgress()
{
    QString text = progressText();
    try {
        co_await ShareService::share(this, std::move(text), QStringList());
    } catch (...) {
        // A share that fails is not reported on this page.
    }
}

QCoro::Task<> StudentDashboardScreen::openShareBadge(Badge badge, QDateTime date)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    // Only the calendar date of the unlock time is kept for the share dialog.
    AchievementDetails details{m_subject, badge.label, badge.achievementLine, badge.description, badge.icon, badge.colour, date.date()};
    co_await navigator->showDialog(new AchievementShareDialog(m_student, details));
}

QCoro::Task<> StudentDashboardScreen::checkNewBadges()
{
    // A check that starts while announcements are running returns without emitting
    // badgeCheckFinished.
    if (m_badgeCheckRunning) co_return;
    QPointer<StudentDashboardScreen> self(this);
    const DashboardFigures f = figures();
    const QList<Badge> badges =
        BadgeService::compute(StreakService::read(m_student).best, f.masteredCount(), f.perfectCount(), f.totalLessons());
    const QDateTime now = Clock::now();
    QList<Badge> fresh;
    try {
        // If storing throws, fresh stays empty and the check ends as if nothing were new.
        fresh = BadgeService::storeNewlyUnlocked(m_student, m_subject, badges, now);
    } catch (...) {
        // Not stored, so not announced: the next check finds them again.
    }
    // The signal fires even with nothing new, so whatever waits on a check always hears it finish.
    if (fresh.isEmpty()) {
        emit badgeCheckFinished();
        co_return;
    }
    // Rebuilt before announcing, so the achievements section already shows the new unlock dates.
    rebuild();
    m_badgeCheckRunning = true;
    const QMap<QString, QDateTime> dates = BadgeService::loadDates(m_student, m_subject);
    std::exception_ptr failure;
    for (const Badge &badge : fresh) {
        // Stops when the page is gone or hidden; badges not yet announced stay stored, so later
        // checks do not count them as new.
        if (!self || !isVisible()) break;
        try {
            // Uses the stored unlock date, falling back to now if the label has none.
            co_await showBadgeUnlocked(badge, dates.value(badge.label, now));
        } catch (...) {
            // The failure is held back so the flag is cleared and the signal sent before it is
            // thrown again.
            failure = std::current_exception();
            break;
        }
    }
    // If the page was destroyed, the flag and signal are skipped, since both belong to it.
    if (!self) co_return;
    m_badgeCheckRunning = false;
    emit badgeCheckFinished();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> StudentDashboardScreen::showBadgeUnlocked(Badge badge, QDateTime date)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    Haptics::mediumImpact();
    // The sound is started without waiting, so the dialog opens while it plays.
    runWithoutWaiting(SoundService::play(AppSound::gift));
    QPointer<StudentDashboardScreen> self(this);
    // The dialog may outlive the page, so Share first checks that the page still exists.
    QWidget *content = badgeUnlockedContent(badge, [self, badge, date] {
        if (self) runWithoutWaiting(self->openShareBadge(badge, date));
    });
    co_await navigator->showDialog(content);
}
