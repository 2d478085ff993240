/*
 * Wraps one child widget in a card that reacts to the left mouse button: a press shows a
 * translucent highlight and starts shrinking the card, and a release inside the card runs the
 * action. Press, move and release all go through setPressed, the only place that changes the
 * pressed flag, the highlight and the scale animation, so the three always agree. The animation
 * drives a transform effect's scale from its current value to targetScale, so letting go midway
 * turns the shrink around without a jump. Without an action, presses fall through to QWidget and
 * nothing reacts.
 */
#include "widgets/bouncy_tap.h"

#include "theme/current_look.h"
#include "ui/curves.h"
#include "ui/haptics.h"
#include "ui/transform_effect.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The pressed highlight over the child, in the tap's shape.
class Highlight : public QWidget {
public:
    Highlight(double radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        // Mouse events pass through the highlight, so presses that land on it still reach
        // BouncyTap underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        // The palette's text colour at a tenth of its opacity, so the overlay tints the child with
        // the current ink rather than a fixed grey.
        ink = withAlpha(ink, 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    double m_radius;
};
} // namespace

BouncyTap::BouncyTap(QWidget *child, std::function<void()> onTap, double borderRadius, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The highlight stays out of the layout; resizeEvent sizes it by hand to cover the whole card.
    m_highlight = new Highlight(borderRadius, this);
    m_effect = new TransformEffect(this);
    setGraphicsEffect(m_effect);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kScaleMs);
    QEasingCurve easeOut;
    // The custom curve routes the easing through curves::easeOut, so the shrink and the spring
    // back both follow that curve.
    easeOut.setCustomType([](qreal t) -> qreal { return curves::easeOut(t); });
    m_animation->setEasingCurve(easeOut);
    // Each step writes the scale into the effect, which is why scale() reports the scale drawn
    // right now, even partway through the animation.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_effect->setScale(v.toDouble()); });
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

double BouncyTap::scale() const
{
    return m_effect->scale();
}

void BouncyTap::setPressed(bool pressed)
{
    // Repeated calls with the same state return here, so a stream of move events cannot restart
    // the animation.
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    m_highlight->setVisible(pressed);
    m_highlight->raise();
    m_animation->stop();
    // The animation starts from wherever the effect is now: released at 0.97 while shrinking
    // towards 0.94, it runs 0.97 to 1.0 over the full 110 ms.
    m_animation->setStartValue(m_effect->scale());
    m_animation->setEndValue(targetScale());
    m_animation->start();
}

void BouncyTap::mousePressEvent(QMouseEvent *event)
{
    if (!m_onTap || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Haptics::selectionClick();
    m_pressPos = event->position().toPoint();
    setPressed(true);
}

void BouncyTap::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The press is cancelled once the pointer leaves the card or strays past the drag distance,
    // measured as a Manhattan length: with a distance of 10, moving 6 right and 5 down gives 11
    // and cancels.
    if (m_pressed && (!rect().contains(pos) || (pos - m_pressPos).manhattanLength() > QApplication::startDragDistance()))
        setPressed(false);
    QWidget::mouseMoveEvent(event);
}

void BouncyTap::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after a cancelled press, or with no action, does nothing here.
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setPressed(false);
    // The card springs back before the action runs, and the action runs only when the release
    // falls inside the card.
    if (rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

void BouncyTap::resizeEvent(QResizeEvent *)
{
    m_highlight->setGeometry(rect());
}
