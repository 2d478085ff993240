/*
 * Gives outside code the vertical scroll position of one attached area, which it can read, set at
 * once or ease to a target. attach stops any animation, cuts the old area's valueChanged link, and
 * forwards the new area's bar changes as scrolled. The area is held weakly, so every call checks
 * it, and the one QVariantAnimation is reused by each animateTo.
 */
#include "ui/scroll_controller.h"

#include "ui/curves.h"
#include "ui/reduced_motion.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

ScrollController::ScrollController(QObject *parent)
    : QObject(parent)
{
    m_animation = new QVariantAnimation(this);
}

void ScrollController::attach(QAbstractScrollArea *area)
{
    // Re-attaching the same area returns here, so its connection stays and an easing in progress
    // keeps running.
    if (m_area == area) return;
    m_animation->stop();
    disconnect(m_connection);
    m_area = area;
    if (area) m_connection = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollController::scrolled);
}

void ScrollController::detach(const QAbstractScrollArea *area)
{
    // A page that detaches after another page has attached leaves the newer area in place.
    if (m_area == area) attach(nullptr);
}

int ScrollController::offset() const
{
    return m_area ? m_area->verticalScrollBar()->value() : 0;
}

void ScrollController::jumpTo(int offset)
{
    m_animation->stop();
    if (m_area) m_area->verticalScrollBar()->setValue(offset);
}

void ScrollController::animateTo(int target, int durationMs)
{
    if (!m_area) return;
    const int from = offset();
    // Reduced motion, a zero or negative duration, or already being there: set at once, which also
    // stops any running easing.
    if (ReducedMotion::animationsDisabled() || durationMs <= 0 || from == target) {
        jumpTo(target);
        return;
    }
    m_animation->stop();
    m_animation->setDuration(durationMs);
    // The animation runs from 0 to 1 and each eased step is scaled onto the distance: from 100 to
    // 300, an eased 0.5 gives 200.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Drops the previous run's lambda, whose captured start and target would otherwise also set
    // the bar on every step.
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &v) {
        if (m_area) m_area->verticalScrollBar()->setValue(from + qRound((target - from) * curves::easeOutCubic(v.toDouble())));
    });
    m_animation->start();
}
