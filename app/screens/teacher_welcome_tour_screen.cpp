/*
 * Shows the teacher's first-run tour as a carousel of the four pages from teacherPages. When the
 * carousel finishes, the tour is marked as seen and the teacher landing page takes this page's
 * place on the navigator.
 */
#include "screens/teacher_welcome_tour_screen.h"

#include "screens/teacher_landing_screen.h"
#include "services/tour_service.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "widgets/tour_carousel.h"

#include <QVBoxLayout>

namespace {
// Built again for each tour screen, so the texts go through tr at that time; the order of the list
// is the order of the pages.
QList<TourPage> teacherPages()
{
    return {
        {QIcon(QStringLiteral(":/icons/presenter.svg")), QObject::tr("Welcome, teacher"),
         QObject::tr("Manage your classes, exams, and student progress from the web dashboard — built for a bigger screen, "
                     "so rosters and results are easier to work with there.")},
        {QIcon(QStringLiteral(":/icons/open_in_new.svg")), QObject::tr("Your dashboard, in the browser"),
         QObject::tr("Tap \"Open teacher dashboard\" any time. First visit, register and wait for an administrator to approve "
                     "you — after that you can sign in, set exams, and follow every class.")},
        {QIcon(QStringLiteral(":/icons/antenna.svg")), QObject::tr("No internet? Host an exam anyway"),
         QObject::tr("\"Host an exam\" runs entirely over your school's local WiFi — students join and submit with no internet "
                     "connection at all. Upload the results once you're back online.")},
        {QIcon(QStringLiteral(":/icons/draw.svg")), QObject::tr("Whiteboard for online classes"),
         QObject::tr("A simple drawing whiteboard you can share on screen during a Zoom or Google Meet lesson.")},
    };
}
} // namespace

TeacherWelcomeTourScreen::TeacherWelcomeTourScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("teacherWelcomeTour"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The lambda routes the carousel's finishing step back into this screen's finish.
    m_carousel = new TourCarousel(teacherPages(), [this] { finish(); }, tr("Get started"), this);
    layout->addWidget(m_carousel);
}

void TeacherWelcomeTourScreen::finish()
{
    // The landing page takes this page's place, so Back never returns to the tour. Only while the tour is
    // the page on top: a replacement would otherwise hit whatever lies above it.
    TourService::markTeacherTourSeen();
    Navigator *navigator = Navigator::of(this);
    // A page with no route and a page that is not on top both stop here, leaving the navigator as
    // it is.
    if (!navigator || !navigator->routeOf(this) || navigator->routeOf(this) != navigator->currentRoute()) return;
    runWithoutWaiting(navigator->pushReplacement(new TeacherLandingScreen));
}
