#include "screens/teacher_landing_screen.h"

#include "platform/external_url.h"
#include "screens/local_exam_screens.h"
#include "screens/splash_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/api_config.h"
#include "services/app_role.h"
#include "services/tour_service.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/auth_kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Buttons that stretch across a whole desktop window read badly; the column stops here.
constexpr int kColumnMaxWidth = 560;
}

TeacherLandingScreen::TeacherLandingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("teacherLandingScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // A short window scrolls the column instead of squeezing its icon and texts.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teacherLandingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(scroll);
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kColumnMaxWidth);
    // Ignored: the centred column takes the whole width up to its maximum, not just its hint.
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(body, 0, Qt::AlignHCenter);
    auto *column = authkit::column(body, 12);
    column->addStretch(1);

    const QColor accent = palette().color(QPalette::Highlight);
    auto *icon = new QLabel(body);
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(authkit::icon(QStringLiteral("presenter"), accent, 72).pixmap(72, 72));
    column->addWidget(icon);
    auto *heading = authkit::heading(QStringLiteral("Teacher dashboard"), body);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *text = authkit::plainLabel(
        QStringLiteral("Manage your classes, approve students, set exams and follow progress on the web dashboard — it "
                       "works best on a computer.\n\nFirst time here? Register on the dashboard; an administrator "
                       "approves your account, then you can sign in."),
        body);
    text->setAlignment(Qt::AlignHCenter);
    Typography::setStyle(text, TextStyle::BodyMedium);
    column->addWidget(text);
    column->addSpacing(12);

    auto *open = new FilledButton(QStringLiteral("Open teacher dashboard"), body);
    open->setIcon(authkit::icon(QStringLiteral("open_in_new"), Qt::white));
    connect(open, &QPushButton::clicked, this, [this] { openDashboard(); });
    column->addWidget(open);
    auto *host = new OutlinedButton(QStringLiteral("Host an exam (offline / no internet)"), body);
    host->setIcon(authkit::icon(QStringLiteral("lan"), accent));
    connect(host, &QPushButton::clicked, this, [this] {
        Navigator *navigator = Navigator::of(this);
        if (!navigator) return;
        if (QWidget *page = LocalExamScreens::newHostScreen()) runWithoutWaiting(navigator->push(page));
    });
    column->addWidget(host);
    auto *whiteboard = new OutlinedButton(QStringLiteral("Whiteboard (for Zoom / Meet)"), body);
    whiteboard->setIcon(authkit::icon(QStringLiteral("draw"), accent));
    connect(whiteboard, &QPushButton::clicked, this, [this] { openWhiteboard(this); });
    column->addWidget(whiteboard);
    auto *student = new OutlinedButton(QStringLiteral("I'm a student instead"), body);
    student->setIcon(authkit::icon(QStringLiteral("school"), accent));
    connect(student, &QPushButton::clicked, this, [this] { switchToStudent(); });
    column->addWidget(student);
    auto *replay = new TextButton(QStringLiteral("Replay welcome tour"), body);
    replay->setIcon(authkit::icon(QStringLiteral("replay"), accent));
    connect(replay, &QPushButton::clicked, this, [this] { replayTour(); });
    column->addWidget(replay);
    column->addStretch(1);
    scroll->setWidget(page);
}

void TeacherLandingScreen::openDashboard()
{
    // Opened whether or not a real base address is set: the browser shows what is there.
    const bool opened = openExternalUrl(QUrl(ApiConfig::baseUrl() + QStringLiteral("/teacher")));
    if (opened) return;
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(QStringLiteral("Could not open the teacher dashboard."), 4000);
}

void TeacherLandingScreen::switchToStudent()
{
    AppRole::setStudent();
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->pushReplacement(new SplashScreen));
}

void TeacherLandingScreen::replayTour()
{
    // Stored as unseen first: closing the app in the middle of the tour shows it again at the next start.
    TourService::resetTeacherTour();
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new TeacherWelcomeTourScreen));
}
