/*
 * Wraps a child widget and fades it in while it rises into place, using a `TransformEffect`. One
 * animation runs from 0 to 1 over duration + step × index. `shapedProgress` turns that into eased
 * progress that begins only after the item's delay, and `render` sets the opacity and downward
 * offset from it. While animations are disabled, `render` draws the finished state.
 */
#include "widgets/fade_slide_in.h"

#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/transform_effect.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

FadeSlideIn::FadeSlideIn(QWidget *child, int index, int durationMs, int stepMs, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_index(index)
    , m_durationMs(durationMs)
    , m_stepMs(stepMs)
    , m_totalMs(durationMs + stepMs * index)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_effect = new TransformEffect(this);
    setGraphicsEffect(m_effect);

    m_controller = new QVariantAnimation(this);
    m_controller->setDuration(m_totalMs);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // For example, index 2 with 420 ms and a 60 ms step gives a 120 ms delay in 540 ms, so the
        // eased interval starts at 120/540 ≈ 0.22 of the whole run.
        m_progress = shapedProgress(v.toDouble(), m_index, m_durationMs, m_stepMs);
        render();
    });
    // A change to the motion setting redraws at once, without waiting for the next animation step.
    connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, [this] { render(); });
    // With a total of zero the item is shown finished from the start; otherwise it starts
    // invisible and lowered.
    m_progress = m_totalMs == 0 ? 1.0 : 0.0;
    render();
    m_controller->start();
}

double FadeSlideIn::shapedProgress(double t, int index, int durationMs, int stepMs)
{
    const int delay = stepMs * index;
    const int total = durationMs + delay;
    const double begin = total == 0 ? 0.0 : double(delay) / double(total);
    return curves::interval(begin, 1.0, t, curves::easeOutCubic);
}

double FadeSlideIn::opacity() const
{
    return m_effect->opacity();
}

double FadeSlideIn::offset() const
{
    return m_effect->offset().y();
}

void FadeSlideIn::render()
{
    const bool still = ReducedMotion::animationsDisabled();
    const double p = still ? 1.0 : m_progress;
    m_effect->setOpacity(p);
    // The offset follows the child's current height: a 100 px child at progress 0 is drawn 6 px
    // below its place.
    m_effect->setOffset(QPointF(0, (1.0 - p) * kRise * m_child->height()));
}
