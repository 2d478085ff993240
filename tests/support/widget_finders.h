#pragma once
// Finding buttons and labels the way a user sees them: by their text, among those that show.

#include <QAbstractButton>
#include <QStringList>

class QWidget;

// Which widgets under a root count: those that show (visible to the root), or all of them.
enum class Among { Visible, All };

// The text a button shows: push, tool, radio and check buttons drawn by the style hide a lone "&" (it marks a
// shortcut) and show "&&" as one "&"; buttons that draw their own text show it as it is.
QString shownText(const QAbstractButton *button);

// The first button under `root` that shows and reads `text`, or whose accessible name starts with it.
QAbstractButton *visibleButton(const QWidget *root, const QString &text);
// Clicks that button with the mouse; false when none shows.
[[nodiscard]] bool clickButton(const QWidget *root, const QString &text);

// The first button of type Button under `root` whose text is exactly `text`; null when none (or no root).
template <class Button = QAbstractButton>
Button *buttonWithText(const QWidget *root, const QString &text, Among among = Among::Visible)
{
    if (!root) return nullptr;
    for (Button *b : root->findChildren<Button *>())
        if (shownText(b) == text && (among == Among::All || b->isVisibleTo(root))) return b;
    return nullptr;
}

// The texts of the labels under `root`, in child order.
QStringList labelTexts(const QWidget *root, Among among = Among::Visible);

// The texts of the word-wrapped labels under `root` that show and are too low for their text at their
// width: their last lines are cut off.
QStringList cutOffLabels(const QWidget *root);

// Whether `widget` lies whole inside the viewport of the nearest scroll area around it: in sight, not below
// the fold or above the top. False when no scroll area holds it.
bool wholeInScrollViewport(const QWidget *widget);
