/*
 * Builds the sign-in and create-account page as an AuthSplitCard, with a floating-badge
 * illustration on the brand side, the form on the other, and a password-reset bottom sheet. The
 * page's two flags decide what is on screen and what may run: m_register picks the mode, and
 * m_busy blocks toggling, the reset sheet and a second submit while a request runs. A submit
 * validates, awaits the auth service, stores the student's name (or asks before restoring into the
 * local student), holds or releases progress uploads, registers the login, may download progress,
 * starts the pending-submission sync, and then closes the route with true. Each coroutine keeps a
 * QPointer to its widget and checks it after every await, because the page or sheet can be
 * destroyed while it waits.
 */
#include "screens/login_screen.h"
#include "theme/palette.h"
#include "theme/current_look.h"

#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "services/auth_service.h"
#include "services/device_api.h"
#include "services/progress_sync_service.h"
#include "services/sync_queue_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/buttons.h"
#include "ui/haptics.h"
#include "ui/progress_spinner.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"
#include "widgets/auth_split_card.h"
#include "widgets/brand_badge.h"
#include "widgets/floating_badge.h"
#include "ui/labels.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {


// Only checks that an '@' and a '.' both appear somewhere, in any order: "a.b@c" passes and "a@b"
// fails. Callers trim the text before passing it.
bool looksLikeEmail(const QString &trimmedEmail)
{
    return trimmedEmail.contains(u'@') && trimmedEmail.contains(u'.');
}

// A small ring turning inside a busy button, in place of its label and in its colour.
ProgressSpinner *busyRing(QPushButton *button)
{
    // The ring is a child of the button and sits in a zero-margin layout that centres it over the
    // label. It ignores the mouse, so clicks go to the button. It starts hidden, and showBusy
    // shows or hides it.
    auto *ring = new ProgressSpinner(button);
    ring->setObjectName(QStringLiteral("busyRing"));
    ring->setLookOfLabel(20, 2.2);
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    ring->hide();
    return ring;
}

// The button shows the ring, not its label, while busy.
void showBusy(QPushButton *button, QWidget *ring, const QString &label, bool busy)
{
    // Disabling the button is what stops a second click from starting another request. The label
    // is rebuilt from the argument, so callers must pass the label that fits the current mode.
    button->setEnabled(!busy);
    button->setText(busy ? QString() : label);
    ring->setVisible(busy);
}

// Where the illustration's badges sit: soft circles behind them, each badge at its alignment.
class IllustrationStage : public QWidget {
public:
    // compact only picks the smaller pair of background circles in paintEvent.
    IllustrationStage(bool compact, QWidget *parent)
        : QWidget(parent)
        , m_compact(compact)
    {
    }

    // The icon name is the base name of an SVG resource, and it also names the badge's object. The
    // badge is not put in a layout: x and y are only stored, and resizeEvent places it.
    void addBadge(const QString &icon, double size, const QColor &colour, bool shadow, int swingMs, double phase,
                  double amplitude, double x, double y)
    {
        auto *badge = new BrandBadge(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)), size, colour, shadow);
        auto *floating = new FloatingBadge(swingMs, phase, amplitude, badge, this);
        floating->setObjectName(QStringLiteral("badge_") + icon);
        m_placed.append({floating, x, y});
    }

protected:
    // -1 is one edge, 0 the middle, 1 the other edge.
    void resizeEvent(QResizeEvent *) override
    {
        for (const Placed &p : std::as_const(m_placed)) {
            const QSize s = p.widget->sizeHint();
            // Worked example: a stage 400 wide and a badge 56 wide leave 344 free. x = -0.6 gives
            // 172 × 0.4 = 68.8, which truncates to 68. x = 0 gives 172, the centre. x = 1 gives
            // 344, against the far edge.
            p.widget->setGeometry(int((width() - s.width()) / 2.0 * (1 + p.x)), int((height() - s.height()) / 2.0 * (1 + p.y)),
                                  s.width(), s.height());
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A white fill at 26/255 alpha, so the circles only lightly tint the brand panel behind
        // them.
        painter.setBrush(withAlpha(palette::colour(palette::kWhite), 26 / 255.0));
        const QPointF centre = QRectF(rect()).center();
        // Two concentric circles centred on the stage: 220 and 150 px across, or 130 and 90 when
        // compact.
        const double diameters[2] = {m_compact ? 130.0 : 220.0, m_compact ? 90.0 : 150.0};
        for (const double d : diameters) painter.drawEllipse(centre, d / 2, d / 2);
    }

private:
    // One badge and the alignment given to addBadge, each from -1 to 1 per axis.
    struct Placed {
        QWidget *widget;
        double x, y;
    };
    bool m_compact;
    QList<Placed> m_placed;
};

