/*
 * Builds the widgets of a topic's learning path: a summary card with a progress bar, strand and
 * sub-strand headings, lesson cards, assessment and game cards, and a notice for empty topics.
 * Each path row pairs a card with a RailCell on its left, which holds a StateCircle (alone or
 * inside a PulsingGlow) and draws the rail above and below it. Many colours here are fixed values
 * that stay the same in both looks, passed through given-ink helpers. A StateCircle plays its
 * pop-in only when switchIn is called, while a PulsingGlow starts its pulse as soon as it is
 * built.
 */
#include "widgets/topic_path_cards.h"
#include "theme/palette.h"

#include "theme/current_look.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "ui/curves.h"
#include "ui/tinted_icon.h"
#include "widgets/bouncy_tap.h"
#include "ui/labels.h"

#include <QGraphicsDropShadowEffect>

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace topicpath {

namespace {

QColor nearBlack()
{
    return palette::colour(palette::kNearBlack);
}

// A blank widget of fixed height; RailRow puts one under each card as a gap.
QWidget *vSpace(int height, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(height);
    return w;
}

} // namespace


// remaining 1 gives "Locked — open the lesson above first", and 3 gives "Locked — open 3 lessons
// above first"; any other count, 0 included, takes the plural form.
QString lockedLine(int remaining)
{
    const QString what = remaining == 1 ? QStringLiteral("the lesson") : QStringLiteral("%1 lessons").arg(remaining);
    return QStringLiteral("Locked — open ") + what + QStringLiteral(" above first");
}

// "ICT" must match exactly, case included, while the other three are lower-case substring tests:
// "Mathematics" sets maths and "Social Studies" sets social. Several flags can be set at once, and
// ExperimentBadge settles this by its order of checks.
SubjectKinds SubjectKinds::of(const QString &subject)
{
    const QString lower = subject.toLower();
    return {subject == QStringLiteral("ICT"), lower.contains(QStringLiteral("math")), lower.contains(QStringLiteral("comput")),
            lower.contains(QStringLiteral("social"))};
}

// --- CurriculumPathCard

LookColour pathTrack()
{
    // A function is returned, not a colour, so the track's soft green-on-white fill is worked out
    // each time it is called.
    return [] { return softFill(Qt::white, palette::colour(kGreen)); };
}

// The pill and the bar need total > 0, and the mastered line needs mastered > 0 as well; the early
// returns mean mastered is ignored when total is not positive.
CurriculumPathCard::CurriculumPathCard(int completed, int mastered, int total, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("curriculumPathCard"));
    styleFromLook(this, [] { return QStringLiteral("QFrame#curriculumPathCard { background: %1; border-radius: %2px; }")
                      .arg(cssRgba(viewScheme().primaryContainer))
                      .arg(AppTheme::kCardRadius); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    QLabel *heading = styledText(QStringLiteral("Your learning path"), 18, 800, &ColorScheme::onPrimaryContainer, this);
    heading->setWordWrap(true);
    head->addWidget(heading, 1);
    if (total > 0) {
        // completed 10 of total 10 gives "All done!", and 3 of 10 gives "3 / 10 done"; completed
        // is not clamped, so 12 of 10 shows "12 / 10 done".
        const QString text = completed == total ? QStringLiteral("All done!") : QStringLiteral("%1 / %2 done").arg(completed).arg(total);
        // The pill stays white in both looks; its text takes the primary colour that reads on white.
        const QColor onWhite = primaryOnLight();
        m_pill = pillLabel(text, 13, 800, onWhite, Qt::white, withAlpha(onWhite, 0.3), this);
        head->addWidget(m_pill);
    }
    column->addLayout(head);
    column->addSpacing(6);
    auto *text = styledText(QStringLiteral("Follow the path: finish a lesson to unlock the next step, and look for the highlighted "
                                          "\u201CContinue\u201D lesson."), 13, 400, &ColorScheme::onPrimaryContainer, this);
    text->setWordWrap(true);
    column->addWidget(text);
    // A topic with no lessons gets only the heading and the help text.
    if (total <= 0) return;

    column->addSpacing(10);
    // The fraction is worked out in doubles, so 3 of 10 gives 0.3, not an integer 0.
    m_bar = new ProgressLine(double(completed) / double(total), palette::colour(kGreen), pathTrack(), 6, 4, this);
    column->addWidget(m_bar);
    if (mastered <= 0) return;
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(iconLabel(QStringLiteral("star"), 16, palette::colour(kAmber), this));
    QLabel *masteredLine = styledText(QStringLiteral("%1 mastered (80%+ on first try)").arg(mastered), 12, 700, &ColorScheme::onPrimaryContainer, this);
    masteredLine->setWordWrap(true);
    row->addWidget(masteredLine, 1);
    column->addLayout(row);
}

// Gives an empty string when no pill was created, which happens when total is not positive.
QString CurriculumPathCard::pillText() const
{
    return m_pill ? m_pill->text() : QString();
}

// Gives nullopt when no bar was created, which tells a missing bar apart from a bar at 0.
std::optional<double> CurriculumPathCard::barFraction() const
{
    if (!m_bar) return std::nullopt;
    return m_bar->fraction();
}

// --- Labels

StrandLabel::StrandLabel(const QString &title, bool first, const QColor &colour, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // Only the first strand gets no top margin; each later strand gets 14 px to set it off from
    // the rows above.
    row->setContentsMargins(0, first ? 0 : 14, 0, 10);
    row->setSpacing(10);
    // A 4 × 22 bar in the strand's colour marks the heading at its left.
    auto *bar = new FilledShape(colour, 2, nullptr, this);
    bar->setFixedSize(4, 22);
    row->addWidget(bar);
    auto *label = givenTextOnPage(title, 15, 800, colour, this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

SubLabel::SubLabel(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The 14-px left margin indents a sub-strand under its strand's bar.
    row->setContentsMargins(14, 2, 0, 8);
    auto *label = givenTextOnPage(title, 12, 700, palette::colour(grey::k600), this);
    label->setWordWrap(true);
    row->addWidget(label);
}

// --- ExperimentBadge

ExperimentBadge::ExperimentBadge(bool onNextCard, const SubjectKinds &kinds, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("experimentBadge"));
    QString text = QStringLiteral("Experiment");
    QString tip = QStringLiteral("Includes an interactive experiment");
    // The label is chosen by precedence: maths, then computing or ICT, then social, else the plain
    // "Experiment". A subject flagged both maths and computing gets "Interactive Maths Lab".
    if (kinds.maths) {
        text = QStringLiteral("Interactive Maths Lab");
        tip = QStringLiteral("Includes an Interactive Maths Lab");
    } else if (kinds.computing || kinds.ict) {
        text = QStringLiteral("Tech Lab");
        tip = QStringLiteral("Includes an interactive Tech Lab");
    } else if (kinds.social) {
        text = QStringLiteral("Discovery Lab");
        tip = QStringLiteral("Includes an interactive Discovery Lab");
    }
    // Its fill stays the same in both looks, and so do its given colours.
    const QColor background = onNextCard ? withAlpha(Qt::white, 0.18) : palette::colour(palette::kPaleGreen);
    const QColor ink = onNextCard ? QColor(Qt::white) : palette::colour(palette::kDarkGreen);
    const QColor flag = onNextCard ? QColor(Qt::white) : palette::colour(kGreen);
    setStyleSheet(QStringLiteral("QFrame#experimentBadge { background: %1; border-radius: 9px; }").arg(cssRgba(background)));
    setToolTip(tip);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(3);
    row->addWidget(iconLabel(QStringLiteral("flag"), 11, flag, this));
    m_label = givenText(text, 9.5, 800, ink, this);
    row->addWidget(m_label);
    // The Maximum horizontal policy keeps the badge no wider than its content, so the stretch in
    // the id row takes the spare width.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString ExperimentBadge::text() const
{
    return m_label->text();
}

// --- LessonCard

LessonCard::LessonCard(const LessonCardValues &v, QWidget *parent)
    : QWidget(parent)
{
    // The card's fill stays the same in both looks, and so do the colours given to what is on it.
    const QColor fill = v.next ? v.colour : v.available ? QColor(Qt::white) : palette::colour(grey::k100);
    // Only the next card has a gradient, from its colour to 22% towards black; other cards are
    // flat, so fillEnd is just fill for them.
    const QColor fillEnd = v.next ? towardsBlack(v.colour, 0.22) : fill;
    m_surface = new Surface;
    m_surface->setObjectName(QStringLiteral("lessonCardSurface"));
    // Only cards that are not next get a border: last visited (2-px dark gold) wins over completed
    // (1-px half-alpha green), and all others get a 1-px grey border.
    if (v.next) {
        m_surface->setGradient(fill, fillEnd);
    } else {
        m_surface->setFill(fill);
        if (v.lastVisited) m_surface->setBorder(palette::colour(kDarkGold), 2);
        else if (v.completed) m_surface->setBorder(withAlpha(palette::colour(kGreen), 0.5), 1);
        else m_surface->setBorder(palette::colour(grey::k300), 1);
    }

    auto *column = new QVBoxLayout(m_surface);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(2);
    if (v.next) {
        auto *label = givenText(QStringLiteral("CONTINUE"), 10, 800, withAlpha(Qt::white, 0.85), m_surface);
        QFont f = label->font();
        // The "CONTINUE" label on the next card gets 1 px of absolute letter spacing.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        label->setFont(f);
        column->addWidget(label);
    }
    if (v.lastVisited) {
        const QColor gold = palette::colour(kDarkGold);
        // The pill's fill is gold at 14% alpha passed through landedOn with the card's fill, so it
        // depends on the fill chosen above.
        const QColor pill = landedOn(withAlpha(gold, 0.14), fill);
        QLabel *here = pillLabel(QStringLiteral("👋 You were just here"), 10, 800, gold, pill, Qt::transparent, m_surface);
        markGivenInk(here, gold, gold);
        column->addWidget(here);
        column->addSpacing(4);
    }

    auto *main = new QHBoxLayout;
    main->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(6);
    idRow->addWidget(givenText(v.indicator.id, 11, 700, v.next ? withAlpha(Qt::white, 0.7) : palette::colour(grey::k500), m_surface));
    if (v.indicator.experiment) idRow->addWidget(new ExperimentBadge(v.next, v.kinds, m_surface));
    idRow->addStretch(1);
    texts->addLayout(idRow);
    // The title is white on the next card, near black on an available card and grey on one that is
    // not available.
    const QColor titleColour = v.next ? QColor(Qt::white) : v.available ? nearBlack() : palette::colour(grey::k500);
    auto *title = givenText(v.indicator.title, 13.5, 600, titleColour, m_surface);
    title->setWordWrap(true);
    texts->addWidget(title);
    main->addLayout(texts, 1);

    // The trailing end is chosen in order: not available gives "Coming soon", even on the next
    // card; then next gives the Start chip; then a score gives "Done" or best/total, so bestScore
    // 4 of total 5 shows "4/5" and a missing value shows 0; otherwise a chevron, and m_trailing is
    // left unassigned.
    QWidget *trailing = nullptr;
    if (!v.available) {
        m_trailing = QStringLiteral("Coming soon");
        trailing = givenText(m_trailing, 11, 400, palette::colour(grey::k500), m_surface);
    } else if (v.next) {
        m_trailing = QStringLiteral("Start");
        auto *start = new Surface(m_surface);
        start->setObjectName(QStringLiteral("startChip"));
        const QColor green = palette::colour(kGreen);
        start->setFill(green);
        start->setRadius(8);
        auto *row = new QHBoxLayout(start);
        row->setContentsMargins(10, 6, 8, 6);
        row->setSpacing(4);
        row->addWidget(givenText(m_trailing, 12, 800, Qt::white, start));
        row->addWidget(iconLabel(QStringLiteral("arrow"), 14, Qt::white, start));
        trailing = start;
    } else if (v.hasScore) {
        if (v.completed) {
            m_trailing = QStringLiteral("Done");
            const QColor pale = palette::colour(palette::kPaleGreen);
            trailing = pillLabel(m_trailing, 11, 700, palette::colour(palette::kGreen), pale, Qt::transparent, m_surface);
        } else {
            m_trailing = QStringLiteral("%1/%2").arg(v.bestScore.value_or(0)).arg(v.total.value_or(0));
            const QColor pale = palette::colour(kPaleAmber);
            trailing = pillLabel(m_trailing, 11, 700, palette::colour(kBrown), pale, Qt::transparent, m_surface);
        }
    } else {
        trailing = iconLabel(QStringLiteral("chevron"), 20, palette::colour(grey::k500), m_surface);
    }
    main->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(main);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card's own layout holds only a BouncyTap around the surface, and that BouncyTap carries
    // v.onTap.
    layout->addWidget(new BouncyTap(m_surface, v.onTap, 12, this));
}

// --- AssessmentCard and GameCard

namespace {

struct EventCardLook {
    // QRgb values for the gradient's start and end and for the shadow, turned into colours by
    // palette::colour when styled.
    QRgb from, to, shadow;
};

void styleEventCard(Surface *card, const EventCardLook &look, bool locked)
{
    card->setRadius(12);
    // A locked card gets a flat grey fill and border and no shadow, and returns before the
    // gradient is set. An unlocked card takes its gradient from from to to, a 1-px border in to,
    // and its shadow colour at 40% alpha.
    if (locked) {
        card->setFill(palette::colour(grey::k100));
        card->setBorder(palette::colour(grey::k300), 1);
        return;
    }
    card->setGradient(palette::colour(look.from), palette::colour(look.to));
    card->setBorder(palette::colour(look.to), 1);
    card->setShadow(withAlpha(palette::colour(look.shadow), 0.4));
}

// The card's right end: a white pill to start, or the lock.
QWidget *eventCardEnd(const QString &action, QRgb ink, bool locked, QWidget *parent)
{
    // A locked card ends in a grey lock icon; otherwise it ends in a white pill whose text is in
    // the card's darker gradient colour.
    if (locked) return iconLabel(QStringLiteral("lock"), 22, palette::colour(grey::k500), parent);
    QLabel *pill = pillLabel(action, 13, 900, palette::colour(ink), Qt::white, Qt::transparent, parent);
    markGivenInk(pill, palette::colour(ink), palette::colour(ink));
    return pill;
}

// A text on an event card: dark grey on the locked card, else white (at some strength) on the gradient, in
// both looks, as the card's fill stays.
QLabel *eventText(const QString &text, double size, int weight, bool locked, double alpha, QWidget *parent)
{
    // alpha applies only to unlocked text; locked text is always opaque grey 800.
    return givenText(text, size, weight, locked ? palette::colour(grey::k800) : withAlpha(Qt::white, alpha), parent);
}

} // namespace

AssessmentCard::AssessmentCard(const OutlineAssessment &assessment, std::function<void()> onTap, bool locked, int remaining, QWidget *parent)
    : Surface(parent)
{
    setObjectName(QStringLiteral("assessmentCard"));
    constexpr QRgb kFrom = palette::kGold, kTo = palette::kDeepGold;
    // The gold gradient uses its start colour for the shadow too.
    styleEventCard(this, {kFrom, kTo, kFrom}, locked);
    setTapAction(std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);
    // The trophy appears only on an unlocked card.
    if (!locked) {
        row->addWidget(givenText(QStringLiteral("🏆"), 22, 400, Qt::white, this));
        row->addSpacing(10);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = eventText(assessment.title, 14, 900, locked, 1.0, this);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel *second = nullptr;
    // A second line appears as follows: when locked, the count of lessons left; when unlocked, the
    // subtitle, but only if it is not empty; otherwise no second line is shown.
    if (locked) second = eventText(lockedLine(remaining), 11.5, 400, true, 1.0, this);
    else if (!assessment.subtitle.isEmpty()) second = eventText(assessment.subtitle, 11.5, 400, false, 0.9, this);
    if (second) {
        second->setWordWrap(true);
        texts->addWidget(second);
    }
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(eventCardEnd(QStringLiteral("Start"), kTo, locked, this), 0, Qt::AlignVCenter);
}

GameCard::GameCard(const SubStrandGame &game, std::function<void()> onTap, bool locked, int remaining, QWidget *parent)
    : Surface(parent)
{
    setObjectName(QStringLiteral("gameCard"));
    constexpr QRgb kFrom = palette::kBrightViolet, kTo = palette::kDeepViolet;
    // The game card gets the same treatment with a violet gradient.
    styleEventCard(this, {kFrom, kTo, kFrom}, locked);
    setTapAction(std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);
    // An emoji drawn as a plain symbol takes the card's ink: white would vanish on the locked card's grey.
    row->addWidget(eventText(game.emoji, 24, 400, locked, 1.0, this));
    row->addSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = eventText(game.title, 14, 900, locked, 1.0, this);
    title->setWordWrap(true);
    texts->addWidget(title);
    // Unlike the assessment card, a second line is always added here, even for an empty subtitle;
    // it is drawn at 0.9 alpha on the gradient and opaque when locked.
    auto *second = eventText(locked ? lockedLine(remaining) : game.subtitle, 11.5, 400, locked, locked ? 1.0 : 0.9, this);
    second->setWordWrap(true);
    texts->addWidget(second);
    // The points rule is shown only when the game can be played.
    if (!locked) {
        QLabel *rule = eventText(QStringLiteral("Correct decisions earn points · mistakes deduct points"), 10, 700, false, 0.85, this);
        rule->setWordWrap(true);
        texts->addWidget(rule);
    }
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(eventCardEnd(QStringLiteral("Play"), kTo, locked, this), 0, Qt::AlignVCenter);
}

// --- ComingSoonCard

ComingSoonCard::ComingSoonCard(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // 40-px margins above and below give the hourglass and the message room in an empty path.
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(12);
    column->addWidget(iconLabel(QStringLiteral("hourglass"), 48, palette::colour(grey::k500), this), 0, Qt::AlignHCenter);
    auto *text = givenTextOnPage(message, 15, 400, palette::colour(grey::k600), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
}

// --- StateCircle

StateCircle::StateCircle(const Look &look, QWidget *parent)
    : QWidget(parent), m_look(look)
{
    // The widget is fixed at diameter() in both directions and lets mouse events through. An icon
    // is rendered into a pixmap once, here, only when the look names one.
    setFixedSize(diameter(), diameter());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_look.icon.isEmpty()) m_icon = icon(m_look.icon, m_look.iconSize, m_look.content);
}

void StateCircle::switchIn()
{
    // The animation is made on the first call and reused after that; each call resets m_t to 0 and
    // runs it again from 0 to 1 over kSwitchMs.
    if (!m_switch) {
        m_switch = new QVariantAnimation(this);
        m_switch->setDuration(kSwitchMs);
        m_switch->setStartValue(0.0);
        m_switch->setEndValue(1.0);
        connect(m_switch, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
    }
    m_t = 0;
    m_switch->start();
}

void StateCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // The eased value decides the scale as 0.4 + 0.6 × value: an eased 0 gives 0.4 and an eased 1
    // gives full size 1.0.
    const double scale = 0.4 + 0.6 * curves::cubic(0.175, 0.885, 0.32, 1.275, m_t);   // overshoots a little
    // Opacity follows m_t linearly, with no easing.
    p.setOpacity(std::clamp(m_t, 0.0, 1.0));
    // Translating to the centre, scaling and translating back makes the circle grow from its
    // centre instead of from the top-left corner.
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    // The optional ring fills the whole diameter() and is drawn first, so the main circle sits on
    // top of it.
    if (m_look.ring) {
        p.setPen(Qt::NoPen);
        p.setBrush(*m_look.ring);
        p.drawEllipse(c, diameter() / 2.0, diameter() / 2.0);
    }
    const double r = kSize / 2.0 - 1.0;   // the 2-point border sits inside the circle
    p.setBrush(m_look.fill);
    p.setPen(QPen(m_look.border, 2));
    p.drawEllipse(c, r, r);
    // With no icon, a dot of radius 4.5 in the content colour marks the centre.
    if (m_look.icon.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_look.content);
        p.drawEllipse(c, 4.5, 4.5);
        return;
    }
    // The pixmap's top-left is placed half the icon size back from the centre in each direction.
    p.drawPixmap(QPointF(c.x() - m_look.iconSize / 2.0, c.y() - m_look.iconSize / 2.0), m_icon);
}

// --- PulsingGlow

PulsingGlow::PulsingGlow(QWidget *child, const QColor &colour, QWidget *parent, int pulses)
    : QWidget(parent), m_child(child), m_colour(colour)
{
    setObjectName(QStringLiteral("pulsingGlow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = 58;   // the widest glow (1.5 x 38), rounded up to keep the child centred
    setFixedSize(side, side);
    child->setParent(this);
    // The child's fixed size: a window's size may have been adjusted before it was parented here.
    const QSize size = child->minimumSize();
    // The child is centred: a 38 × 38 child sits at (10, 10) in the 58 × 58 glow.
    child->setGeometry((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height());
    m_controller = new QVariantAnimation(this);
    m_controller->setDuration(kPeriodMs);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    // A pulse count below 1 becomes -1, which QVariantAnimation runs forever; any other count runs
    // exactly that many times.
    m_controller->setLoopCount(pulses < 1 ? -1 : pulses);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        update();
    });
    m_controller->start();
}

void PulsingGlow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // Across one period the glow fades from 0.4 opacity to 0 while its radius grows from kBase/2
    // to 1.5 times that; at m_value 0.5 the opacity is 0.2 and the radius is 1.25 × kBase/2.
    p.setOpacity((1.0 - m_value) * 0.4);
    const double radius = kBase / 2.0 * (1.0 + 0.5 * m_value);
    p.drawEllipse(QRectF(rect()).center(), radius, radius);
}

// --- RailCell and RailRow

RailCell::RailCell(StateCircle *circle, PulsingGlow *glow, bool above, bool below, const QColor &rail, QWidget *parent)
    : QWidget(parent), m_circle(circle), m_glow(glow), m_above(above), m_below(below), m_rail(rail)
{
    setObjectName(QStringLiteral("railCell"));
    setFixedWidth(kWidth);
    // The minimum height covers the connector above and the circle. When a glow is given, only the
    // glow is reparented here, not the circle.
    setMinimumHeight(kTopConnector + circle->diameter());
    (glow ? static_cast<QWidget *>(glow) : circle)->setParent(this);
}

void RailCell::resizeEvent(QResizeEvent *event)
{
    const int d = m_circle->diameter();
    // The circle's centre sits kTopConnector below the top, in the middle of kWidth.
    const QPoint centre(kWidth / 2, kTopConnector + d / 2);
    QWidget *top = m_glow ? static_cast<QWidget *>(m_glow) : m_circle;
    const QSize size = top->minimumSize();
    // The top widget is placed by its minimum size around that centre, so a larger glow spreads
    // evenly around the circle.
    top->setGeometry(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    QWidget::resizeEvent(event);
}

void RailCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(m_rail);
    // The rail is 3 px wide, centred on the cell.
    const double x = kWidth / 2.0 - 1.5;
    if (m_above) p.drawRect(QRectF(x, 0, 3, kTopConnector));
    const int bottom = kTopConnector + m_circle->diameter();
    // The lower segment runs from the circle's bottom edge to the cell's bottom; the cell
    // stretches to the row's height, so the rail reaches the next row. Nothing is drawn behind the
    // circle itself.
    if (m_below) p.drawRect(QRectF(x, bottom, 3, height() - bottom));
}

RailRow::RailRow(QWidget *card, RailCell *rail, const QString &stateText, QWidget *parent)
    : QWidget(parent), m_card(card), m_rail(rail), m_stateText(stateText)
{
    // The rail sits on the left. On the right, the card and a 14-px gap are stacked in a column
    // that takes all the spare width.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(rail);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(card);
    column->addWidget(vSpace(14, this));
    row->addLayout(column, 1);
}

} // namespace topicpath
