/*
 * The student's welcome page, built as an AuthSplitCard with a brand panel from makeBrandMark and
 * a form from buildForm. The form stacks three columns, and setMode shows exactly one of them. The
 * constructor picks Returning when there is a stored name or a signed-in user, filling the name
 * field first because setMode reads the greeting from it; otherwise it picks Choosing. Every way
 * into the app goes through enterApp, which stores the trimmed name, or kFallbackName, and hands a
 * new HomeShellScreen to the navigator.
 */
#include "screens/splash_screen.h"
#include "theme/palette.h"

#include "screens/home_shell_screen.h"

#include "helpers/student_identity.h"
#include "screens/login_screen.h"
#include "services/auth_service.h"
#include "store/store.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/buttons.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"
#include "widgets/auth_split_card.h"
#include "widgets/circular_logo.h"
#include "ui/labels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr QRgb kStartGreen = palette::kBrightGreen;

QLabel *amberTagline(QWidget *parent)
{
    // A fixed brand line, shared by the compact and wide panels, coloured with authkit's amber.
    auto *tagline = plainLabel(QStringLiteral("Learn. Apply. Build."), parent);
    Typography::setStyle(tagline, TextStyle::TitleSmall);
    tagline->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(palette::css(authkit::kAmber)));
    return tagline;
}

// The brand's name in large type: one word that cannot wrap, so where the panel is too narrow for it (a
// small window at large text) its type shrinks until it fits.
class Wordmark : public QLabel {
public:
    Wordmark(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        // fit() runs through followLook as well as on each resize, so both a new look and a new
        // width recompute the type size.
        followLook(this, [this] { fit(); });
    }
    // A zero minimum width lets the layout squeeze the label below the word's natural width; fit()
    // then shrinks the type instead of the panel growing wider.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        QFont font = Typography::font(TextStyle::HeadlineLarge);
        font.setWeight(QFont::ExtraBold);
        const int full = QFontMetrics(font).horizontalAdvance(text());
        const int room = contentsRect().width();
        int px = font.pixelSize();
        // Scales in integer maths by the share of room available: at 40 px with a full width of
        // 300 and a room of 240, px is 40*240/300 = 32. A room of 0, before layout, keeps the full
        // size, and the result never drops below 1.
        if (room > 0 && full > room) px = std::max(1, px * room / full);
        const QString sheet = QStringLiteral("color: %1; font-weight: 800; font-size: %2px;").arg(palette::css(palette::kWhite)).arg(px);
        // Resizes call fit() often, and each setStyleSheet re-applies the style, so the sheet is
        // set only when its text differs.
        if (styleSheet() != sheet) setStyleSheet(sheet);
    }
};

// The brand mark: the full logo block when wide, a row and the tagline when compact.
AuthBrandPanel *makeBrandMark(bool compact, double waveInset)
{
    auto *panel = new AuthBrandPanel(compact, waveInset);
    QVBoxLayout *content = panel->contentLayout();
    // Stretches above and below centre the content vertically in the panel, in both the compact
    // and the wide form.
    content->addStretch(1);
    if (compact) {
        panel->setContentSpacing(QMargins(24, 20, 24, 12));
        content->addWidget(authkit::compactBrandRow(panel));
        content->addSpacing(8);
        content->addWidget(amberTagline(panel));
    } else {
        panel->setContentSpacing(QMargins(28, 32, 28, 32));
        content->addWidget(new CircularLogo(72, panel), 0, Qt::AlignHCenter);
        content->addSpacing(18);
        auto *name = new Wordmark(QStringLiteral("Korvani"), panel);
        name->setAlignment(Qt::AlignHCenter);
        content->addWidget(name);
        auto *learn = plainLabel(QStringLiteral("LEARN"), panel);
        learn->setAlignment(Qt::AlignHCenter);
        Typography::setStyle(learn, TextStyle::LabelMedium);
        // White at 210 of 255 alpha, a little dimmer than the name above it.
        learn->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 6px;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 210 / 255.0))));
        content->addWidget(learn);
        content->addSpacing(16);
        auto *tagline = amberTagline(panel);
        tagline->setAlignment(Qt::AlignHCenter);
        content->addWidget(tagline);
    }
    content->addStretch(1);
    return panel;
}

QWidget *column(QWidget *parent, QVBoxLayout **layout)
{
    // The layout comes back through the out parameter. The parent may be null here; buildForm
    // later reparents each column into the form.
    auto *w = new QWidget(parent);
    *layout = authkit::column(w, 12);
    return w;
}

