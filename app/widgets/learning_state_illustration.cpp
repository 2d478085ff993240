/*
 * Draws a fixed-size badge: a faint disc with a thin edge, the given icon tinted in the given
 * colour at its centre, and five dots on a ring around it. The whole drawing is faded and scaled
 * about the centre by one entrance value, m_t. A QVariantAnimation runs from 0 to 1 over
 * kEntranceMs, and each step is passed through an elastic curve into m_t before a repaint. Under
 * reduced motion, m_t is set to 1 at once and the animation is never started.
 */
#include "widgets/learning_state_illustration.h"

#include "theme/current_look.h"

#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/tinted_icon.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

LearningStateIllustration::LearningStateIllustration(const QIcon &icon, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
{
    setFixedSize(kSide, kSide);
    m_controller = new QVariantAnimation(this);
    m_controller->setDuration(kEntranceMs);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = curves::elasticOut(v.toDouble());
        update();
    });
    // Returning before start() means valueChanged never fires, so the badge is painted once in its
    // final state with m_t = 1.
    if (ReducedMotion::animationsDisabled()) {
        m_t = 1.0;
        return;
    }
    m_controller->start();
}

double LearningStateIllustration::drawnOpacity() const
{
    // The elastic curve can overshoot 1, so both drawn values are clamped. The badge never grows
    // past kSide or draws more than fully opaque.
    return std::clamp(m_t, 0.0, 1.0);
}

double LearningStateIllustration::drawnScale() const
{
    return std::clamp(m_t, 0.0, 1.0);
}

QPointF LearningStateIllustration::dotCentre(int i)
{
    // Steps of 72 degrees space the five dots evenly. Dot 0 sits straight right of centre, at (56
    // + 49, 56) = (105, 56), and its 8-wide disc ends at x = 109, inside the 112 side.
    const double angle = i * 72.0 * std::numbers::pi / 180.0;
    // Screen y grows downwards, so positive angles turn towards the bottom.
    return QPointF(kSide / 2.0 + kDotRing * std::cos(angle), kSide / 2.0 + kDotRing * std::sin(angle));
}

double LearningStateIllustration::dotDiameter(int i)
{
    // Dots 0, 2 and 4 are 8 wide and dots 1 and 3 are 6 wide, so large and small alternate around
    // the ring.
    return i % 2 == 0 ? 8.0 : 6.0;
}

void LearningStateIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QPointF centre(kSide / 2.0, kSide / 2.0);
    // Translating to the centre, scaling, then translating back makes the scale shrink towards the
    // middle rather than the top-left corner.
    painter.translate(centre);
    painter.scale(drawnScale(), drawnScale());
    painter.translate(-centre);

    QColor fill = m_colour;
    fill = withAlpha(fill, 0.13);
    // On the dark page the faint disc would leave a dark icon on black.
    if (viewIsDark()) fill = tintOnWhite(fill);
    QColor edge = m_colour;
    edge = withAlpha(edge, 0.35);
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(fill);
    // The radius is 40.5 rather than 41, so the 1-pixel pen's outer half stays inside the 82-wide
    // disc.
    painter.drawEllipse(centre, kDisc / 2.0 - 0.5, kDisc / 2.0 - 0.5);

    const QPixmap icon = tintedIcon(m_icon, kIconSize, m_colour, devicePixelRatioF());
    // The icon is drawn 44 wide, from 34 to 78 on both axes. The source rect is the whole pixmap,
    // so a pixmap made at a higher device pixel ratio is scaled down into that square.
    painter.drawPixmap(QRectF(centre.x() - kIconSize / 2.0, centre.y() - kIconSize / 2.0, kIconSize, kIconSize), icon,
                       QRectF(icon.rect()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    for (int i = 0; i < 5; ++i) {
        const double r = dotDiameter(i) / 2.0;
        painter.drawEllipse(dotCentre(i), r, r);
    }
}
