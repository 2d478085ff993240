/*
 * Hosts the four tab pages in a stacked widget and places the navigation bar by hand: a side rail
 * from kRailMinWidth up, a bottom bar below it. The Home, Review and Progress tabs each get their
 * own ScrollController, so tapping the current tab again scrolls it to the top. Review data is
 * gathered from every catalog subject across three years, and the due count becomes the Review
 * badge; a generation counter lets only the newest load update the tab. On first run a spotlight
 * tour sits in a host widget over the pages until it finishes.
 */
#include "screens/home_shell_screen.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "theme/current_look.h"
#include "screens/account_screen.h"
#include "screens/daily_review_screen.h"
#include "widgets/review_and_progress_tabs.h"
#include "screens/subject_hub_screen.h"
#include "services/tour_service.h"
#include "store/store.h"
#include "ui/async.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/scroll_controller.h"
#include "widgets/spotlight_tour.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>

namespace {

const QStringList &years()
{
    static const QStringList list{QStringLiteral("Year 1"), QStringLiteral("Year 2"), QStringLiteral("Year 3")};
    return list;
}

} // namespace

HomeShellScreen::HomeShellScreen(const QString &studentName, QWidget *parent)
    : QWidget(parent)
    , m_studentName(studentName)
{
    setObjectName(QStringLiteral("homeShell"));
    // Account gets no controller, so scrollController(Account) returns null through QMap::value.
    for (int tab : {Home, Review, Progress}) m_scrollControllers.insert(tab, new ScrollController(this));

    m_pages = new QStackedWidget(this);
    // The hub gets pointers into m_tourKeys and registers its widgets there; the tour steps read
    // the same array, so both sides must agree on what each index means.
    HubTourKeys keys;
    keys.guidedLearningBanner = &m_tourKeys[0];
    keys.profileButton = &m_tourKeys[1];
    keys.featuredHeading = &m_tourKeys[2];
    keys.allSubjectsHeading = &m_tourKeys[3];
    keys.codePlaygroundCard = &m_tourKeys[4];
    // Pages are added in Tab enum order, so a Tab value is also the stacked-widget index that
    // selectDestination and tabPage use.
    m_pages->addWidget(new SubjectSelectionScreen(studentName, m_scrollControllers[Home], keys));
    m_reviewTab = new ReviewTab(
        studentName, [this]() -> QCoro::Task<> { return refreshReview(); },
        [this](const ReviewData &data) { runWithoutWaiting(startReview(data)); }, m_scrollControllers[Review], m_pages);
    m_pages->addWidget(m_reviewTab);
    m_progressTab = new ProgressTab(studentName, m_scrollControllers[Progress], m_pages);
    m_pages->addWidget(m_progressTab);
    m_pages->addWidget(new AccountScreen(m_pages));

    m_bar = new NavigationBar({{QStringLiteral(":/icons/home.svg"), QStringLiteral(":/icons/home_filled.svg"), tr("Home")},
                               {QStringLiteral(":/icons/review.svg"), QStringLiteral(":/icons/review_filled.svg"), tr("Review")},
                               {QStringLiteral(":/icons/insights.svg"), QStringLiteral(":/icons/insights_filled.svg"), tr("Progress")},
                               {QStringLiteral(":/icons/person.svg"), QStringLiteral(":/icons/person_filled.svg"), tr("Account")}},
                              this);
    connect(m_bar, &NavigationBar::destinationSelected, this, &HomeShellScreen::selectDestination);

    // The tour and its host are built only while the welcome tour is unseen; otherwise m_tourHost
    // stays null and layoutChrome skips it.
    if (!TourService::hasSeenWelcomeTour()) {
        m_tourHost = new QWidget(this);
        m_tourHost->setObjectName(QStringLiteral("tourHost"));
        m_tour = buildTour(m_tourHost);
    }
    layoutChrome();
    runWithoutWaiting(refreshReview());
}

SpotlightTour *HomeShellScreen::buildTour(QWidget *host)
{
    // Steps run in display order, not array order: profile (key 1), featured heading (2),
    // guided-learning banner (0), all subjects (3), playground card (4).
    QList<SpotlightStep> steps = {
        {&m_tourKeys[1], tr("Your profile"), tr("Account details, settings, certificates and help are all here.")},
        {&m_tourKeys[2], tr("ICT & Computing"),
         tr("Korvani's own technology subjects — start here for digital skills and computational thinking.")},
        {&m_tourKeys[0], tr("Guided Learning"),
         tr("A patient AI tutor for any topic — it teaches one idea at a time, checks your understanding, and can quiz you "
            "on what you've learned.")},
        {&m_tourKeys[3], tr("Other subjects"),
         tr("Every other subject on the curriculum lives here, ready whenever you want to branch out.")},
        {&m_tourKeys[4], tr("Code Playground"), tr("A free space to experiment with code outside any lesson — nothing to break.")},
    };
    return new SpotlightTour(steps, [this] { finishTour(); }, host);
}

void HomeShellScreen::finishTour()
{
    TourService::markWelcomeTourSeen();
    // The tour calls this from its own button or tap: it goes once that event is over.
    if (m_tourHost) m_tourHost->deleteLater();
    // Clearing the pointer now keeps layoutChrome from placing or raising a host that is already
    // scheduled for deletion.
    m_tourHost = nullptr;
}