// The sign-in page's brand side: a big floating school badge and four small ones.
class IllustrationPanel : public AuthBrandPanel {
public:
    // waveInset goes straight to AuthBrandPanel. The stage takes the content layout's stretch, so
    // it fills whatever space the panel leaves.
    IllustrationPanel(bool compact, double waveInset)
        : AuthBrandPanel(compact, waveInset)
    {
        auto *stage = new IllustrationStage(compact, this);
        contentLayout()->addWidget(stage, 1);
        const double big = compact ? 64 : 96;
        const double small = compact ? 44 : 56;
        // The large badge sits dead centre at (0, 0), has no shadow, swings with a 3600 ms period
        // and a smaller amplitude than the corner badges.
        stage->addBadge(QStringLiteral("school"), big, palette::colour(authkit::kBrandBlue), false, 3600, 0.0, 5, 0, 0);
        struct Small {
            const char *icon;
            double x, y;
            int swingMs;
            double phase;
        };
        // Each corner badge has its own period and phase, so the four never rise and fall
        // together. The ±0.6 alignments keep them in from the stage edges.
        static const Small smalls[] = {{"open_book", -0.6, -0.62, 2600, 0.1},
                                       {"laptop", 0.62, -0.58, 3100, 0.45},
                                       {"award", -0.58, 0.62, 2900, 0.7},
                                       {"insights", 0.6, 0.6, 3400, 0.25}};
        for (const Small &s : smalls)
            stage->addBadge(QString::fromLatin1(s.icon), small, palette::colour(authkit::kAmber), true, s.swingMs, s.phase, 6,
                            s.x, s.y);
    }
};

// Has the plain-function shape that AuthSplitCard::Options::brandBuilder takes.
AuthBrandPanel *makeIllustration(bool compact, double waveInset)
{
    return new IllustrationPanel(compact, waveInset);
}

// The reset sheet: a form that sends the reset mail, then a note that it is on its way.
class ResetPasswordSheet : public QWidget {
public:
    // The form is added first and the sent note second, so they are pages 0 and 1. isSent and
    // showSent depend on that order.
    explicit ResetPasswordSheet(const QString &startEmail)
    {
        setObjectName(QStringLiteral("resetPasswordSheet"));
        // Strong focus lets forgotPassword focus the sheet itself when the email is already filled
        // in, rather than the field.
        setFocusPolicy(Qt::StrongFocus);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 8, 24, 24);
        m_pages = new QStackedWidget(this);
        outer->addWidget(m_pages);
        m_pages->addWidget(buildForm(startEmail));
        m_pages->addWidget(buildSent());
    }

    TextField *emailField() const { return m_email; }
    bool isSent() const { return m_pages->currentIndex() == 1; }

