/*
 * Turns a name into one or two initials and paints them on a round avatar. The avatar has a faint
 * amber glow at its edge, a gradient ring and a filled inner disc. The first time the avatar is
 * shown, the ring's gradient turns once. A reduced-motion setting stops the turn, and a
 * part-finished turn is not restarted afterwards.
 */
#include "widgets/student_initials_avatar.h"
#include "theme/palette.h"

#include "helpers/student_identity.h"
#include "theme/current_look.h"
#include "theme/app_theme.h"
#include "ui/reduced_motion.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>
#include <QtMath>

namespace {
// The first user-perceived character, so a letter with its combining mark or an emoji stays whole.
QString firstCharacter(const QString &word)
{
    // Grapheme boundaries keep combining sequences together, so a base letter with its accent
    // counts as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // `words` never yields an empty word. The fallback of one unit covers a boundary finder that
    // reports no boundary.
    return word.left(end > 0 ? end : 1);
}

// Splits on the characters `ecma::isSpace` accepts and drops empty runs. For example, "  Ada
// Lovelace " gives ["Ada", "Lovelace"].
QStringList words(const QString &name)
{
    QStringList out;
    QString current;
    for (QChar c : name) {
        if (ecma::isSpace(c)) {
            if (!current.isEmpty()) out.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) out.append(current);
    return out;
}
} // namespace

QString studentInitials(const QString &name)
{
    const QStringList parts = words(name);
    // A name with no words still gets a letter.
    if (parts.isEmpty()) return QStringLiteral("S");
    if (parts.size() == 1) return firstCharacter(parts.first()).toUpper();
    // Middle words are ignored, so "Ada King Lovelace" gives "AL".
    return (firstCharacter(parts.first()) + firstCharacter(parts.last())).toUpper();
}

StudentInitialsAvatar::StudentInitialsAvatar(const QString &name, double radius, std::optional<QColor> background,
                                             std::optional<QColor> foreground, QWidget *parent)
    : QWidget(parent)
    , m_initials(studentInitials(name))
    , m_radius(radius)
    , m_background(background)
    , m_foreground(foreground)
{
    // The side is twice the radius rounded up, so a radius of 20.5 gives 41×41.
    setFixedSize(sizeHint());
    const QString shown = ecma::trimmed(name).isEmpty() ? QStringLiteral("Student") : name;
    setAccessibleName(shown + QStringLiteral(" profile"));
    m_ring = new QVariantAnimation(this);
    m_ring->setDuration(kTurnMs);
    m_ring->setStartValue(0.0);
    m_ring->setEndValue(1.0);
    connect(m_ring, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toDouble();
        update();
    });
    // The setting can change while the avatar is on screen. Turning motion off stops the ring at
    // once.
    connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, &StudentInitialsAvatar::followMotionSetting);
}

QSize StudentInitialsAvatar::sizeHint() const
{
    const int side = qCeil(2 * m_radius);
    return {side, side};
}

void StudentInitialsAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followMotionSetting();
}

void StudentInitialsAvatar::followMotionSetting()
{
    if (ReducedMotion::animationsDisabled()) {
        // Stopping leaves `m_turn` part-way, so the ring keeps that angle. Because `m_turn` is
        // then non-zero, the turn never starts again.
        m_ring->stop();
        return;
    }
    // One turn the first time it is shown, then it rests.
    if (!m_started && m_ring->state() == QAbstractAnimation::Stopped && m_turn == 0) {
        m_started = true;
        m_ring->start();
    }
}

void StudentInitialsAvatar::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = viewScheme();
    // When the scheme has no valid container colour, the primary pair is used instead.
    const QColor background = m_background.value_or(scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary);
    const QColor foreground =
        m_foreground.value_or(scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double r = m_radius;

    // A soft amber glow just inside the edge, under the ring.
    QRadialGradient glow(centre, r);
    // The glow is clear out to 0.75 of the radius and strongest at 0.92. It fades back to clear at
    // the edge.
    glow.setColorAt(0.75, withAlpha(palette::colour(palette::kAmber), 0 / 255.0));
    glow.setColorAt(0.92, withAlpha(palette::colour(palette::kAmber), 61 / 255.0));
    glow.setColorAt(1.0, withAlpha(palette::colour(palette::kAmber), 0 / 255.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, r, r);

    // The ring turns; the letters do not.
    QConicalGradient sweep(centre, -360.0 * m_turn);
    sweep.setColorAt(0.0, palette::colour(palette::kAmber));
    sweep.setColorAt(0.33, palette::colour(palette::kPaleGold));
    sweep.setColorAt(0.66, palette::colour(palette::kDarkAmber));
    sweep.setColorAt(1.0, palette::colour(palette::kAmber));
    // The stroke is centred half a ring width plus 1 inside the edge, so the whole ring stays
    // within the widget.
    const double ringRadius = r - 1.0 - kRingWidth / 2.0;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(sweep), kRingWidth));
    p.drawEllipse(centre, ringRadius, ringRadius);

    // The disc stops 1 pixel short of the ring's inner edge, leaving a thin gap that shows the
    // glow.
    const double inner = ringRadius - kRingWidth / 2.0 - 1.0;
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawEllipse(centre, inner, inner);

    // The letters follow the avatar's size, not the text scale.
    QFont font = this->font();
    // The size comes from the radius: a radius of 20 gives 14 px, and it is never below 1.
    font.setPixelSize(std::max(1, qRound(0.72 * r)));
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(foreground);
    p.drawText(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), Qt::AlignCenter, m_initials);
}