QCoro::Task<> HomeShellScreen::startReview(ReviewData data)
{
    // The review page can stay open a long time; the guard stops the reload if the shell was
    // destroyed meanwhile.
    QPointer<HomeShellScreen> self(this);
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new DailyReviewScreen(m_studentName, data.lessons, data.progressByLesson, QStringLiteral("General")));
    if (!self) co_return;
    // After the pushed review page's task completes, the queue and the badge are reloaded so they
    // reflect what was just reviewed.
    co_await refreshReview();
}

HomeShellScreen::~HomeShellScreen() = default;

QWidget *HomeShellScreen::tabPage(int index) const { return m_pages->widget(index); }

bool HomeShellScreen::isRailShown() const { return width() >= kRailMinWidth; }

int HomeShellScreen::selectedIndex() const
{
    return m_pages->currentIndex();
}

std::optional<int> HomeShellScreen::reviewBadge() const
{
    return m_bar->badge(Review);
}

void HomeShellScreen::selectDestination(int index)
{
    // Indexes outside 0..3 are ignored.
    if (index < Home || index > Account) return;
    // Selecting the tab already shown does not switch pages: it scrolls that tab to the top if its
    // scroll controller has an attached view. Account has no controller, so for Account nothing
    // happens.
    if (index == m_pages->currentIndex()) {
        ScrollController *controller = m_scrollControllers.value(index);
        if (controller && controller->hasClients()) {
            Haptics::selectionClick();
            controller->animateTo(0, kScrollToTopMs);
        }
        return;
    }
    Haptics::selectionClick();
    m_pages->setCurrentIndex(index);
    m_bar->setSelected(index);
    // Each switch to Review starts a fresh load.
    if (index == Review) runWithoutWaiting(refreshReview());
}

QCoro::Task<ReviewData> HomeShellScreen::loadReviewData(QString studentName)
{
    // Loads run one after another: N catalog subjects mean 3N awaited calls. Progress records and
    // the review queue are then derived from the whole concatenated lesson list.
    ReviewData data;
    for (const SubjectInfo &subject : subjectCatalog()) {
        for (const QString &year : years()) {
            const QList<OutlineLearningIndicator> lessons = co_await SubjectProgressLoader::indicatorsFor(subject.name, year);
            data.lessons.append(lessons);
        }
    }
    data.progressByLesson = SubjectProgressLoader::lessonRecords(data.lessons, studentName);
    data.queue = co_await ReviewService::prepare(data.lessons, data.progressByLesson, studentName);
    co_return data;
}

QCoro::Task<> HomeShellScreen::refreshReview()
{
    QPointer<HomeShellScreen> self(this);
    // Example: loads 1 and 2 both start; if load 1 settles after load 2, its generation 1 no
    // longer equals m_reviewGeneration 2, so it returns without touching the tab or the badge.
    const int generation = ++m_reviewGeneration;
    auto *tab = static_cast<ReviewTab *>(m_reviewTab);
    tab->showLoading();
    std::optional<ReviewData> data;
    // Any exception from the load leaves data empty, which shows the failed state and clears the
    // badge.
    try {
        ReviewData loaded = co_await loadReviewData(m_studentName);
        data = std::move(loaded);
    } catch (...) {
    }
    // An older load that settles after a newer one started is ignored.
    if (!self || generation != m_reviewGeneration) co_return;
    std::optional<int> badge;
    if (!data) {
        tab->showFailed();
    } else {
        const int due = int(data->queue.due.size());
        // The badge is set only for one or more due concepts; with zero due it stays nullopt, and
        // setBadge then shows the plain icon.
        if (due >= 1) badge = due;
        tab->showData(*data);
    }
    m_bar->setBadge(Review, badge);
}

void HomeShellScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing has its load already; a window restored from the taskbar changed nothing.
    const bool again = m_shownBefore;
    m_shownBefore = true;
    // Spontaneous show events come from the window system, such as restoring a minimized window.
    // Only non-spontaneous reshows after the first one refresh the Progress tab.
    if (again && !event->spontaneous()) runWithoutWaiting(static_cast<ProgressTab *>(m_progressTab)->refresh());
}

void HomeShellScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void HomeShellScreen::layoutChrome()
{
    // Example: at 800 px wide the rail is shown; the bar takes kRailWidth + 1 columns and the
    // pages take the rest. std::max keeps the pages' width and height from going negative in a
    // very small window.
    const bool rail = isRailShown();
    // The orientation is changed only when it differs, so repeated resizes do not reconfigure the
    // bar.
    if (m_bar->isVertical() != rail) m_bar->setVertical(rail);
    if (rail) {
        m_bar->setGeometry(0, 0, NavigationBar::kRailWidth + 1, height());   // its last column is the hairline
        m_pages->setGeometry(NavigationBar::kRailWidth + 1, 0, std::max(0, width() - NavigationBar::kRailWidth - 1), height());
    } else {
        const int pagesHeight = std::max(0, height() - NavigationBar::kBarHeight);
        m_pages->setGeometry(0, 0, width(), pagesHeight);
        m_bar->setGeometry(0, pagesHeight, width(), NavigationBar::kBarHeight);
    }
    // Over the whole row beside the rail; over the pages only above the bottom bar.
    if (m_tourHost) {
        m_tourHost->setGeometry(rail ? rect() : m_pages->geometry());
        // Raising after every layout keeps the tour host above both the pages and the bar.
        m_tourHost->raise();
    }
}
