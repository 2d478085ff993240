// A GUI program with the real program's resources and start-up pieces, driven by the Wine tests.
// Modes (first argument):
//   args ...              prints each later argument's UTF-8 bytes in hex, one line each
//   place                 opens a hidden window at the program's place; prints "x y width height visible awareness"
//   first <show>          takes the single-instance guard (exit 3 when another copy runs), opens a window
//                         titled "Korvani Learn" (show: minimized, normal) or "Other" (show: untitled),
//                         prints its handle and runs until the window is closed
//   second                the program's start: another copy runs -> raise it and exit 0; else exit 4
//   console               prepares the console; exit code 10 + source; 20 when the own console cannot be written

#include "command_line.h"
#include "console.h"
#include "hex.h"
#include "single_instance.h"
#include "window_geometry.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvani::win32;

namespace {

void writeLine(const std::string &line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createHiddenWindow(const wchar_t *title)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvaniHelperWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
}

int printArguments()
{
    const auto arguments = CommandLineArgumentsUtf8();
    // The mode itself is the first argument; the rest are what the test passed.
    for (size_t i = 1; i < arguments.size(); ++i) writeLine(hex(arguments[i]));
    return 0;
}

int place()
{
    HWND window = createHiddenWindow(kWindowTitle);
    if (!window || !placeWindow(window)) return 2;
    RECT rect{};
    GetWindowRect(window, &rect);
    const int awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    char line[128];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld %d %d", rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, IsWindowVisible(window) ? 1 : 0, awareness);
    writeLine(line);
    DestroyWindow(window);
    return 0;
}

int runFirst(const std::wstring &show)
{
    SingleInstanceGuard guard;
    if (guard.anotherCopyRuns()) return 3;
    HWND window = createHiddenWindow(show == L"untitled" ? L"Other" : kWindowTitle);
    if (!window) return 2;
    if (show == L"minimized") ShowWindow(window, SW_SHOWMINIMIZED);
    else if (show == L"normal") ShowWindow(window, SW_SHOWNORMAL);
    writeLine(std::to_string(reinterpret_cast<uintptr_t>(window)));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int runSecond()
{
    SingleInstanceGuard guard;
    if (!guard.anotherCopyRuns()) return 4;
    raiseRunningCopy();
    return 0;
}

int console()
{
    const ConsoleSource source = prepareConsole();
    if (source == ConsoleSource::Own) {
        if (!GetConsoleWindow() || std::fputs("console\n", stdout) < 0 || std::fflush(stdout) != 0) return 20;
    }
    return 10 + int(source);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring mode = count > 1 ? arguments[1] : L"";
    const std::wstring option = count > 2 ? arguments[2] : L"";
    LocalFree(arguments);

    if (mode == L"args") return printArguments();
    if (mode == L"place") return place();
    if (mode == L"first") return runFirst(option);
    if (mode == L"second") return runSecond();
    if (mode == L"console") return console();
    return 100;
}
