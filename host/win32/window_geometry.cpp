/*
 * Places the main window: the 96-DPI origin and size are scaled by the effective DPI of the
 * monitor nearest the origin, then applied without changing z-order or activation.
 */
#include "window_geometry.h"

#include <shellscalingapi.h>

namespace korvani::win32 {

RECT scaledWindowRect(POINT origin, SIZE size, UINT dpi)
{
    // For example, at 144 DPI the scale is 1.5, so origin (10, 10) and size 1280 by 720 give the
    // rectangle from (15, 15) to (1935, 1095).
    const double scale = dpi / 96.0;
    const LONG x = LONG(origin.x * scale);
    const LONG y = LONG(origin.y * scale);
    return RECT{x, y, x + LONG(size.cx * scale), y + LONG(size.cy * scale)};
}

UINT dpiNearestTo(POINT point)
{
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) return 96;
    return dpiX;
}

bool placeWindow(HWND window, POINT origin, SIZE size)
{
    const RECT rect = scaledWindowRect(origin, size, dpiNearestTo(origin));
    return SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void applySuggestedRect(HWND window, const RECT &suggested)
{
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace korvani::win32