private:
    QWidget *buildForm(const QString &startEmail)
    {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("resetForm"));
        auto *layout = authkit::column(form, 12);
        auto *title = plainLabel(QStringLiteral("Reset your password"), form);
        styleFromLook(title, [] { return QStringLiteral("font-size: %1px; font-weight: 800;").arg(Typography::scaledPx(18)); });
        layout->addWidget(title);
        layout->addWidget(plainLabel(QStringLiteral("We'll email you a link to choose a new password."), form));
        m_email = new TextField(QStringLiteral("Email"), form);
        m_email->setObjectName(QStringLiteral("resetEmail"));
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        m_email->setText(startEmail);
        // Return in the field and a click on the button both go through send(), and send() itself
        // ignores repeats.
        connect(m_email, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(send()); });
        layout->addWidget(m_email);
        m_error = plainLabel(QString(), form);
        m_error->setObjectName(QStringLiteral("resetError"));
        styleFromLook(m_error, [] { return QStringLiteral("color: %1; font-size: %2px;").arg(viewScheme().error.name()).arg(Typography::scaledPx(12.5)); });
        m_error->hide();
        layout->addWidget(m_error);
        m_send = new FilledButton(QStringLiteral("Send reset link"), form);
        m_send->setObjectName(QStringLiteral("sendResetButton"));
        // Puts the busy ring inside the send button.
        m_ring = busyRing(m_send);
        // White text reads on the light look's primary in either look.
        authkit::setFill(m_send, primaryOnLight().rgba());
        connect(m_send, &QPushButton::clicked, this, [this] { runWithoutWaiting(send()); });
        layout->addWidget(m_send);
        return form;
    }

    QWidget *buildSent()
    {
        auto *sent = new QWidget;
        sent->setObjectName(QStringLiteral("resetSent"));
        auto *layout = authkit::column(sent, 12);
        auto *icon = new QLabel(sent);
        icon->setAlignment(Qt::AlignHCenter);
        // The icon takes the look's primary colour once, when the sheet is built.
        icon->setPixmap(authkit::icon(QStringLiteral("mark_email_read"), viewScheme().primary, 48).pixmap(48, 48));
        layout->addWidget(icon);
        auto *title = plainLabel(QStringLiteral("Check your email"), sent);
        title->setAlignment(Qt::AlignHCenter);
        styleFromLook(title, [] { return QStringLiteral("font-size: %1px; font-weight: 800;").arg(Typography::scaledPx(18)); });
        layout->addWidget(title);
        m_sentText = plainLabel(QString(), sent);
        m_sentText->setObjectName(QStringLiteral("resetSentText"));
        m_sentText->setAlignment(Qt::AlignHCenter);
        layout->addWidget(m_sentText);
        auto *note = new QFrame(sent);
        note->setObjectName(QStringLiteral("spamNote"));
        // The spam note uses fixed palette colours, not the current look, so it looks the same in
        // either look.
        note->setStyleSheet(QStringLiteral("QFrame#spamNote { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                           "QLabel { color: %3; }")
                                .arg(palette::css(palette::kPaleAmber), palette::css(palette::kPaleGold), palette::css(palette::kCocoa)));
        auto *noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(12, 10, 12, 10);
        auto *info = new QLabel(note);
        info->setPixmap(authkit::icon(QStringLiteral("info"), palette::colour(palette::kBrown), 20).pixmap(20, 20));
        noteRow->addWidget(info, 0, Qt::AlignTop);
        auto *noteText = plainLabel(QStringLiteral("Don't see it? Check your Spam or Junk folder — the sender is ")
                                                 + LoginScreen::resetSenderAddress() + QStringLiteral("."),
                                             note);
        noteText->setObjectName(QStringLiteral("spamNoteText"));
        noteRow->addWidget(noteText, 1);
        layout->addWidget(note);
        auto *done = new FilledButton(QStringLiteral("Done"), sent);
        // Done closes the route the sheet was shown in.
        connect(done, &QPushButton::clicked, this, [this] { closeRouteOf(this); });
        layout->addWidget(done);
        return sent;
    }

    void setError(const QString &error)
    {
        m_error->setText(error);
        // An empty message hides the label, so clearing the error also removes its space.
        m_error->setVisible(!error.isEmpty());
    }

    void setSending(bool sending)
    {
        // m_sending is recorded so send() can refuse a second request while one is in flight.
        m_sending = sending;
        showBusy(m_send, m_ring, QStringLiteral("Send reset link"), sending);
    }

    void showSent(const QString &email)
    {
        // The email shown is the trimmed text that was sent, not the raw field text.
        m_sentText->setText(QStringLiteral("If an account exists for ") + email
                            + QStringLiteral(", a password reset link is on its way."));
        m_pages->setCurrentIndex(1);
    }

    QCoro::Task<> send()
    {
        // Does nothing while a request runs or once the sent page is showing, so the mail goes out
        // at most once per sheet.
        if (m_sending || isSent()) co_return;
        const QString email = ecma::trimmed(m_email->text());
        if (!looksLikeEmail(email)) {
            setError(QStringLiteral("Enter a valid email"));
            co_return;
        }
        setSending(true);
        setError({});
        // The sheet can be closed and destroyed while the request is pending. After the await,
        // only the QPointer shows whether touching members is still allowed.
        QPointer<ResetPasswordSheet> self(this);
        const AuthResult result = co_await AuthService::sendPasswordReset(email);
        if (!self) co_return;
        if (result.ok()) {
            showSent(email);
        } else if (result.error->kind == AuthError::Kind::Other) {
            // Nothing reached the service, so nothing is on its way.
            setError(AuthService::messageFor(*result.error));
        } else if (result.error->code == u"invalid-email") {
            // The service rejected the address itself, so the form stays up with the same message
            // the local check gives.
            setError(QStringLiteral("Enter a valid email"));
        } else if (result.error->code == u"network-request-failed") {
            // Also a time-out: the request may never have arrived.
            setError(QStringLiteral("No internet connection. Check your network and try again."));
        } else {
            // The same answer whether or not the address has an account.
            showSent(email);
        }
        // Reached on every path that did not return early, including after switching to the sent
        // page, so the hidden send button is not left disabled.
        setSending(false);
    }

    QStackedWidget *m_pages = nullptr;
    TextField *m_email = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_send = nullptr;
    QWidget *m_ring = nullptr;
    QLabel *m_sentText = nullptr;
    bool m_sending = false;
};

} // namespace

