/*
 * Shows the role choice as an AuthSplitCard made of two parts: a brand panel built by makeBrand,
 * either compact or wide as the card asks, and a form panel with two RoleCard tiles. A tile's
 * click stores the role through AppRole and, only when storing succeeds, replaces this page. The
 * student goes to the splash screen and the teacher goes to the teacher landing page. When storing
 * fails, a snack says so and the page stays.
 */
#include "screens/role_choice_screen.h"
#include "theme/palette.h"

#include "theme/current_look.h"
#include "screens/splash_screen.h"
#include "screens/teacher_landing_screen.h"
#include "services/app_role.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/navigator.h"
#include "ui/haptics.h"
#include "ui/snack_bar.h"
#include "widgets/auth_kit.h"
#include "widgets/auth_split_card.h"
#include "widgets/circular_logo.h"
#include "ui/labels.h"

#include <QAbstractButton>
#include <algorithm>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The brand's name in large type, made smaller only as far as the narrowest wide card needs to keep each of
// its words whole (at 680 wide "Korvani" lost its last letters).
class BrandName : public QLabel {
public:
    BrandName(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kWhite)));
        // Runs refit again when the look changes, so the size is chosen anew for the current
        // typography.
        followLook(this, [this] { refit(); });
    }

protected:
    // The fit depends on the width, so it is redone after the base class has handled the resize,
    // when contentsRect() already holds the new width.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // Tries sizes from HeadlineLarge's size downward in steps of 1, stopping at the first one at
    // which every space-separated word fits the content width; word wrap handles the spaces
    // between words. For example, with a full size of 32 and a widest word of 340 px against 300
    // px of room, sizes 31, 30 and so on are measured until that word is at most 300 px. If none
    // fits, the last size tried is kept, which is the smallest above 12. A room of zero or less,
    // before layout, keeps the full size.
    void refit()
    {
        const double full = Typography::spec(TextStyle::HeadlineLarge).size;
        QFont font = Typography::font(full, 800);
        const int room = contentsRect().width();
        for (double size = full; size > 12; size -= 1) {
            font = Typography::font(size, 800);
            const QFontMetrics metrics(font);
            const QStringList words = text().split(u' ', Qt::SkipEmptyParts);
            if (room <= 0 || std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return metrics.horizontalAdvance(w) <= room; })) break;
        }
        // An equal font is not set again, which avoids a needless relayout that could lead back to
        // resizeEvent and this method.
        if (font != this->font()) setFont(font);
    }
};

