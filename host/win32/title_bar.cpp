/*
 * Reads the user's app colour setting from the registry and sets the window's dark-mode attribute
 * to match, through a setter that callers can swap.
 */
#include "title_bar.h"

#include <dwmapi.h>

namespace korvani::win32 {

namespace {
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
} // namespace

HRESULT setImmersiveDarkMode(HWND window, BOOL dark)
{
    return DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
}

std::optional<DWORD> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void SyncTitleBarTheme(HWND window, DarkModeSetter setDarkMode)
{
    const auto light = appsUseLightTheme();
    if (!light) return;
    // For example, a stored 0 gives TRUE (dark), while 1 or any other value gives FALSE.
    setDarkMode(window, *light == 0 ? TRUE : FALSE);
}

} // namespace korvani::win32
