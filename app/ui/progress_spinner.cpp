/*
 * Turns a 270-degree arc by driving its start angle with an endless 0 to 360 animation that runs
 * only while the widget shows. The ink is a fixed colour, the palette's highlight, or the parent
 * button's label colour, read at paint time.
 */
#include "ui/progress_spinner.h"

#include "ui/reduced_motion.h"

#include <QPainter>
#include <QVariantAnimation>

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(kTurnMs);
    // Loops forever until hideEvent stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toDouble();
        update();
    });
}

void ProgressSpinner::setLook(int side, double stroke, const QColor &colour)
{
    setFixedSize(side, side);
    m_stroke = stroke;
    m_colour = colour;
    m_labelInk = false;
    update();
}

void ProgressSpinner::setLookOfLabel(int side, double stroke)
{
    setLook(side, stroke, QColor());
    // This must follow setLook, which clears the flag.
    m_labelInk = true;
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With animations off, the timer never starts and the arc stays at its last angle; at first
    // that puts its start at the top.
    if (!ReducedMotion::animationsDisabled()) m_turn->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    // A hidden spinner must not keep a timer running for nothing.
    m_turn->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An inset of one eighth leaves room for the pen; a side of 40 gives a 30 px ring box.
    const double inset = width() / 8.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor ink = m_colour.isValid() ? m_colour : palette().color(QPalette::Highlight);
    // The button's palette is read on each paint, using the disabled group while the button is
    // disabled.
    if (const QWidget *button = parentWidget(); m_labelInk && button)
        ink = button->palette().color(button->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    QPen pen(ink, m_stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Qt measures arcs in 1/16 degree, counter-clockwise; turn clockwise.
    p.drawArc(r, int(-m_angle * 16) + 90 * 16, 270 * 16);
}