// The form panel can be narrow (a wide card in a small window, large text): labels wrap there.
void wrapLabels(QWidget *column)
{
    // findChildren searches all descendants, so buttons nested anywhere in the column are found.
    for (KitButton *button : column->findChildren<KitButton *>()) button->setLabelWraps(true);
}
} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    AuthSplitCard::Options options;
    // The card receives builders rather than widgets and calls them itself, along with the two
    // height limits that decide its wide and narrow forms.
    options.brandBuilder = makeBrandMark;
    options.formBuilder = [this] { return buildForm(); };
    options.wideMinHeight = kWideMinHeight;
    options.narrowBrandMinHeight = kNarrowBrandMinHeight;
    // The lines below use m_name and the columns, which only buildForm creates, so the form must
    // already have been built by the time fillPage returns.
    m_card = AuthSplitCard::fillPage(this, std::move(options));

    const QString stored = currentStudentName();
    const auto user = AuthService::currentUser();
    // Neither a stored name nor a signed-in user: the field stays empty and the choice column
    // shows.
    if (stored.isEmpty() && !user) {
        setMode(Mode::Choosing);
        return;
    }
    // The stored name wins over the account's display name. An empty display name gives a plain
    // "Welcome back!" heading.
    m_name->edit()->setText(!stored.isEmpty() ? stored : (user ? user->displayName : QString()));
    setMode(Mode::Returning);
}

QWidget *SplashScreen::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("splashForm"));
    auto *layout = authkit::column(form, 0);
    // Indexed by Mode's integer value, so the enum order Choosing, EnteringName, Returning must
    // match indices 0 to 2, which setMode's loop also assumes.
    m_columns[int(Mode::Choosing)] = buildChoosing();
    m_columns[int(Mode::EnteringName)] = buildEnteringName();
    m_columns[int(Mode::Returning)] = buildReturning();
    for (QWidget *c : m_columns) wrapLabels(c);
    for (QWidget *c : m_columns) {
        // Each column is built without a parent, then moved into the form and hidden until setMode
        // shows one.
        c->setParent(form);
        c->hide();
        layout->addWidget(c);
    }
    return form;
}

QWidget *SplashScreen::buildChoosing()
{
    QVBoxLayout *layout = nullptr;
    QWidget *w = column(nullptr, &layout);
    w->setObjectName(QStringLiteral("choosingColumn"));
    layout->addWidget(authkit::heading(QStringLiteral("Get started"), w));
    layout->addSpacing(8);
    auto *signIn = new FilledButton(QStringLiteral("Sign in / Create account"), w);
    signIn->setIcon(authkit::icon(QStringLiteral("login"), Qt::white));
    authkit::setFill(signIn, authkit::kBrandBlue);
    // Needs this->, because the local button named signIn hides the member function of that name.
    connect(signIn, &QPushButton::clicked, this, [this] { runWithoutWaiting(this->signIn()); });
    layout->addWidget(signIn);
    auto *guest = new OutlinedButton(QStringLiteral("Continue without an account"), w);
    guest->setIconFromLook(QStringLiteral("play_arrow"), 24);
    connect(guest, &QPushButton::clicked, this, [this] {
        Haptics::selectionClick();
        // Only the column changes; any text already in the name field stays.
        setMode(Mode::EnteringName);
    });
    layout->addWidget(guest);
    return w;
}

