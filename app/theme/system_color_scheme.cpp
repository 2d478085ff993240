#include "theme/system_color_scheme.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <optional>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
namespace {
// What the last change announced: the platform's choice from then on.
std::optional<Qt::ColorScheme> announced;
} // namespace

bool SystemColorScheme::isDark()
{
    return announced.value_or(QGuiApplication::styleHints()->colorScheme()) == Qt::ColorScheme::Dark;
}

void SystemColorScheme::onChange(QObject *context, std::function<void()> changed)
{
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, context,
                     [changed = std::move(changed)](Qt::ColorScheme scheme) {
                         announced = scheme;
                         changed();
                     });
}

bool SystemColorScheme::announceForTesting(bool dark)
{
    emit QGuiApplication::styleHints()->colorSchemeChanged(dark ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light);
    return true;
}
#else
bool SystemColorScheme::isDark() { return false; }
void SystemColorScheme::onChange(QObject *, std::function<void()>) {}
bool SystemColorScheme::announceForTesting(bool) { return false; }
#endif
