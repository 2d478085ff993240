/*
 * Picks the first page from stored state and makes it the only child of a layout with no margins.
 * decide() checks the teacher role first. Next it looks for any sign of a student: the student
 * role, a sign-in or a stored name. With none of these it falls back to the role choice. pageFor()
 * then builds a new page for that answer.
 */
#include "screens/role_gate.h"

#include "helpers/student_identity.h"
#include "screens/role_choice_screen.h"
#include "screens/splash_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "services/app_role.h"
#include "services/auth_service.h"
#include "services/tour_service.h"

#include <QVBoxLayout>

RoleGate::Destination RoleGate::decide()
{
    // A teacher who is also signed in still goes to the teacher's pages.
    if (AppRole::isTeacher()) return TourService::hasSeenTeacherTour() ? Destination::TeacherLanding : Destination::TeacherTour;
    // Any one of these three is enough: a stored student name alone, with no role and no sign-in,
    // still leads to the welcome page.
    if (AppRole::isStudent() || AuthService::isSignedIn() || !currentStudentName().isEmpty()) return Destination::Welcome;
    return Destination::RoleChoice;
}

QWidget *RoleGate::pageFor(Destination destination)
{
    switch (destination) {
    case Destination::TeacherLanding: return new TeacherLandingScreen;
    case Destination::TeacherTour: return new TeacherWelcomeTourScreen;
    case Destination::Welcome: return new SplashScreen;
    case Destination::RoleChoice: return new RoleChoiceScreen;
    }
    return new RoleChoiceScreen;
}

RoleGate::RoleGate(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("roleGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = pageFor(decide());
    layout->addWidget(m_page);
}
