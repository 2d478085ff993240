#pragma once
// Where the main window opens: a fixed place and size at 96 DPI, scaled to the DPI of the monitor
// nearest to that place.

#include <windows.h>

namespace korvani::win32 {

inline constexpr POINT kWindowOrigin{10, 10};
inline constexpr SIZE kWindowSize{1280, 720};

// Each of x, y, width and height times dpi / 96, truncated toward zero.
RECT scaledWindowRect(POINT origin, SIZE size, UINT dpi);

// The effective DPI of the monitor nearest to `point`; 96 when the system cannot tell.
UINT dpiNearestTo(POINT point);

// Moves and sizes the window to its scaled place without showing or activating it.
bool placeWindow(HWND window, POINT origin = kWindowOrigin, SIZE size = kWindowSize);

// Gives the window exactly the rectangle that Windows suggests after a DPI change.
void applySuggestedRect(HWND window, const RECT &suggested);

} // namespace korvani::win32