QWidget *SplashScreen::buildEnteringName()
{
    QVBoxLayout *layout = nullptr;
    QWidget *w = column(nullptr, &layout);
    w->setObjectName(QStringLiteral("enteringNameColumn"));
    layout->addWidget(authkit::heading(QStringLiteral("What's your name?"), w));
    layout->addSpacing(8);
    m_name = new AuthFormField(QStringLiteral("Your name"), w);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingIcon(QStringLiteral("person"));
    // Pressing Return in the field and the Start button both go through continueWithName, so both
    // get the same empty check.
    connect(m_name->edit(), &QLineEdit::returnPressed, this, [this] { continueWithName(); });
    layout->addWidget(m_name);
    auto *start = new FilledButton(QStringLiteral("Start learning"), w);
    start->setIcon(authkit::icon(QStringLiteral("arrow_forward"), Qt::white));
    start->setLayoutDirection(Qt::RightToLeft);   // the arrow after the label
    authkit::setFill(start, kStartGreen);
    connect(start, &QPushButton::clicked, this, [this] { continueWithName(); });
    layout->addWidget(start);
    auto *back = new TextButton(QStringLiteral("Back"), w);
    connect(back, &QPushButton::clicked, this, [this] {
        m_name->setError({});
        setMode(Mode::Choosing);   // the typed text stays
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    return w;
}

QWidget *SplashScreen::buildReturning()
{
    QVBoxLayout *layout = nullptr;
    QWidget *w = column(nullptr, &layout);
    w->setObjectName(QStringLiteral("returningColumn"));
    m_returningHeading = authkit::heading(QString(), w);
    layout->addWidget(m_returningHeading);
    layout->addSpacing(8);
    auto *go = new FilledButton(QStringLiteral("Continue"), w);
    go->setIcon(authkit::icon(QStringLiteral("arrow_forward"), Qt::white));
    go->setLayoutDirection(Qt::RightToLeft);
    authkit::setFill(go, authkit::kBrandBlue);
    // Uses the name taken when the Returning column was shown, not the field, which is hidden in
    // this column.
    connect(go, &QPushButton::clicked, this, [this] { enterApp(m_returningName); });
    layout->addWidget(go);
    auto *saveProgress = new OutlinedButton(QStringLiteral("Sign in to save my progress"), w);
    saveProgress->setIconFromLook(QStringLiteral("cloud_upload"), 24);
    m_saveProgress = saveProgress;
    connect(m_saveProgress, &QPushButton::clicked, this, [this] { runWithoutWaiting(signIn()); });
    layout->addWidget(m_saveProgress);
    auto *switchStudent = new TextButton(QStringLiteral("Not you? Switch student"), w);
    // Needs this->, because the local button named switchStudent hides the member function.
    connect(switchStudent, &QPushButton::clicked, this, [this] { this->switchStudent(); });
    layout->addWidget(switchStudent, 0, Qt::AlignHCenter);
    return w;
}

void SplashScreen::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == Mode::Returning) {
        // Taken when the column is shown, as the field holds it now.
        m_returningName = ecma::trimmed(m_name->text());
        // A field holding only spaces trims to empty and gets the plain greeting without a name.
        m_returningHeading->setText(m_returningName.isEmpty()
                                        ? QStringLiteral("Welcome back!")
                                        : QStringLiteral("Welcome back, ") + displayStudentName(m_returningName));
        // Re-checked each time this column is shown, so a signed-in student does not see the offer
        // to sign in.
        m_saveProgress->setVisible(!AuthService::isSignedIn());
    }
    // Exactly one of the three columns is visible after this; all three must already be built.
    for (int i = 0; i < 3; ++i) m_columns[i]->setVisible(i == int(mode));
    // Gives the field focus, so typing goes straight into the name.
    if (mode == Mode::EnteringName) m_name->edit()->setFocus(Qt::OtherFocusReason);
}

void SplashScreen::continueWithName()
{
    const QString name = ecma::trimmed(m_name->text());
    // A name of only spaces counts as empty: the error shows and the page stays.
    if (name.isEmpty()) {
        m_name->setError(QStringLiteral("Please enter your name."));
        return;
    }
    enterApp(name);
}

void SplashScreen::switchStudent()
{
    m_name->edit()->clear();
    // Clears any earlier error as well as the text, so the choice column starts fresh.
    m_name->setError({});
    setMode(Mode::Choosing);
}

QCoro::Task<> SplashScreen::signIn()
{
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    // With no navigator there is no way to show the login page, so nothing happens.
    if (!navigator) co_return;
    // The page may be destroyed while the login page is open. After the await, members are touched
    // only if self still points to it.
    QPointer<SplashScreen> self(this);
    const QVariant answer = co_await navigator->push(
        new LoginScreen(QStringLiteral("Sign in to keep your progress safe and carry on from any device.")));
    if (!self) co_return;
    // Only a true answer enters the app. The name comes from the store, not the field, and if it
    // is empty enterApp falls back to kFallbackName.
    if (answer.toBool()) enterApp(currentStudentName());
}

void SplashScreen::enterApp(const QString &name)
{
    QString chosen = ecma::trimmed(name);
    // A trimmed empty name becomes kFallbackName, so the next page always gets a non-empty name.
    if (chosen.isEmpty()) chosen = QString::fromLatin1(kFallbackName);
    // A failed write does not keep the student out: the next page runs with the name it is given.
    setCurrentStudentName(chosen);
    if (Navigator *navigator = Navigator::of(this))
        runWithoutWaiting(navigator->pushReplacement(new HomeShellScreen(chosen)));
}
