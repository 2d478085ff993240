#pragma once
// Writing a window's picture to a file for review, once what it started has had time to draw.

#include <QString>

class QWidget;

// Lets the event loop run for a while (animations, queued steps).
void settleFor(int ms = 300);
// Settles, grabs the window and writes it; says on the console what it wrote or could not write.
bool saveScreenshot(QWidget &window, const QString &path);
