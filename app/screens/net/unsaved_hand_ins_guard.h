#pragma once
// The window's close while the exam host holds hand-ins the store has not taken yet: closing the program
// asks first, naming them. The question follows the list while it is open, and once nothing waits the
// program closes, as the teacher asked.

class QWidget;

namespace unsavedhandins {

// A guard of the window's close (ui/window_close_guard): true when the window may close now.
bool mayCloseWindow(QWidget *window);

} // namespace unsavedhandins
