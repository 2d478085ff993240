/*
 * The account page: a scrolling column that shows who is here (identity card), and, when signed
 * in, a paused-backup card if uploads are held, the joined classes, the actions and a danger zone;
 * a guest gets a sign-in button instead, and both end with a switch-role tile. rebuild() lays the
 * column out again from the sign-in state on construction and on each show, but only when that
 * state has changed. The class list has its own state (m_classes, m_classesLoading,
 * m_classesSection), which classesSection, showClasses and refreshClasses share so that a network
 * answer refills just that section. The coroutines push screens or open dialogs through the
 * Navigator, then check through a QPointer that the page still exists before touching it again.
 */
#include "screens/account_screen.h"
#include "theme/palette.h"

#include "helpers/student_identity.h"
#include "theme/current_look.h"
#include "screens/join_class_screen.h"
#include "screens/local_exam_screens.h"
#include "screens/login_screen.h"
#include "screens/role_choice_screen.h"
#include "services/account_api.h"
#include "services/app_role.h"
#include "services/auth_service.h"
#include "services/class_api.h"
#include "services/progress_sync_service.h"
#include "services/root_reset.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/app_bar.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/labels.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/tinted_icon.h"
#include "ui/scroll_bar_room.h"
#include "widgets/exam_kit.h"
#include "widgets/joined_class_tile.h"
#include "widgets/sign_out.h"
#include "widgets/student_initials_avatar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Shared by the danger zone's tint, border, icon and button and by the red confirm buttons; the
// darker red is the hover and title colour.
constexpr QRgb kDangerRed = palette::kRed;
constexpr QRgb kDarkRed = palette::kDarkRed;
constexpr QRgb kVerifiedGreen = palette::kGreen;

// Used on the filled confirm buttons of the account deletion flow; hover darkens the red rather
// than using the theme's colour.
QString redButtonSheet()
{
    return QStringLiteral("FilledButton { background: %1; color: %2; } FilledButton:hover { background: %3; }")
        .arg(palette::css(kDangerRed), palette::css(palette::kWhite), palette::css(kDarkRed));
}


QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, TextStyle::BodySmall);
    label->setObjectName(QStringLiteral("accountNote"));
    // The style is given as a function rather than a fixed string, so styleFromLook can work it
    // out from the current look, with the colour and the scaled 12px size taken at that time.
    styleFromLook(label, [] {
        return QStringLiteral("color: %1; font-size: %2px;").arg(viewScheme().onSurfaceVariant.name()).arg(Typography::scaledPx(12));
    });
    return label;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, TextStyle::TitleMedium);
    styleFromLook(label, [] {
        // A dark view uses the scheme's primary colour in place of the fixed indigo.
        const QColor indigo = viewIsDark() ? viewScheme().primary : palette::colour(palette::kIndigo);
        return QStringLiteral("color: %1; font-weight: 800;").arg(indigo.name());
    });
    return label;
}

// A progress ring in a dialog that cannot be dismissed, while the account is deleted.
QWidget *busyContent()
{
    // Made without a parent; deleteAccount hands it to showDialog and holds it by a QPointer, so
    // it can tell whether it is already gone before closing it.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(new ProgressSpinner(content), 0, Qt::AlignCenter);
    return content;
}
} // namespace

// The content widget lives inside the scroll area, and the app bar follows that scroll area's
// scrolling.
AccountScreen::AccountScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("accountScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(tr("Account"), this);
    layout->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    keepScrollBarRoom(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    bar->followScrolling(scroll);
    m_content = new QWidget;
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(20, 20, 20, 20);
    m_list->setSpacing(12);
    scroll->setWidget(m_content);
    // Builds the list once here; the first showEvent then calls rebuild again, which finds the
    // same state and returns at once.
    rebuild();
    // The class list is fetched at once and not awaited; for a guest refreshClasses only clears
    // the loading flag.
    runWithoutWaiting(refreshClasses());
}

void AccountScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sign-in state is read afresh whenever the page shows again.
    rebuild();
}

