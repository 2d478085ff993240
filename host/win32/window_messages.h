#pragma once
// Native handling that the main window needs on top of the toolkit's own: the title bar follows each
// colour-mode change, and a DPI change gives the window exactly the rectangle Windows suggests.

#include "title_bar.h"

#include <windows.h>

namespace korvani::win32 {

// Hooks into an existing top-level window's message handling; the window's own procedure still sees
// every message. The hook removes itself when the window is destroyed. False when it could not be set.
bool attachWindowMessages(HWND window, DarkModeSetter setDarkMode = setImmersiveDarkMode);

} // namespace korvani::win32
