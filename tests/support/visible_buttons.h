#pragma once
// Finding and pressing buttons the way a user sees them: by their text, among those that show.

#include <QString>

class QAbstractButton;
class QWidget;

// The first button under `root` that shows and reads `text`, or whose accessible name starts with it.
QAbstractButton *visibleButton(const QWidget *root, const QString &text);
// Clicks that button with the mouse; false when none shows.
[[nodiscard]] bool clickButton(const QWidget *root, const QString &text);
