#pragma once
// Lets parts of the application hold the window open: a request to close it asks each guard first. A guard
// that refuses may start its own asking and, once the user agrees, close the window past the guards.

#include <functional>

class QWidget;

namespace windowclose {

// Answers whether the window may close now.
using Guard = std::function<bool(QWidget *window)>;

// Kept for the life of the process.
void addGuard(Guard guard);
// From now on, a request to close `window` asks the guards first.
void guard(QWidget *window);
// Closes `window` without asking the guards: for a guard whose own question the user answered.
void closeAnyway(QWidget *window);

} // namespace windowclose
