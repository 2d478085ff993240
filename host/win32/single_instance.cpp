/*
 * Guards against a second copy with a named mutex, and lets a second start find the first copy's
 * window to bring forward. A window counts as the program's only when its title matches exactly
 * and its process runs the same executable file, compared ordinally without regard to case.
 */
#include "single_instance.h"

#include <cwchar>

namespace korvani::win32 {

SingleInstanceGuard::SingleInstanceGuard(const wchar_t *mutexName)
{
    // Asks to own the mutex at creation; when it already exists, the call still returns a handle,
    // sets ERROR_ALREADY_EXISTS and grants no ownership.
    m_mutex = CreateMutexW(nullptr, TRUE, mutexName);
    m_anotherCopy = m_mutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (!m_mutex) return;
    // A second copy opened the mutex without owning it: there is nothing to release.
    if (!m_anotherCopy) ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
}

std::wstring programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    // A result that fills the whole buffer may be cut short, so the buffer doubles (260, 520, and
    // so on up to 33280); once it has grown past 32768, a full buffer gives an empty path.
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring processImagePath(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    std::wstring path(32768, L'\0');
    DWORD length = DWORD(path.size());
    const bool ok = QueryFullProcessImageNameW(process, 0, path.data(), &length);
    CloseHandle(process);
    if (!ok) return {};
    path.resize(length);
    return path;
}

namespace {

struct WindowSearch {
    const wchar_t *title;
    const std::wstring *programFile;
    HWND found = nullptr;
};

bool hasExactTitle(HWND window, const wchar_t *title)
{
    const int wanted = int(std::wcslen(title));
    // Comparing lengths first rejects most windows without reading their text.
    if (GetWindowTextLengthW(window) != wanted) return false;
    std::wstring text(size_t(wanted) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), int(text.size()));
    return length == wanted && std::wmemcmp(text.data(), title, size_t(wanted)) == 0;
}

bool samePath(const std::wstring &a, const std::wstring &b)
{
    // An empty path, as from a process that could not be opened, never matches.
    return !a.empty() && CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

BOOL CALLBACK considerWindow(HWND window, LPARAM context)
{
    auto *search = reinterpret_cast<WindowSearch *>(context);
    if (!hasExactTitle(window, search->title)) return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!samePath(processImagePath(processId), *search->programFile)) return TRUE;
    search->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}

} // namespace

HWND findProgramWindow(const wchar_t *title, const std::wstring &programFile)
{
    WindowSearch search{title, &programFile};
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool raiseRunningCopy(const wchar_t *title)
{
    HWND window = findProgramWindow(title, programPath());
    if (!window) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

} // namespace korvani::win32
