/*
 * Answers whether animations are off: the test override when set, else the platform flag. That
 * flag is read at construction and again on each application activation. refresh and the override
 * emit changed only when the effective answer flips.
 */
#include "ui/reduced_motion.h"

#include <QCoreApplication>
#include <QEvent>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

ReducedMotion &ReducedMotion::instance()
{
    // Allocated once and never deleted, so asking stays valid until the process ends.
    static ReducedMotion *motion = new ReducedMotion;
    return *motion;
}

ReducedMotion::ReducedMotion()
    : m_platform(platformDisablesAnimations())
{
    // The setting can change while the app runs; it is read again whenever the app is brought forward.
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool ReducedMotion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationActivate) refresh();
    return false;
}

bool ReducedMotion::disabled() const
{
    return m_override.value_or(m_platform);
}

void ReducedMotion::refresh()
{
    const bool before = disabled();
    m_platform = platformDisablesAnimations();
    if (disabled() != before) emit changed(disabled());
}

void ReducedMotion::setOverrideForTesting(std::optional<bool> value)
{
    const bool before = disabled();
    m_override = value;
    if (disabled() != before) emit changed(disabled());
}

bool ReducedMotion::platformDisablesAnimations()
{
#ifdef Q_OS_WIN
    BOOL animate = TRUE;
    // Only Windows is queried; when that call fails, and on other platforms, animations count as
    // on.
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return !animate;
#endif
    return false;
}
