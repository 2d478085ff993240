#pragma once
// The title bar follows the user's app colour mode.

#include <windows.h>

#include <optional>

namespace korvani::win32 {

using DarkModeSetter = HRESULT (*)(HWND window, BOOL dark);

// Sets the window manager's immersive dark-mode attribute of the window.
HRESULT setImmersiveDarkMode(HWND window, BOOL dark);

// The user's "AppsUseLightTheme" choice; nothing when it is missing or not a 32-bit number.
std::optional<DWORD> appsUseLightTheme();

// Dark title bar when apps use the dark mode (value 0), light for any other value; an unreadable value
// leaves the title bar as the system draws it.
void SyncTitleBarTheme(HWND window, DarkModeSetter setDarkMode = setImmersiveDarkMode);

} // namespace korvani::win32
