#pragma once
// The platform's own choice of light or dark, the same on each Qt: Qt 6.5 and later report it and its
// changes; Qt 6.4 reports neither, so there it reads as light and never changes.

#include <functional>

class QObject;

namespace SystemColorScheme {
// Whether the platform asks for dark now.
bool isDark();
// Runs `changed` after each change of the platform's choice, for as long as `context` lives.
void onChange(QObject *context, std::function<void()> changed);
} // namespace SystemColorScheme
