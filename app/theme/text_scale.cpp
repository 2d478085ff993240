/*
 * Keeps one process-wide text scale: the platform's text size times the user's font-scale
 * preference, clamped to kMin..kMax. It recomputes on a preference change and when the application
 * is activated, and emits changed only when the product moves.
 */
#include "theme/text_scale.h"

#include "theme/theme_preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <algorithm>

namespace {
std::optional<double> g_platformOverride;
}

TextScale &TextScale::instance()
{
    // A function-local static pointer: built on first call and never destroyed at exit.
    static auto *scale = new TextScale;
    return *scale;
}

// If instance() first runs before a QCoreApplication exists, no event filter is installed and
// activation never re-reads the platform.
TextScale::TextScale()
{
    // Seeded first, so the first reconsider compares against the starting value.
    m_lastEffective = effective();
    connect(&fontScaleNotifier(), &FontScaleNotifier::changed, this, [this] { reconsider(); });
    // The platform's setting can change while the app runs; it is read again when the app comes forward.
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TextScale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationActivate) reconsider();
    return false;
}

void TextScale::reconsider()
{
    const double now = effective();
    // An exact comparison: the same inputs give the same double, so a repeated activation emits
    // nothing.
    if (now == m_lastEffective) return;
    m_lastEffective = now;
    emit changed(now);
}

double TextScale::clampedProduct(double platformScale, double userScale)
{
    // For example a platform 1.5 times a user 1.2 gives 1.8, before the clamp.
    return std::clamp(platformScale * userScale, kMin, kMax);
}

double TextScale::platformScale()
{
    if (g_platformOverride) return *g_platformOverride;
#ifdef Q_OS_WIN
    // Settings > Accessibility > Text size, stored as a percentage from 100 to 225.
    QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                            QSettings::NativeFormat);
    bool ok = false;
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
    // A missing value reads as 100, giving 1.0; zero, negative or non-numeric data falls through
    // to 1.0 too.
    if (ok && percent > 0) return percent / 100.0;
#endif
    return 1.0;
}

double TextScale::effective()
{
    return clampedProduct(platformScale(), fontScaleNotifier().value());
}

void TextScale::setPlatformScaleForTesting(std::optional<double> scale)
{
    // Passing nullopt returns to the platform reading; reconsider then emits only if the effective
    // scale changed.
    g_platformOverride = scale;
    instance().reconsider();
}
