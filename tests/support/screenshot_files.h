#pragma once
// Writing a window's picture to a file for review, once what it started has had time to draw.

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Lets the event loop run for a while (animations, queued steps).
void settleFor(int ms = 300);
// Settles, grabs the window and writes it; says on the console what it wrote or could not write.
bool saveScreenshot(QWidget &window, const QString &path);

// The sizes the pages that must fit are pictured at: the smallest window, and wide.
inline const QSize kWideWindow(1366, 800);
inline const QSize kSmallWindow(460, 480);

// Pictures the window wide, then small, as `<stem>_wide.png` and `<stem>_small.png`: each after a resize,
// a settle of `settleMs` and `arrange` (a scroll, say). Leaves the window wide.
bool saveWideAndSmall(QWidget &window, const QString &stem, int settleMs, const std::function<void()> &arrange = {});
