/*
 * Builds the profile menu sheet and the avatar button that opens it. A click on the button starts
 * showStudentProfileMenu without waiting for it. That coroutine shows the sheet from menuSheet as
 * a bottom sheet on the page's navigator, and each header button or row closes the sheet's route
 * with its MenuChoice as an int. The returned answer is mapped to one of the routes handed in, to
 * the sign-out confirmation or to the manual update check. Behind the badged avatar, the button
 * paints only a translucent white disc, and only while it is hovered, focused or pressed.
 */
#include "widgets/student_profile_button.h"
#include "theme/palette.h"

#include "helpers/student_identity.h"
#include "services/api_config.h"
#include "services/app_update_service.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/tinted_icon.h"
#include "widgets/settings_tiles.h"
#include "widgets/sign_out.h"
#include "widgets/student_initials_avatar.h"
#include "widgets/update_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each value leaves the sheet as int(choice) and is rebuilt with MenuChoice(answer.toInt()), so
// both sides depend on this one enumeration and its order.
enum class MenuChoice { None, SignIn, SignOut, Account, ProfileSettings, Certificates, Help, CheckForUpdates };

// Only a name that is empty or whitespace after ecma::trimmed becomes "Student"; any other name is
// shown untrimmed, so " Ama " keeps its spaces.
QString menuShownName(const QString &name) { return ecma::trimmed(name).isEmpty() ? QStringLiteral("Student") : name; }

QToolButton *menuHeaderAction(const QString &icon, const QString &tooltip, std::function<QColor()> colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The object name is chosen by comparing the tooltip text: only an exact "Sign in" gives
    // menuSignIn, and every other tooltip gives menuSignOut.
    button->setObjectName(tooltip == QStringLiteral("Sign in") ? QStringLiteral("menuSignIn") : QStringLiteral("menuSignOut"));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The colour is passed as a function and called inside the lambda, so each run of the lambda
    // tints the icon with the colour returned at that moment.
    followLook(button, [button, icon, colour] { button->setIcon(QIcon(tintedIcon(QIcon(icon), 24, colour(), button->devicePixelRatioF()))); });
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(44, 44);
    return button;
}

