/*
 * Subclasses a native window by swapping in its own window procedure and keeping the previous one
 * in a hook found again through a window property. It reapplies the suggested rectangle on DPI
 * changes, syncs the title bar on colour changes, and on WM_NCDESTROY restores the previous
 * procedure and frees the hook.
 */
#include "window_messages.h"

#include "window_geometry.h"

#include <dwmapi.h>

namespace korvani::win32 {

namespace {

constexpr wchar_t kHookProperty[] = L"KorvaniLearnWindowHook";

struct WindowHook {
    WNDPROC previous;
    DarkModeSetter setDarkMode;
};

LRESULT CALLBACK hookedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *hook = static_cast<WindowHook *>(GetPropW(window, kHookProperty));
    // Without the property there is no previous procedure to call, so the default one handles the
    // message.
    if (!hook) return DefWindowProcW(window, message, wParam, lParam);
    // The previous procedure is copied out because WM_NCDESTROY deletes the hook before the final
    // call.
    const WNDPROC previous = hook->previous;

    switch (message) {
    case WM_DPICHANGED: {
        // The toolkit rescales first; the suggested rectangle is applied last so that it is what stays.
        const RECT suggested = *reinterpret_cast<const RECT *>(lParam);
        CallWindowProcW(previous, window, message, wParam, lParam);
        applySuggestedRect(window, suggested);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        SyncTitleBarTheme(window, hook->setDarkMode);
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, kHookProperty);
        delete hook;
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

} // namespace

bool attachWindowMessages(HWND window, DarkModeSetter setDarkMode)
{
    // A window that already carries the property is refused, so its procedure is never wrapped
    // twice.
    if (!IsWindow(window) || GetPropW(window, kHookProperty)) return false;
    auto *hook = new WindowHook{nullptr, setDarkMode};
    if (!SetPropW(window, kHookProperty, hook)) {
        delete hook;
        return false;
    }
    // SetWindowLongPtrW returns zero both on failure and when there was no previous value, so the
    // last error is cleared first to tell the two apart.
    SetLastError(0);
    const LONG_PTR previous = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hookedProcedure));
    if (previous == 0 && GetLastError() != 0) {
        RemovePropW(window, kHookProperty);
        delete hook;
        return false;
    }
    hook->previous = reinterpret_cast<WNDPROC>(previous);
    return true;
}

} // namespace korvani::win32