// In compact form the panel has a small brand row and one short line, held in the middle by
// stretches. In wide form it has the logo, a brand name that shrinks to fit, and a longer pitch.
// In both forms the secondary text is white at alpha 225/255, about 88 %. waveInset is passed only
// to the panel.
AuthBrandPanel *makeBrand(bool compact, double waveInset)
{
    auto *panel = new AuthBrandPanel(compact, waveInset);
    QVBoxLayout *content = panel->contentLayout();
    if (compact) {
        panel->setContentSpacing(QMargins(24, 24, 24, 16));
        content->addStretch(1);
        content->addWidget(authkit::compactBrandRow(panel));
        content->addSpacing(10);
        auto *line = plainLabel(QStringLiteral("Lessons, hands-on labs and exams for every classroom."), panel);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 225 / 255.0))));
        content->addWidget(line);
        content->addStretch(1);
        return panel;
    }
    panel->setContentSpacing(QMargins(36, 36, 28, 36));
    content->addStretch(1);
    content->addWidget(new CircularLogo(72, panel));
    content->addSpacing(20);
    content->addWidget(new BrandName(QStringLiteral("Korvani Learn"), panel));
    content->addSpacing(12);
    auto *pitch = plainLabel(QStringLiteral("One app for the whole classroom — lessons, hands-on labs, and assessments "
                                                     "for students, with exams and progress for teachers."),
                                      panel);
    Typography::setStyle(pitch, TextStyle::BodyLarge);
    pitch->setStyleSheet(QStringLiteral("color: %1;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 225 / 255.0))));
    content->addWidget(pitch);
    content->addStretch(1);
    return panel;
}

// iconColour is the palette colour of the badge's glyph, and tint is the palette colour of the
// round badge behind it.
struct RoleCardSpec {
    QString iconName;
    QRgb iconColour;
    QRgb tint;
    QString title;
    QString subtitle;
};

// One role as a single tappable tile: badge, title over subtitle, chevron.
class RoleCard : public QAbstractButton {
public:
    RoleCard(const RoleCardSpec &spec, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("roleCard"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(spec.title + QStringLiteral(". ") + spec.subtitle);
        // A Minimum vertical policy together with heightForWidth lets the card take the height its
        // layout needs at its current width, rather than a fixed one.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 12, 14);
        row->setSpacing(14);
        auto *badge = new QLabel(this);
        badge->setFixedSize(48, 48);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(authkit::icon(spec.iconName, palette::colour(spec.iconColour), 26).pixmap(26, 26));
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;").arg(palette::css(spec.tint)));
        row->addWidget(badge, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = plainLabel(spec.title, this);
        Typography::setStyle(title, TextStyle::TitleMedium);
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto *subtitle = plainLabel(spec.subtitle, this);
        Typography::setStyle(subtitle, TextStyle::BodySmall);
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(authkit::icon(QStringLiteral("chevron_right"), palette().color(QPalette::PlaceholderText)).pixmap(24, 24));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // The children ignore the mouse, so a press anywhere on the card reaches this button and
        // counts as its click. The loop only covers children that already exist, so it must come
        // after the layout is filled.
        for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // WA_Hover makes the widget repaint when the mouse enters or leaves, so the hover fill in
        // paintEvent appears and clears.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // Heights come from the layout at the given width, so a narrow card grows taller when its
    // contents need more height.
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme &theme = viewTheme();
        QColor fill = theme.scheme().primary;
        // The fill is the primary colour at 12 % alpha while pressed, 6 % under the mouse or with
        // focus, and otherwise fully transparent; the border is always drawn.
        fill = withAlpha(fill, isDown() ? 0.12 : (underMouse() || hasFocus()) ? 0.06 : 0.0);
        painter.setBrush(fill);
        painter.setPen(QPen(theme.borderColour(), 1));
        // The half-pixel inset puts the 1 px border on pixel centres, so it is not cut off at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

QWidget *makeChoicePanel(RoleChoiceScreen *screen, std::function<void()> student, std::function<void()> teacher)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("roleChoicePanel"));
    auto *column = authkit::column(panel, 0);
    auto *heading = authkit::heading(QStringLiteral("How will you use the app?"), panel);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    column->addSpacing(6);
    auto *prompt = plainLabel(QStringLiteral("Pick one to get started."), panel);
    prompt->setAlignment(Qt::AlignHCenter);
    prompt->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(prompt);
    column->addSpacing(24);
    auto *studentCard = new RoleCard({QStringLiteral("school"), palette::kIndigo, palette::kPaleSky, QStringLiteral("I'm a student"),
                                      QStringLiteral("Learn topics, take assessments, track your progress.")},
                                     panel);
    auto *teacherCard = new RoleCard({QStringLiteral("presenter"), palette::kBrown, palette::kPaleAmber, QStringLiteral("I'm a teacher"),
                                      QStringLiteral("Manage classes, set exams, and follow your students.")},
                                     panel);
    // Connected with the screen as context, so the callbacks are dropped if the screen is
    // destroyed before a click.
    QObject::connect(studentCard, &QAbstractButton::clicked, screen, std::move(student));
    QObject::connect(teacherCard, &QAbstractButton::clicked, screen, std::move(teacher));
    column->addWidget(studentCard);
    column->addSpacing(12);
    column->addWidget(teacherCard);
    column->addSpacing(20);
    auto *note = plainLabel(QStringLiteral("You can switch later in your account settings."), panel);
    note->setAlignment(Qt::AlignHCenter);
    Typography::setStyle(note, TextStyle::BodySmall);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    return panel;
}

} // namespace

RoleChoiceScreen::RoleChoiceScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("roleChoiceScreen"));
    AuthSplitCard::Options options;
    options.brandBuilder = makeBrand;
    // Each call makes a new panel whose two cards call this screen's choose methods.
    options.formBuilder = [this] {
        return makeChoicePanel(this, [this] { chooseStudent(); }, [this] { chooseTeacher(); });
    };
    options.wideMinHeight = kWideMinHeight;
    options.narrowBrandMinHeight = kNarrowBrandMinHeight;
    m_card = AuthSplitCard::fillPage(this, std::move(options));
}

void RoleChoiceScreen::chooseStudent()
{
    // The selection click happens before the role is stored, so it is felt even when storing
    // fails.
    Haptics::selectionClick();
    // The next start goes by the stored role: unstored, the choice would be asked again, so the page stays.
    if (!AppRole::setStudent()) return sayNotStored();
    replaceWith(new SplashScreen);
}

void RoleChoiceScreen::chooseTeacher()
{
    Haptics::selectionClick();
    if (!AppRole::setTeacher()) return sayNotStored();
    // Straight to the landing page; the teacher's tour comes at the next start.
    replaceWith(new TeacherLandingScreen);
}

void RoleChoiceScreen::sayNotStored()
{
    // When no snack host is found for this widget, nothing is shown; the page stays either way.
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->show(QStringLiteral("Could not save your choice on this device. Please try again."), 4000);
}

void RoleChoiceScreen::replaceWith(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    // With no navigator the new page would have no owner, so it is deleted here.
    if (!navigator) {
        delete page;
        return;
    }
    // The replacement is started but not awaited, so the caller returns as soon as the navigation
    // has begun.
    runWithoutWaiting(navigator->pushReplacement(page));
}