// applyMode dereferences the form's labels and fields, so it relies on fillPage having run
// formBuilder before it returns.
LoginScreen::LoginScreen(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    AuthSplitCard::Options options;
    options.brandBuilder = makeIllustration;
    options.formBuilder = [this, message] { return buildForm(message); };
    // Back removes this page's route only when the navigator has something under it. Otherwise the
    // press does nothing.
    options.onBack = [this] {
        Navigator *navigator = Navigator::of(this);
        if (navigator && navigator->canPop()) navigator->removeRouteOf(this);
    };
    options.wideMinHeight = kWideMinHeight;
    options.narrowBrandMinHeight = kNarrowBrandMinHeight;
    m_card = AuthSplitCard::fillPage(this, std::move(options));
    applyMode();
}

// The environment setting wins when it is non-empty. Otherwise the sender is "noreply@" followed
// by the hosted auth domain from the settings.
QString LoginScreen::resetSenderAddress()
{
    const QString configured = qEnvironmentVariable(kResetSenderSetting);
    if (!configured.isEmpty()) return configured;
    return QStringLiteral("noreply@") + HostedAuthOptions::fromSettings().authDomain;
}

QWidget *LoginScreen::buildForm(const QString &message)
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto *column = authkit::column(form, 12);

    // The title starts empty, and applyMode fills it in for the current mode.
    m_title = plainLabel(QString(), form);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    Typography::setStyle(m_title, TextStyle::TitleLarge);
    inkFromLook(m_title, &ColorScheme::primary, QStringLiteral("font-weight: 800;"));
    column->addWidget(m_title);
    // The caller's message is shown as given, in the placeholder text colour role, under the
    // title.
    auto *caller = plainLabel(message, form);
    caller->setObjectName(QStringLiteral("loginMessage"));
    styleFromLook(caller, [] { return QStringLiteral("font-size: %1px;").arg(Typography::scaledPx(13.5)); });
    caller->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(caller);
    column->addSpacing(4);

    // All four fields are built in both modes. applyMode only hides the name and confirm fields
    // when signing in.
    m_name = new AuthFormField(QStringLiteral("Your name"), form);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingIcon(QStringLiteral("person"));
    column->addWidget(m_name);
    m_email = new AuthFormField(QStringLiteral("Email"), form);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_email);
    m_password = new AuthFormField(QStringLiteral("Password"), form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    addRevealToggle(m_password);
    column->addWidget(m_password);
    m_confirm = new AuthFormField(QStringLiteral("Confirm password"), form);
    m_confirm->setObjectName(QStringLiteral("confirmField"));
    addRevealToggle(m_confirm);
    column->addWidget(m_confirm);
    // Return in any field submits, and submit() validates first, so an incomplete form only shows
    // field errors.
    for (AuthFormField *field : {m_name, m_email, m_password, m_confirm})
        connect(field->edit(), &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(submit()); });

    m_forgot = new TextButton(QStringLiteral("Forgot password?"), form);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    Typography::setStyle(m_forgot, TextStyle::LabelMedium);
    connect(m_forgot, &QPushButton::clicked, this, [this] { runWithoutWaiting(forgotPassword()); });
    column->addWidget(m_forgot, 0, Qt::AlignRight);

    m_errorBox = plainLabel(QString(), form);
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    styleFromLook(m_errorBox, [] {
        return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px 12px; font-size: %3px; font-weight: 600; }")
            .arg(viewScheme().errorContainer.name(), viewScheme().onErrorContainer.name())
            .arg(Typography::scaledPx(13));
    });
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    // The submit label starts empty. applyMode sets it, and setBusy swaps it for the ring.
    m_submit = new FilledButton(QString(), form);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submitRing = busyRing(m_submit);
    authkit::setFill(m_submit, primaryOnLight().rgba());
    connect(m_submit, &QPushButton::clicked, this, [this] { runWithoutWaiting(submit()); });
    column->addWidget(m_submit);
    m_toggle = new TextButton(QString(), form);
    m_toggle->setObjectName(QStringLiteral("toggleModeButton"));
    connect(m_toggle, &QPushButton::clicked, this, [this] { toggleRegister(); });
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    return form;
}