void AccountScreen::rebuild()
{
    // Only a change of who is here rebuilds the list, so the avatar's one turn is not restarted.
    const std::optional<AuthUser> user = AuthService::currentUser();
    // A fingerprint of who is here, for example "Ana\nu1\nana@mail\nheld" for a signed-in student
    // whose uploads are held, or "Ana\n" for a guest; signing in or out, another name or a change
    // in the hold each change it.
    const QString builtFor = currentStudentName() + u'\n' + (user ? user->uid + u'\n' + user->email : QString())
                             + (ProgressSyncService::uploadsHeld() ? QStringLiteral("\nheld") : QString());
    // m_built makes the first call build whatever m_builtFor holds.
    if (m_built && builtFor == m_builtFor) return;
    m_built = true;
    m_builtFor = builtFor;
    // takeAt also returns the spacings and the stretch, which have no widget and are only deleted
    // with their item.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (no stale twin for a moment), deleted once the event is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_list->addWidget(identityCard());
    if (AuthService::currentUser()) {
        // The paused-backup card is shown only while signed in and while uploads are held.
        if (ProgressSyncService::uploadsHeld()) m_list->addWidget(heldBackupCard());
        m_list->addSpacing(8);
        m_list->addWidget(sectionTitle(tr("My classes"), m_content));
        m_list->addWidget(classesSection());
        m_list->addSpacing(8);
        m_list->addWidget(sectionTitle(tr("Actions"), m_content));
        auto *joinClassButton = new OutlinedButton(tr("Join a class"), m_content);
        joinClassButton->setObjectName(QStringLiteral("joinClassButton"));
        // Clicks start the coroutine and return; the coroutine itself guards against the page
        // going away.
        connect(joinClassButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(joinClass()); });
        m_list->addWidget(joinClassButton);
        auto *joinLocalExam = new OutlinedButton(tr("Join a local exam (offline)"), m_content);
        joinLocalExam->setObjectName(QStringLiteral("joinLocalExamButton"));
        // Does nothing when the page is not under a Navigator or when no join screen is made.
        connect(joinLocalExam, &QPushButton::clicked, this, [this] {
            Navigator *navigator = Navigator::of(this);
            if (!navigator) return;
            if (QWidget *page = LocalExamScreens::newJoinScreen()) runWithoutWaiting(navigator->push(page));
        });
        m_list->addWidget(joinLocalExam);
        auto *signOut = new OutlinedButton(tr("Sign out / switch student"), m_content);
        signOut->setObjectName(QStringLiteral("signOutButton"));
        connect(signOut, &QPushButton::clicked, this, [this] { runWithoutWaiting(confirmAndSignOut(this)); });
        m_list->addWidget(signOut);
        m_list->addWidget(note(tr("Use sign out when handing the device to another student."), m_content));
        m_list->addSpacing(8);
        m_list->addWidget(dangerZone());
    } else {
        auto *signIn = new FilledButton(tr("Sign in / create account"), m_content);
        signIn->setObjectName(QStringLiteral("signInButton"));
        connect(signIn, &QPushButton::clicked, this, [this] { runWithoutWaiting(this->signIn()); });
        m_list->addWidget(signIn);
        m_list->addWidget(note(tr("Sign in to back up your progress so it survives a lost or new phone."), m_content));
    }
    auto *divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("accountDivider"));
    m_list->addSpacing(8);
    m_list->addWidget(divider);
    m_list->addWidget(switchRoleCard());
    m_list->addStretch(1);
}

