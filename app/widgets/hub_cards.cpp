/*
 * Builds the hub's subject tiles and banners: a plain card for a regular subject with a progress
 * line and bar, a gradient card for an extra subject, and a gradient banner with icon, title,
 * badge and line. The two gradient kinds share one painter helper that fills a clipped, rounded
 * diagonal gradient, and one style sheet that turns their labels white and gives a named badge a
 * translucent backdrop. The regular card starts with its progress hidden; setProgress shows it,
 * and restyleLine picks the line's ink from the current look. An extra card's icon wiggles once,
 * starting from its first paint.
 */
#include "widgets/hub_cards.h"

#include "services/lesson_progress.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "ui/curves.h"
#include "ui/labels.h"
#include "ui/reduced_motion.h"
#include "ui/tinted_icon.h"
#include "ui/labels.h"
#include "widgets/card_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hubcards {

namespace {

// At most `lines` lines of wrapped text.
void limitLines(QLabel *label, int lines)
{
    limitToLines(label, lines);
    // The alignment keeps the kept lines at the top left of the label's box.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The subject's icon in its colour on a circle of its light colour.
QLabel *subjectIcon(const SubjectInfo &subject, int side, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    // The object name carries the subject's name, so each subject's icon can be told apart by it.
    icon->setObjectName(QStringLiteral("subject-") + subject.name);
    icon->setFixedSize(side, side);
    // The glyph scales with the disc at 26/48 of the side, so a 48 px disc holds a 26 px glyph;
    // the parent's pixel ratio sizes the pixmap for its screen.
    icon->setPixmap(iconOnDisc(QIcon(subject.icon), side, side * 26 / 48, subject.lightColor, subject.color, parent->devicePixelRatioF()));
    return icon;
}

// White text on a gradient card, and a translucent white badge behind the label of that name.
QString whiteInkWithBadge(const QString &badgeName)
{
    // The badge's white runs at alpha 56/255, about 22 %, so the gradient shows through it.
    return QStringLiteral("QLabel { color: %1; } #%2 { background: %3; border-radius: 8px; padding: 1px 7px; }")
        .arg(palette::css(palette::kWhite), badgeName, cssArgb(withAlpha(palette::colour(palette::kWhite), 56 / 255.0)));
}

// A rounded card on a diagonal gradient; the painter stays clipped to the card for what comes on top.
void paintGradientCard(QPainter &p, const QRect &rect, const QColor &from, const QColor &to)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), kCardRadius, kCardRadius);
    // The clip is not reset here, so GradientBanner's corner circles drawn after this are cut to
    // the rounded shape.
    p.setClipPath(shape);
    // From the top-left corner to the bottom-right: `from` at one end, `to` at the other.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(rect, gradient);
}

// An extra card's icon: one small wiggle the first time it is drawn (it may enter the page faded out,
// and a wiggle nobody sees is no wiggle), unless motion is reduced.
class WigglingIcon : public QWidget {
public:
    // One wiggle lasts 650 ms; at its midpoint the icon is 8 % larger.
    static constexpr int kWiggleMs = 650;
    static constexpr double kGrowth = 0.08;

    WigglingIcon(const QString &icon, int side, QWidget *parent) : QWidget(parent), m_side(side)
    {
        // Room for the wiggle's growth: the circle must not be cut at the widget's edges.
        const int room = int(std::ceil(side * (1 + kGrowth)));
        setFixedSize(room, room);
        m_glyph = tintedIcon(QIcon(icon), side * 26 / 48, Qt::white, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The first paint both starts the wiggle and draws the rest pose; later paints follow m_t.
        if (!m_played) startWiggle();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaling and rotation act about the widget's centre, so the circle grows evenly in every
        // direction.
        p.translate(width() / 2.0, height() / 2.0);
        // sin(π t) is 0 at t = 0 and t = 1 and 1 at t = 0.5, so the size runs 1 → 1.08 → 1.
        const double scale = 1 + kGrowth * std::sin(std::numbers::pi * m_t);
        p.scale(scale, scale);
        // sin(2π t) swings once each way: about +3.4° at t = 0.25, about −3.4° at t = 0.75, and 0
        // at the end.
        p.rotate(qRadiansToDegrees(0.06 * std::sin(2 * std::numbers::pi * m_t)));
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(palette::colour(palette::kWhite), 56 / 255.0));
        p.drawEllipse(QPointF(0, 0), m_side / 2.0, m_side / 2.0);
        const QSizeF glyph = m_glyph.deviceIndependentSize();
        // Centred by its device-independent size, since the pixmap was made at the screen's pixel
        // ratio.
        p.drawPixmap(QPointF(-glyph.width() / 2, -glyph.height() / 2), m_glyph);
    }

private:
    void startWiggle()
    {
        // Set before the reduced-motion check, so no later paint tries again whether or not the
        // wiggle plays.
        m_played = true;
        // With motion reduced no animation is made and m_t stays 0: the icon is drawn still, at
        // its normal size.
        if (ReducedMotion::animationsDisabled()) return;
        m_wiggle = new QVariantAnimation(this);
        m_wiggle->setDuration(kWiggleMs);
        m_wiggle->setStartValue(0.0);
        m_wiggle->setEndValue(1.0);
        QEasingCurve curve;
        curve.setCustomType([](qreal t) -> qreal { return curves::easeInOut(t); });
        m_wiggle->setEasingCurve(curve);
        connect(m_wiggle, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
        connect(m_wiggle, &QVariantAnimation::finished, this, [this] {
            // m_t of 0 is the rest pose; the pointer is cleared because DeleteWhenStopped deletes
            // the animation once it finishes.
            m_t = 0;
            m_wiggle = nullptr;
            update();
        });
        m_wiggle->start(QAbstractAnimation::DeleteWhenStopped);
    }

    int m_side;
    QPixmap m_glyph;
    QVariantAnimation *m_wiggle = nullptr;
    bool m_played = false;
    double m_t = 0;
};

} // namespace

