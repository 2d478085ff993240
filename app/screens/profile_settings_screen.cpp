/*
 * Builds a hub page with a header showing the student's avatar and name, then titled sections of
 * chevron tiles, each of which opens another page or runs a coroutine. Pages go through open(),
 * which pushes them onto this widget's navigator or deletes them when there is none. showAbout()
 * shows a dialog with one button and the installed version. replayWelcomeTour() resets the tour
 * and, when that succeeds, leaves a fresh home shell for the same student as the only page.
 */
#include "screens/profile_settings_screen.h"

#include "helpers/student_identity.h"
#include "platform/app_version.h"
#include "screens/account_screen.h"
#include "screens/app_lock_settings_screen.h"
#include "screens/certificates_screen.h"
#include "screens/exam_setup_screen.h"
#include "screens/faq_screen.h"
#include "screens/help_support_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/settings_screen.h"
#include "screens/simulation_screen.h"
#include "services/tour_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "widgets/settings_tiles.h"
#include "widgets/student_initials_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// kHubRowMinHeight is every tile's minimum height; kHubSectionGap is the space after the header
// and after each section, so the page ends with one gap before the column's stretch.
constexpr int kHubRowMinHeight = 64;
constexpr int kHubSectionGap = 22;

// The student's avatar and name on a rounded box in the primary-container colour.
QWidget *profileHeader(const QString &studentName, QWidget *parent)
{
    const ColorScheme &scheme = viewScheme();
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("profileHeader"));
    // The style is given as a function rather than a string, so styleFromLook can build it again
    // from whatever viewScheme() returns at that time.
    styleFromLook(box, [] { return QStringLiteral("QFrame#profileHeader { background: %1; border-radius: 20px; }").arg(viewScheme().primaryContainer.name()); });
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    row->addWidget(new StudentInitialsAvatar(studentName, 30, std::nullopt, std::nullopt, box));
    // A name that is empty or only whitespace after trimming is shown as "Student"; any other name
    // is shown untrimmed, and as plain text so markup in it is not interpreted.
    auto *name = new QLabel(ecma::trimmed(studentName).isEmpty() ? QStringLiteral("Student") : studentName, box);
    name->setObjectName(QStringLiteral("profileName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    styleFromLook(name, [] { return QStringLiteral("color: %1; font-size: %2px; font-weight: 800;")
                            .arg(viewScheme().onPrimaryContainer.name())
                            .arg(Typography::scaledPx(20)); });
    row->addWidget(name, 1);
    return box;
}
} // namespace

ProfileSettingsScreen::ProfileSettingsScreen(const QString &studentName, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
{
    setObjectName(QStringLiteral("profileSettingsScreen"));
    QVBoxLayout *column = settingsPage(this, tr("Profile & settings"));
    buildFollowingLook(this, column, [this](QVBoxLayout *content) {
        content->addWidget(profileHeader(m_student, this));
        content->addSpacing(kHubSectionGap);
        // Each tile's action is connected with this screen as context, so Qt drops the connection
        // if the screen is destroyed before a click.
        auto item = [this](const QString &icon, const QString &title, const QString &subtitle, std::function<void()> action) {
            auto *tile = new SettingsTile(icon, title, subtitle, SettingsTile::Trailing::Chevron);
            tile->setMinimumHeight(kHubRowMinHeight);
            connect(tile, &QAbstractButton::clicked, this, std::move(action));
            return static_cast<QWidget *>(tile);
        };
        auto section = [this, content](const QString &title, const QList<QWidget *> &rows) {
            content->addWidget(settingsSection(title, QString(), rows, true, this));
            content->addSpacing(kHubSectionGap);
        };
        section(tr("My account"), {item(QStringLiteral(":/icons/person.svg"), tr("Account and classes"), tr("Sign in, sync and classes"),
                                        [this] { open(new AccountScreen); })});
        section(tr("Learning preferences"),
                {item(QStringLiteral(":/icons/settings.svg"), tr("Reading, appearance and sound"),
                      tr("Font size, theme, narrator, sound and reminders"), [this] { open(new SettingsScreen); })});
        section(tr("Progress and achievements"),
                {item(QStringLiteral(":/icons/award.svg"), tr("Certificates"), tr("View, download and share earned certificates"),
                      [this] { open(new CertificatesScreen(m_student)); })});
        section(tr("Privacy and security"), {item(QStringLiteral(":/icons/lock.svg"), tr("App lock"), tr("Protect this app on a shared device"),
                                                  [this] { open(new AppLockSettingsScreen); })});
        section(tr("Help and information"),
                {item(QStringLiteral(":/icons/help.svg"), tr("Help & support"), tr("Get assistance with Korvani Learn"),
                      [this] { open(new HelpSupportScreen); }),
                 item(QStringLiteral(":/icons/forum.svg"), tr("Frequently asked questions"), QString(), [this] { open(new FaqScreen); }),
                 item(QStringLiteral(":/icons/shield.svg"), tr("Privacy policy"), QString(),
                      [this] { open(new SimulationScreen(QStringLiteral("assets/legal/privacy_policy.html"), tr("Privacy Policy"))); }),
                 item(QStringLiteral(":/icons/document.svg"), tr("Terms of service"), QString(),
                      [this] { open(new SimulationScreen(QStringLiteral("assets/legal/terms_of_service.html"), tr("Terms of Service"))); }),
                 item(QStringLiteral(":/icons/info.svg"), tr("About Korvani Learn"), tr("Version %1").arg(versionText()),
                      [this] { runWithoutWaiting(showAbout()); }),
                 item(QStringLiteral(":/icons/replay.svg"), tr("Replay welcome tour"), tr("See the app introduction again"),
                      [this] { runWithoutWaiting(replayWelcomeTour()); })});
        section(tr("Device assessment tools"), {item(QStringLiteral(":/icons/clipboard.svg"), tr("Exam mode setup"),
                                                     tr("Teacher-controlled assessment settings on this device"),
                                                     [this] { open(new ExamSetupScreen); })});
    });
    column->addStretch(1);
}

// Static, so it can be called without a screen; each call reads AppVersion::installed() again.
QString ProfileSettingsScreen::versionText() { return AppVersion::installed(); }

void ProfileSettingsScreen::open(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    // With no navigator the page could never be shown and has no parent, so it is deleted here
    // rather than left behind.
    if (!navigator) {
        delete page;
        return;
    }
    // The push is started but not awaited, so open() returns as soon as the navigation has begun.
    runWithoutWaiting(navigator->push(page));
}

QCoro::Task<> ProfileSettingsScreen::showAbout()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    // The body is the version, a blank line, then the tagline.
    auto *about = new DialogContent(tr("Korvani Learn"), versionText() + QStringLiteral("\n\n") + tr("Learn · Apply · Build"));
    about->setObjectName(QStringLiteral("aboutDialog"));
    // The only action returns an empty QVariant, and the dialog's answer is not used.
    about->addAction(tr("Close"), DialogContent::ButtonKind::Text, QVariant());
    co_await navigator->showDialog(about);
}

QCoro::Task<> ProfileSettingsScreen::replayWelcomeTour()
{
    QPointer<ProfileSettingsScreen> self(this);
    // If the reset fails, nothing else happens and this page stays.
    if (!TourService::resetWelcomeTour()) co_return;
    if (!self) co_return;
    // One page left: a fresh home shell, whose tour then runs again.
    if (Navigator *navigator = Navigator::of(this))
        runWithoutWaiting(navigator->pushAndRemoveUntil(new HomeShellScreen(m_student), nullptr));
    co_return;
}