QWidget *AccountScreen::identityCard()
{
    const QString name = currentStudentName();
    const std::optional<AuthUser> user = AuthService::currentUser();
    auto *card = new Card(m_content);
    card->setObjectName(QStringLiteral("identityCard"));
    card->setMinimumHeight(80);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    row->addWidget(new StudentInitialsAvatar(name, 25, std::nullopt, std::nullopt, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An empty student name still shows a title.
    QLabel *title = plainLabel(name.isEmpty() ? tr("Student") : name, card, TextStyle::TitleMedium);
    title->setObjectName(QStringLiteral("identityName"));
    title->setStyleSheet(QStringLiteral("font-weight: 800;"));
    QLabel *subtitle = plainLabel(user ? tr("Signed in as ") + user->email : tr("Local student profile"), card, TextStyle::BodyMedium);
    subtitle->setObjectName(QStringLiteral("identitySubtitle"));
    inkFromLook(subtitle, &ColorScheme::onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // A verified mark in fixed green when signed in; otherwise a person icon whose colour follows
    // the look.
    QLabel *mark = user ? iconLabel(QStringLiteral("verified"), 24, kVerifiedGreen, card)
                        : iconLabel(QStringLiteral("person"), 24, [] { return viewScheme().onSurfaceVariant; }, card);
    mark->setObjectName(user ? QStringLiteral("verifiedMark") : QStringLiteral("personMark"));
    row->addWidget(mark);
    return card;
}

QWidget *AccountScreen::dangerZone()
{
    auto *box = new QFrame(m_content);
    box->setObjectName(QStringLiteral("dangerZone"));
    // The background is the danger red at alpha 15 of 255 (about 6%), under a border of the full
    // red.
    box->setStyleSheet(QStringLiteral("QFrame#dangerZone { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(cssArgb(withAlpha(palette::colour(kDangerRed), 15 / 255.0)), palette::css(kDangerRed)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(iconLabel(QStringLiteral("warning"), 20, kDangerRed, box));
    QLabel *title = plainLabel(tr("Danger zone"), box, TextStyle::TitleSmall);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(palette::css(kDarkRed)));
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    layout->addWidget(note(tr("Deleting your account permanently removes your progress. This cannot be undone."), box));
    auto *remove = new OutlinedButton(tr("Delete my account"), box);
    remove->setObjectName(QStringLiteral("deleteAccountButton"));
    remove->setStyleSheet(QStringLiteral("OutlinedButton { color: %1; border-color: %1; }").arg(palette::css(kDangerRed)));
    connect(remove, &QPushButton::clicked, this, [this] { runWithoutWaiting(deleteAccount()); });
    layout->addWidget(remove);
    return box;
}

QWidget *AccountScreen::heldBackupCard()
{
    auto *card = new Card(m_content);
    card->setObjectName(QStringLiteral("heldBackupCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    QLabel *title = plainLabel(tr("Backup paused"), card, TextStyle::TitleSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(title);
    layout->addWidget(note(tr("You kept this computer's progress when you signed in, so this account's saved progress "
                              "stays as it was. Nothing is backed up to this account until you replace its saved "
                              "progress with this computer's."),
                           card));
    auto *replace = new OutlinedButton(tr("Replace saved progress"), card);
    replace->setObjectName(QStringLiteral("replaceSavedProgressButton"));
    connect(replace, &QPushButton::clicked, this, [this] { runWithoutWaiting(replaceSavedProgress()); });
    layout->addWidget(replace);
    return card;
}

// Only the "Replace" answer goes on: Cancel gives false, and a dialog closed any other way gives a
// value that is not a Bool, so both stop here.
QCoro::Task<> AccountScreen::replaceSavedProgress()
{
    QPointer<AccountScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    auto *confirm = new DialogContent(tr("Replace saved progress?"),
                                      tr("This account's saved progress will be replaced with %1's progress on this "
                                         "computer. This cannot be undone.")
                                          .arg(displayStudentName(currentStudentName())));
    confirm->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, false);
    confirm->addAction(tr("Replace"), DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(confirm);
    // The page may have been destroyed while the dialog was open.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    // The hold is released before the rebuild, so the rebuild reads the new hold state and can
    // drop the paused-backup card, and the upload runs after that.
    ProgressSyncService::releaseHold();
    rebuild();
    co_await ProgressSyncService::uploadNow();
}

QWidget *AccountScreen::switchRoleCard()
{
    // The whole tile is one button; its pieces let the clicks through.
    auto *card = new QPushButton(m_content);
    card->setObjectName(QStringLiteral("switchRoleCard"));
    card->setAccessibleName(tr("Switch role"));
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(68);
    // As tall as its texts need: the subtitle wraps in a narrow window at large text.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // With height-for-width the layout gives the tile the height its wrapped subtitle needs at the
    // width it gets.
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    // Card colour, border, radius and the primary-coloured hover border are read from the current
    // look each time it is worked out.
    styleFromLook(card, [] {
        return QStringLiteral("QPushButton#switchRoleCard { background: %1; border: 1px solid %2; border-radius: %3px; }"
                              "QPushButton#switchRoleCard:hover { border-color: %4; }")
            .arg(viewTheme().cardColour().name(), viewTheme().borderColour().name())
            .arg(AppTheme::kCardRadius)
            .arg(viewScheme().primary.name());
    });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    row->addWidget(iconLabel(QStringLiteral("swap"), 24, [] { return viewScheme().primary; }, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = plainLabel(tr("Switch role"), card, TextStyle::TitleSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(title);
    QLabel *subtitle = plainLabel(tr("Change between student and teacher."), card, TextStyle::BodySmall);
    inkFromLook(subtitle, &ColorScheme::onSurfaceVariant);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 24, [] { return viewScheme().onSurfaceVariant; }, card));
    // Runs after all the pieces exist; a child added after this line would catch clicks itself.
    for (QWidget *child : card->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(card, &QPushButton::clicked, this, &AccountScreen::switchRole);
    return card;
}

// Returns once the login screen has been popped, whether or not the user signed in.
QCoro::Task<> AccountScreen::signIn()
{
    QPointer<AccountScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new LoginScreen(tr("Sign in to back up your progress.")));
    if (!self) co_return;
    // Loading is set before the rebuild, so a newly built classes section shows the spinner rather
    // than the empty-list text until refreshClasses fills it.
    m_classesLoading = true;
    rebuild();
    // Called again because rebuild returns without building when who is here has not changed.
    showClasses();
    runWithoutWaiting(refreshClasses());
}

// The section is kept in m_classesSection so that showClasses can refill it later without
// rebuilding the whole page.
QWidget *AccountScreen::classesSection()
{
    auto *section = new QWidget(m_content);
    section->setObjectName(QStringLiteral("classesSection"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_classesSection = section;
    showClasses();
    return section;
}

// Three states: a centred spinner while loading, the "no classes" text for an empty list, or one
// tile for each joined class.
void AccountScreen::showClasses()
{
    if (!m_classesSection) return;
    QLayout *layout = m_classesSection->layout();
    examkit::clearLayout(layout);
    if (m_classesLoading) {
        layout->addWidget(new ProgressSpinner(m_classesSection));
        // The layout is reused across states, so the alignment is set in every branch: centred for
        // the spinner, reset otherwise.
        layout->setAlignment(Qt::AlignHCenter);
    } else if (m_classes.isEmpty()) {
        layout->setAlignment(Qt::Alignment());
        QLabel *none = plainLabel(tr("You haven't joined any classes yet. Tap “Join a class” below to enter your teacher's code."), m_classesSection, TextStyle::BodyMedium);
        none->setObjectName(QStringLiteral("noClasses"));
        inkFromLook(none, &ColorScheme::onSurfaceVariant);
        layout->addWidget(none);
    } else {
        layout->setAlignment(Qt::Alignment());
        for (const JoinedClass &joined : std::as_const(m_classes)) layout->addWidget(joinedClassTile(joined, m_classesSection));
    }
}

// A guest only leaves the loading state; nothing is fetched and the section is not redrawn.
QCoro::Task<> AccountScreen::refreshClasses()
{
    if (!AuthService::currentUser()) {
        m_classesLoading = false;
        co_return;
    }
    QPointer<AccountScreen> self(this);
    QList<JoinedClass> classes = co_await ClassApi::myClasses();
    // The result is dropped if the page was destroyed while the request ran.
    if (!self) co_return;
    m_classes = std::move(classes);
    m_classesLoading = false;
    showClasses();
}

// The list is refreshed after the join screen pops, whether or not a class was joined.
QCoro::Task<> AccountScreen::joinClass()
{
    QPointer<AccountScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new JoinClassScreen);
    if (self) runWithoutWaiting(refreshClasses());
}

void AccountScreen::switchRole()
{
    // The account and the student's name stay; only the role is forgotten.
    if (!AppRole::clear()) {
        // The next start would still route by the old role.
        if (SnackBarHost *snacks = SnackBarHost::of(this))
            snacks->show(tr("Could not change the role on this device. Please try again."));
        return;
    }
    // The role choice screen is pushed through pushAndRemoveUntil, and only when the page is under
    // a Navigator.
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->pushAndRemoveUntil(new RoleChoiceScreen, nullptr));
}

// Gives the text typed, or nullopt when there is no Navigator, when the page is gone, or when the
// dialog closes without a string (Cancel's value is an invalid QVariant). An empty string can come
// back; deleteAccount treats it as a stop.
QCoro::Task<std::optional<QString>> AccountScreen::askPassword()
{
    QPointer<AccountScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return std::nullopt;
    auto *dialog = new DialogContent(tr("Confirm your password"), QString());
    auto *field = new TextField(tr("Password"), dialog);
    field->setObjectName(QStringLiteral("passwordField"));
    field->setEchoMode(QLineEdit::Password);
    dialog->body()->addWidget(field);
    dialog->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, QVariant());
    QPushButton *confirm = dialog->addAction(tr("Delete account"), DialogContent::ButtonKind::Filled, QVariant());
    confirm->setStyleSheet(redButtonSheet());
    // Both close with the text as typed at that moment: a password is never trimmed.
    QObject::disconnect(confirm, &QPushButton::clicked, dialog, nullptr);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field] { closeRouteOf(dialog, field->text()); });
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog, field] { closeRouteOf(dialog, field->text()); });
    auto shown = navigator->showDialog(dialog);
    // Focus is set after showDialog has started, and before the first await.
    field->setFocus();
    const QVariant answer = co_await std::move(shown);
    if (!self || answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<> AccountScreen::deleteAccount()
{
    QPointer<AccountScreen> self(this);
    // Held as a QPointer because the navigator is used again after each await.
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator) co_return;
    auto *confirm = new DialogContent(tr("Delete your account?"),
                                      tr("This permanently deletes your account and your saved progress on all devices. "
                                         "It cannot be undone."));
    confirm->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, false);
    confirm->addAction(tr("Continue"), DialogContent::ButtonKind::Filled, true)->setStyleSheet(redButtonSheet());
    const QVariant go = co_await navigator->showDialog(confirm);
    // Continues only on an explicit true; Cancel gives false and any other close gives a value
    // that is not a Bool.
    if (!self || !navigator || go.typeId() != QMetaType::Bool || !go.toBool()) co_return;

    const std::optional<QString> password = co_await askPassword();
    if (!self || !navigator || !password || password->isEmpty()) co_return;

    QPointer<QWidget> busy(busyContent());
    DialogOptions busyOptions;
    busyOptions.barrierDismissible = false;
    // The busy dialog cannot be dismissed by tapping outside, and it is not awaited: the steps
    // below run while it shows.
    runWithoutWaiting(navigator->showDialog(busy, busyOptions));

    // Fixed order: prove the password, delete the backend's data while the account and its token still
    // exist, then the hosted account, and the local name last.
    std::optional<QString> failure;
    const AuthResult proven = co_await AuthService::reauthenticate(*password);
    // Each step runs only when the one before it succeeded, and the first failure gives the
    // message. For example, a proven password with the backend unreachable yields "Could not reach
    // the server", and the hosted account is never deleted.
    if (!proven.ok()) {
        failure = AuthService::messageFor(*proven.error);
    } else {
        const bool backendDeleted = co_await AccountApi::deleteAccount();
        if (!backendDeleted) {
            failure = tr("Could not reach the server. Please try again.");
        } else {
            const AuthResult deleted = co_await AuthService::deleteUser();
            if (!deleted.ok()) {
                failure = AuthService::messageFor(*deleted.error);
            } else if (const store::WriteResult removed = clearCurrentStudentName();
                       !removed.ok) {
                failure = AuthService::messageFor(AuthError::other());
            }
        }
    }
    if (!self) co_return;
    // The busy dialog may already be gone; closing it first keeps it from covering the welcome
    // screen or the snack bar.
    if (busy) closeRouteOf(busy);
    if (!failure) {
        // On full success the app goes back to its welcome screen; on failure the page stays and
        // says why.
        RootReset::toWelcome();
        co_return;
    }
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(*failure);
}