QWidget *menuSheet(const QString &studentName)
{
    const ColorScheme &scheme = viewScheme();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("profileMenu"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 0, 16, 20);
    column->setSpacing(0);
    // choose closes the route that owns the sheet with the choice as an int, and that int is the
    // answer awaited in showStudentProfileMenu.
    auto choose = [sheet](MenuChoice choice) { closeRouteOf(sheet, int(choice)); };

    auto *header = new QWidget(sheet);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(16);
    row->addWidget(new StudentInitialsAvatar(studentName, 25, std::nullopt, std::nullopt, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(menuShownName(studentName), header);
    name->setObjectName(QStringLiteral("menuStudentName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    Typography::setStyle(name, TextStyle::TitleMedium);
    inkFromLook(name, &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
    auto *subtitle = new QLabel(QObject::tr("Student account"), header);
    subtitle->setTextFormat(Qt::PlainText);
    Typography::setStyle(subtitle, TextStyle::BodyMedium);
    inkFromLook(subtitle, &ColorScheme::onSurfaceVariant);
    texts->addWidget(name);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // The header's action is picked once, when the sheet is built: a red sign-out button if
    // AuthService has a current user, else a sign-in button in the primary colour.
    if (AuthService::currentUser()) {
        QToolButton *out = menuHeaderAction(QStringLiteral(":/icons/logout.svg"), QObject::tr("Sign out"), [] { return palette::colour(palette::kRed); }, header);
        QObject::connect(out, &QToolButton::clicked, sheet, [choose] { choose(MenuChoice::SignOut); });
        row->addWidget(out);
    } else {
        QToolButton *in = menuHeaderAction(QStringLiteral(":/icons/login.svg"), QObject::tr("Sign in"), [] { return viewScheme().primary; }, header);
        QObject::connect(in, &QToolButton::clicked, sheet, [choose] { choose(MenuChoice::SignIn); });
        row->addWidget(in);
    }
    column->addWidget(header);
    auto *divider = new QFrame(sheet);
    divider->setFixedHeight(1);
    styleFromLook(divider, [] { return QStringLiteral("background: %1;").arg(viewTheme().borderColour().name()); });
    column->addWidget(divider);
    column->addSpacing(4);

    // Each row closes the sheet with its own choice, and the tile is returned so that the update
    // row can be given a badge and a subtitle afterwards.
    auto addRow = [&](const QString &icon, const QString &title, MenuChoice choice) {
        auto *tile = new SettingsTile(icon, title, QString(), SettingsTile::Trailing::Chevron, sheet);
        QObject::connect(tile, &QAbstractButton::clicked, sheet, [choose, choice] { choose(choice); });
        column->addWidget(tile);
        return tile;
    };
    addRow(QStringLiteral(":/icons/person.svg"), QObject::tr("View account"), MenuChoice::Account);
    addRow(QStringLiteral(":/icons/settings.svg"), QObject::tr("Profile & settings"), MenuChoice::ProfileSettings);
    addRow(QStringLiteral(":/icons/award.svg"), QObject::tr("Certificates"), MenuChoice::Certificates);
    addRow(QStringLiteral(":/icons/help.svg"), QObject::tr("Help & support"), MenuChoice::Help);
    // The update row exists only when ApiConfig::isConfigured(); it is built with an empty icon
    // path, and a badged, tinted label is set as its leading widget.
    if (ApiConfig::isConfigured()) {
        SettingsTile *updates = addRow(QString(), QObject::tr("Check for updates"), MenuChoice::CheckForUpdates);
        auto *icon = new QLabel;
        icon->setFixedSize(24, 24);
        iconFromLook(icon, QIcon(QStringLiteral(":/icons/system_update.svg")), 24, [] { return viewScheme().primary; });
        updates->setLeadingWidget(new UpdateBadge(icon));
        // With latestVersion "2.1.0" the subtitle reads "Version 2.1.0 is available"; with no
        // update it is cleared. Using updates as the connection's context ends the connection with
        // the tile, and the direct call fills in the state that holds when the sheet opens.
        auto follow = [updates] {
            const std::optional<AvailableUpdate> &update = AppUpdateService::available().value();
            updates->setSubtitle(update ? QObject::tr("Version %1 is available").arg(update->latestVersion) : QString());
        };
        QObject::connect(&AppUpdateService::available(), &AvailableUpdateNotifier::changed, updates, follow);
        follow();
    }
    return sheet;
}

} // namespace

QCoro::Task<> showStudentProfileMenu(QWidget *context, QString studentName, ProfileMenuRoutes routes)
{
    // The sheet is awaited, so the page and its navigator are held in QPointers and checked again
    // afterwards in case either was destroyed meanwhile.
    QPointer<QWidget> page(context);
    QPointer<Navigator> navigator(Navigator::of(context));
    if (!navigator) co_return;
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;   // as tall as its rows
    const QVariant answer = co_await navigator->showBottomSheet(menuSheet(studentName), options);
    // An invalid answer starts nothing; a valid one is cast back to a MenuChoice.
    if (!page || !navigator || !answer.isValid()) co_return;
    // Pages open on the navigator of the page the menu was opened from, without waiting for them.
    const auto open = [&navigator](const std::function<QWidget *()> &route) {
        // A route left empty in ProfileMenuRoutes is skipped, and a pushed page is not awaited.
        if (route) runWithoutWaiting(navigator->push(route()));
    };
    switch (MenuChoice(answer.toInt())) {
    case MenuChoice::SignIn:
        open(routes.signIn);
        break;
    case MenuChoice::SignOut:
        // Signing out and the update check are awaited, so the task completes only after they
        // finish, unlike the routes that are pushed.
        co_await confirmAndSignOut(page);
        break;
    case MenuChoice::Account:
        open(routes.account);
        break;
    case MenuChoice::ProfileSettings:
        open(routes.profileSettings);
        break;
    case MenuChoice::Certificates:
        open(routes.certificates);
        break;
    case MenuChoice::Help:
        open(routes.help);
        break;
    case MenuChoice::CheckForUpdates:
        co_await checkForUpdatesManually(page);
        break;
    // No control in menuSheet sends None; it only ends the switch.
    case MenuChoice::None:
        break;
    }
}

StudentProfileButton::StudentProfileButton(const QString &studentName, ProfileMenuRoutes routes, QWidget *parent)
    : QAbstractButton(parent)
    , m_student(studentName)
    , m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("studentProfileButton"));
    setToolTip(tr("Profile and settings"));
    setAccessibleName(tr("Profile and settings"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    // The avatar has radius 17, a white fill at alpha 46/255 and white initials, and sits inside
    // an UpdateBadge that badge() exposes.
    m_badge = new UpdateBadge(new StudentInitialsAvatar(studentName, 17, withAlpha(palette::colour(palette::kWhite), 46 / 255.0), QColor(Qt::white)));
    // The badge lets mouse events through, so clicks and hover land on the button itself.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_badge);
    // Each click passes m_student and m_routes by value, so the menu works on copies and is not
    // awaited.
    connect(this, &QAbstractButton::clicked, this, [this] { runWithoutWaiting(showStudentProfileMenu(this, m_student, m_routes)); });
}

// The size follows the layout: the badged avatar plus margins of 4, 2, 4 and 4.
QSize StudentProfileButton::sizeHint() const { return layout()->sizeHint(); }

void StudentProfileButton::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted, and the avatar shows on the page behind it.
    if (!underMouse() && !hasFocus() && !isDown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The disc's white alpha is 56/255 while pressed and 30/255 for hover or focus; it is inset by
    // 1 px so the anti-aliased edge stays inside the widget.
    p.setBrush(withAlpha(palette::colour(palette::kWhite), (isDown() ? 56 : 30) / 255.0));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}
