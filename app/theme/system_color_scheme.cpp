/*
 * Reads the platform's light or dark choice from QStyleHints where Qt has it.
 */
#include "theme/system_color_scheme.h"

#include <QGuiApplication>
#include <QStyleHints>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
bool SystemColorScheme::isDark()
{
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
}

void SystemColorScheme::onChange(QObject *context, std::function<void()> changed)
{
    // The connection ends with `context`; `changed` is moved into the lambda, which owns it from
    // then on.
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, context,
                     [changed = std::move(changed)] { changed(); });
}
#else
// Before Qt 6.5, onChange drops `changed` without ever running it.
bool SystemColorScheme::isDark() { return false; }
void SystemColorScheme::onChange(QObject *, std::function<void()>) {}
#endif