void LoginScreen::addRevealToggle(AuthFormField *field)
{
    QLineEdit *edit = field->edit();
    auto *action = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(QStringLiteral("revealToggle"));
    // The field's echo mode is the one record of whether the password shows; the eye takes the look's hint
    // colour as it is now.
    auto show = [edit, action](bool hidden) {
        edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        action->setIcon(authkit::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), viewScheme().onSurfaceVariant));
        action->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    };
    // Each click flips the field: a hidden password becomes plain text, and plain text is hidden
    // again. The icon and tooltip follow.
    connect(action, &QAction::triggered, this, [edit, show] { show(edit->echoMode() != QLineEdit::Password); });
    // Every password field starts hidden.
    show(true);
    // On a look change, the current echo state is re-applied so the eye icon is redrawn in the new
    // hint colour without showing or hiding the text.
    followLook(action, [edit, show] { show(edit->echoMode() == QLineEdit::Password); });
}

void LoginScreen::applyMode()
{
    m_title->setText(m_register ? QStringLiteral("Create your account") : QStringLiteral("Sign in to your account"));
    m_name->setVisible(m_register);
    m_confirm->setVisible(m_register);
    m_forgot->setVisible(!m_register);
    m_toggle->setText(m_register ? QStringLiteral("Already have an account? Sign in")
                                 : QStringLiteral("New here? Create an account"));
    // While busy, the button shows the ring, so its label is left alone. setBusy(false) restores
    // the label for whichever mode is current.
    if (!m_busy) m_submit->setText(m_register ? QStringLiteral("Create account") : QStringLiteral("Sign in"));
}

bool LoginScreen::validate()
{
    // Sets or clears the field's error and reports whether it passed. Because the results are
    // combined with &= and not &&, every field is checked, and all errors appear at once. For
    // example, an empty email and a 3-character password in register mode are both flagged in one
    // pass.
    auto check = [](AuthFormField *field, const QString &error) {
        field->setError(error);
        return error.isEmpty();
    };
    bool ok = true;
    if (m_register)
        ok &= check(m_name, ecma::trimmed(m_name->text()).isEmpty() ? QStringLiteral("Enter your name") : QString());
    const QString email = ecma::trimmed(m_email->text());
    ok &= check(m_email, email.isEmpty()              ? QStringLiteral("Enter your email")
                         : !looksLikeEmail(email)     ? QStringLiteral("Enter a valid email")
                                                      : QString());
    const QString password = m_password->text();
    // The minimum length only applies when creating an account. Signing in accepts any non-empty
    // password, and the service decides.
    ok &= check(m_password, password.isEmpty()                                        ? QStringLiteral("Enter your password")
                            : m_register && password.size() < kMinPasswordLength      ? QStringLiteral("At least 6 characters")
                                                                                      : QString());
    if (m_register) {
        const QString confirm = m_confirm->text();
        // The confirmation is compared with the untrimmed password, character for character.
        ok &= check(m_confirm, confirm.isEmpty()       ? QStringLiteral("Re-enter your password")
                               : confirm != password   ? QStringLiteral("Passwords do not match")
                                                       : QString());
    }
    return ok;
}

void LoginScreen::toggleRegister()
{
    // Switching modes is blocked while a request runs, so the snapshot that submit() took stays
    // consistent with what the screen shows.
    if (m_busy) return;
    Haptics::selectionClick();
    m_register = !m_register;
    setError({});
    // Only the confirmation is cleared. Name, email and password carry over between modes, and
    // every field error is cleared.
    m_confirm->edit()->clear();
    for (AuthFormField *field : {m_name, m_email, m_password, m_confirm}) field->setError({});
    applyMode();
}