ModernSubjectCard::ModernSubjectCard(const SubjectInfo &subject, QWidget *parent) : QFrame(parent), m_subject(subject)
{
    setObjectName(QStringLiteral("subjectCard"));
    setProperty("subject", subject.name);
    // Lets the style sheet's background and border paint on this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground);
    // The sheet is handed over as a function reading the view theme's card and border colours, not
    // as a fixed string.
    styleFromLook(this, [] {
        return QStringLiteral("#subjectCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(viewTheme().cardColour().name(QColor::HexArgb), viewTheme().borderColour().name(QColor::HexArgb))
            .arg(kCardRadius);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(subjectIcon(subject, 48, this));
    top->addStretch(1);
    auto *arrow = new QLabel(this);
    followLook(arrow, [arrow] {
        arrow->setPixmap(tintedIcon(QIcon(QStringLiteral(":/icons/swipe_right.svg")), 20, viewScheme().onSurfaceVariant,
                                    arrow->devicePixelRatioF()));
    });
    top->addWidget(arrow, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addSpacing(4);
    auto *name = plainLabel(subject.name, this, TextStyle::TitleMedium);
    limitLines(name, 2);
    layout->addWidget(name);
    auto *tagline = plainLabel(subject.tagline, this, TextStyle::BodySmall);
    inkFromLook(tagline, &ColorScheme::onSurfaceVariant);
    // Every line of it: large text in a narrow tile may need a third, and a cut tagline reads as a
    // different one.
    tagline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(tagline);
    layout->addStretch(1);
    m_line = plainLabel(QString(), this, TextStyle::LabelMedium, false);
    m_line->setObjectName(QStringLiteral("subjectProgressLine"));
    layout->addWidget(m_line);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("subjectProgressBar"));
    // A range of 0 to 1000 gives per-mille steps: 3 of 8 lessons fills 375.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(7);
    QColor pale = subject.color;
    // The track is the subject's colour at alpha 40/255; the chunk is the same colour at full
    // strength.
    pale = withAlpha(pale, 40 / 255.0);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(pale.name(QColor::HexArgb), subject.color.name()));
    layout->addWidget(m_bar);
    // Hides the line and bar until a caller gives progress.
    setProgress(std::nullopt);
    // restyleLine returns early until setProgress has stored progress.
    followLook(m_line, [this] { restyleLine(); });
}

void ModernSubjectCard::setProgress(const std::optional<SubjectProgress> &progress)
{
    m_progress = progress;
    // Line and bar show together, and only while there is progress; nullopt hides both and leaves
    // their text and value as they were.
    m_line->setVisible(progress.has_value());
    m_bar->setVisible(progress.has_value());
    if (!progress) return;
    m_line->setText(progressLine(*progress));
    restyleLine();
    // No lessons available counts as 0 instead of dividing by zero; the clamp keeps a completed
    // count above the available one at a full bar.
    const double ratio = progress->available == 0 ? 0.0 : double(progress->completed) / double(progress->available);
    m_bar->setValue(qRound(std::clamp(ratio, 0.0, 1.0) * 1000));
}

QString ModernSubjectCard::progressLine(const SubjectProgress &progress)
{
    // With nothing done yet the line reads e.g. "12 lessons · Start", and restyleLine gives it the
    // muted variant ink.
    if (progress.completed == 0) return QObject::tr("%1 lessons · Start").arg(progress.available);
    // e.g. "25% · 3/12 lessons", the percentage coming from progressPercent.
    return QObject::tr("%1% · %2/%3 lessons").arg(progressPercent(progress)).arg(progress.completed).arg(progress.available);
}

int ModernSubjectCard::progressPercent(const SubjectProgress &progress)
{
    // Keeps a subject with no lessons from reaching LessonProgress::percent with a zero total.
    if (progress.available == 0) return 0;
    return int(LessonProgress::percent(progress.completed, progress.available));
}

void ModernSubjectCard::restyleLine()
{
    if (!m_progress) return;
    const QColor ink = m_progress->completed == 0 ? viewScheme().onSurfaceVariant
                                                   : markGivenInk(m_line, m_subject.color, givenInk(m_subject.color, viewTheme().cardColour()));
    // Only the colour's #rrggbb name goes into the sheet, so any alpha of the ink is dropped.
    m_line->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
}

ExtraSubjectCard::ExtraSubjectCard(const SubjectInfo &subject, QWidget *parent) : QFrame(parent), m_from(subject.color)
{
    setObjectName(QStringLiteral("extraSubjectCard"));
    // The gradient ends at the subject's colour taken 0.28 of the way by cardkit::towardsBlack.
    m_to = cardkit::towardsBlack(m_from, 0.28);
    setStyleSheet(whiteInkWithBadge(QStringLiteral("flagshipBadge")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *icon = new WigglingIcon(subject.icon, 48, this);
    icon->setObjectName(QStringLiteral("extraCardIcon"));
    top->addWidget(icon);
    top->addStretch(1);
    // Only a featured subject gets the badge, which the card's sheet styles by its object name.
    if (subject.featured) {
        auto *badge = plainLabel(tr("FLAGSHIP"), this, TextStyle::LabelSmall, false);
        badge->setObjectName(QStringLiteral("flagshipBadge"));
        top->addWidget(badge, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
    layout->addSpacing(4);
    auto *name = plainLabel(subject.name, this, TextStyle::TitleMedium);
    limitLines(name, 2);
    layout->addWidget(name);
    layout->addStretch(1);
    // A subject without an outline asset offers "Just play"; one with it offers "Start".
    auto *action = plainLabel(subject.outlineAsset.isEmpty() ? tr("Just play") : tr("Start"), this, TextStyle::LabelLarge, false);
    action->setObjectName(QStringLiteral("extraCardAction"));
    layout->addWidget(action);
}

void ExtraSubjectCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The child icon and labels are drawn over this gradient.
    paintGradientCard(p, rect(), m_from, m_to);
}

GradientBanner::GradientBanner(const QColor &from, const QColor &to, const QString &icon, const QString &title, const QString &badge,
                                const QString &line, bool arrow, QWidget *parent)
    : QFrame(parent), m_from(from), m_to(to)
{
    setMinimumHeight(96);
    setStyleSheet(whiteInkWithBadge(QStringLiteral("bannerBadge")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto *iconLabel = new QLabel(this);
    iconLabel->setFixedSize(48, 48);
    iconLabel->setAlignment(Qt::AlignCenter);
    // A 24 px radius on the 48 px square makes the backdrop a full circle, white at alpha 46/255.
    iconLabel->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 46 / 255.0))));
    iconLabel->setPixmap(tintedIcon(QIcon(icon), 26, Qt::white, devicePixelRatioF()));
    row->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(plainLabel(title, this, TextStyle::TitleMedium, false));
    auto *badgeLabel = plainLabel(badge, this, TextStyle::LabelSmall, false);
    badgeLabel->setObjectName(QStringLiteral("bannerBadge"));
    titleRow->addWidget(badgeLabel);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(plainLabel(line, this, TextStyle::BodyMedium));
    row->addLayout(texts, 1);
    if (arrow) {
        auto *arrowLabel = new QLabel(this);
        arrowLabel->setPixmap(tintedIcon(QIcon(QStringLiteral(":/icons/swipe_right.svg")), 22, Qt::white, devicePixelRatioF()));
        row->addWidget(arrowLabel);
    }
}

void GradientBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGradientCard(p, rect(), m_from, m_to);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette::colour(palette::kWhite), 22 / 255.0));
    // Centred on the top-right and bottom-left corners, so the clip left by paintGradientCard
    // keeps only the quarter of each circle inside the card.
    p.drawEllipse(QPointF(width(), 0), 45, 45);
    p.drawEllipse(QPointF(0, height()), 30, 30);
}

} // namespace hubcards
