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
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toDouble();
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
    QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Qt measures arcs in 1/16 degree, counter-clockwise; turn clockwise.
    p.drawArc(r, int(-m_angle * 16) + 90 * 16, 270 * 16);
}