QCoro::Task<> LoginScreen::submit()
{
    if (m_busy || !validate()) co_return;
    // Any focused widget inside this page gives up focus before the request starts.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    setBusy(true);
    setError({});
    // The mode and field texts are copied before the first await, so later edits in the fields
    // cannot change what the rest of this sign-in uses.
    const bool registering = m_register;
    const QString email = m_email->text();
    const QString password = m_password->text();
    const QString typedName = m_name->text();
    QPointer<LoginScreen> self(this);

    AuthResult result;
    if (registering) {
        result = co_await AuthService::registerUser(email, password, typedName);
    } else {
        result = co_await AuthService::signIn(email, password);
    }
    // On failure, the message and the re-enabled button are only shown if the page still exists.
    // Either way the task ends.
    if (!result.ok()) {
        if (self) {
            setError(AuthService::messageFor(*result.error));
            setBusy(false);
        }
        co_return;
    }

    const auto user = AuthService::currentUser();
    // A new account takes the name that was typed. A sign-in takes the account's display name, or
    // nothing when there is no current user.
    const QString name = ecma::trimmed(registering ? typedName : (user ? user->displayName : QString()));
    const QString local = currentStudentName();
    bool restore = true;
    if (!name.isEmpty()) {
        // The account's name becomes this computer's current student before any progress is
        // restored.
        const store::WriteResult written = setCurrentStudentName(name);
        if (!written.ok) {
            // Still signed in; the page says so and keeps its fields.
            if (self) {
                setError(AuthService::messageFor(AuthError::other()));
                setBusy(false);
            }
            co_return;
        }
    } else if (!local.isEmpty()) {
        // The account names nobody, so its backup would land on whoever is current here: ask first.
        restore = false;
        if (self) {
            // If the page is gone before the question can be asked, restore stays false and the
            // local progress is kept.
            const bool agreed = co_await self->askToRestoreInto(local);
            restore = agreed;
        }
    }

    // Keeping this computer's progress must not let the next upload replace the account's saved progress.
    if (restore) ProgressSyncService::releaseHold();
    else if (user) ProgressSyncService::holdUploadsFor(user->uid);
    // From here on, the steps run even if the page has been destroyed. Only closing the route
    // depends on it still existing.
    co_await DeviceApi::registerLogin();
    if (restore) {
        // The account's saved progress is only downloaded and applied when restoring. A kept local
        // student gets nothing overwritten.
        co_await ProgressSyncService::downloadAndApply();
    }
    // Pending submissions are re-sent in the background. The page closes without waiting for them.
    runWithoutWaiting(SubmissionSyncService::syncPending());
    if (!self) co_return;
    setBusy(false);
    // Closing with true tells whoever opened the page that the sign-in finished. Back closes it
    // without that result.
    closeRouteOf(this, true);
}

// With no navigator there is nothing to ask with, so the answer is false and local progress is
// kept.
QCoro::Task<bool> LoginScreen::askToRestoreInto(QString student)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return false;
    const QString shown = displayStudentName(student);
    auto *question = new DialogContent(
        QStringLiteral("Restore this account's progress?"),
        QStringLiteral("This account has no name, so its saved progress would replace %1's progress on this computer.")
            .arg(shown));
    question->setObjectName(QStringLiteral("restoreQuestion"));
    question->addAction(QStringLiteral("Keep %1's progress").arg(shown), DialogContent::ButtonKind::Text, false);
    question->addAction(QStringLiteral("Restore"), DialogContent::ButtonKind::Filled, true);
    DialogOptions options;
    // The dialog cannot be dismissed by tapping outside it, so it normally ends with one of its
    // two buttons: Keep gives false and Restore gives true. Any other result converts to false.
    options.barrierDismissible = false;
    const QVariant answer = co_await navigator->showDialog(question, options);
    co_return answer.toBool();
}

QCoro::Task<> LoginScreen::forgotPassword()
{
    // The sheet cannot be opened during a sign-in.
    if (m_busy) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    // The sheet starts with the raw text of the email field. send() trims it later.
    const QString start = m_email->text();
    auto *sheet = new ResetPasswordSheet(start);
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    auto closed = navigator->showBottomSheet(sheet, options);
    // Straight to typing only when there is nothing to check first.
    if (start.isEmpty()) sheet->emailField()->setFocus(Qt::OtherFocusReason);
    else sheet->setFocus(Qt::OtherFocusReason);
    // Awaiting the close keeps this task alive for as long as the sheet is shown.
    co_await std::move(closed);
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    // The label restored when the busy state ends is chosen from the mode at that moment.
    showBusy(m_submit, m_submitRing, m_register ? QStringLiteral("Create account") : QStringLiteral("Sign in"), busy);
    m_toggle->setEnabled(!busy);
    // Mode switching and password reset are disabled together with the submit button.
    m_forgot->setEnabled(!busy);
}

QString LoginScreen::error() const
{
    return m_errorBox->text();
}

void LoginScreen::setError(const QString &error)
{
    m_errorBox->setText(error);
    // An empty message hides the error box entirely.
    m_errorBox->setVisible(!error.isEmpty());
}
