/*
 * Makes a badge bob by moving it up and down with a `TransformEffect`. `SwingController` is an
 * open-ended animation (duration −1) whose value folds elapsed time into a 0 → 1 → 0 triangle, one
 * leg per `swingMs`. `FloatingBadge` passes that value through an ease-in-out into an offset of up
 * to ± amplitude. When animations are disabled, the controller is stopped and the offset drawn is
 * zero; a later start resumes from the stopped value.
 */
#include "widgets/floating_badge.h"

#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/transform_effect.h"
#include "widgets/brand_badge.h"

#include <QVBoxLayout>
#include <cmath>

SwingController::SwingController(int swingMs, double initialValue, QObject *parent)
    : QAbstractAnimation(parent)
    , m_swingMs(qMax(1, swingMs))
    , m_value(initialValue)
    , m_startValue(initialValue)
{
}

double SwingController::valueAfter(double from, qint64 elapsedMs, int swingMs)
{
    // Unfolded, the swing is a line going up for ever; fold it back into 0..1.
    const double unfolded = from + double(elapsedMs) / double(qMax(1, swingMs));
    // For example, from 0.5 after 700 ms with a 1000 ms swing: unfolded 1.2, phase 1.2, value 0.8
    // on the way down; after 1500 ms it is 2.0, so the value is 0.
    const double phase = std::fmod(unfolded, 2.0);
    return phase <= 1.0 ? phase : 2.0 - phase;
}

void SwingController::updateCurrentTime(int currentTime)
{
    m_value = valueAfter(m_startValue, currentTime, m_swingMs);
    emit valueChanged(m_value);
}

void SwingController::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    // Each start goes on from the value where it stopped.
    if (newState == Running && oldState == Stopped) m_startValue = m_value;
}

FloatingBadge::FloatingBadge(int swingMs, double initialPhase, double amplitude, BrandBadge *child, QWidget *parent)
    : QWidget(parent)
    , m_amplitude(amplitude)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_effect = new TransformEffect(this);
    setGraphicsEffect(m_effect);
    m_controller = new SwingController(swingMs, initialPhase, this);
    connect(m_controller, &SwingController::valueChanged, this, [this] { render(); });
    connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, [this] { followMotionSetting(); });
    followMotionSetting();
}

double FloatingBadge::offsetFor(double value, double amplitude)
{
    // (eased − 0.5) × 2 spans −1..1, so the offset spans −amplitude..+amplitude; a negative y
    // draws the badge above its resting place.
    return (curves::easeInOut(value) - 0.5) * 2.0 * amplitude;
}

double FloatingBadge::offset() const
{
    return m_effect->offset().y();
}

void FloatingBadge::followMotionSetting()
{
    if (ReducedMotion::animationsDisabled())
        m_controller->stop();
    else if (m_controller->state() != QAbstractAnimation::Running)
        m_controller->start();
    // The redraw runs on both branches, so disabling motion puts the badge back at rest at once.
    render();
}

void FloatingBadge::render()
{
    const bool still = ReducedMotion::animationsDisabled();
    m_effect->setOffset(QPointF(0, still ? 0.0 : offsetFor(m_controller->value(), m_amplitude)));
}
