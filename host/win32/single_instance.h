#pragma once
// One running copy of the program per session: a named mutex marks the first copy, and a second start
// brings the first copy's window forward instead of running.

#include <windows.h>

#include <string>

namespace korvani::win32 {

inline constexpr wchar_t kSingleInstanceMutex[] = L"KorvaniLearnSingleInstance";
inline constexpr wchar_t kWindowTitle[] = L"Korvani Learn";

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const wchar_t *mutexName = kSingleInstanceMutex);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // False also when the mutex could not be created: the program then runs without a guard.
    bool anotherCopyRuns() const { return m_anotherCopy; }

private:
    HANDLE m_mutex = nullptr;
    bool m_anotherCopy = false;
};

// The full path of this process's executable.
std::wstring programPath();
// The full path of another process's executable; empty when it cannot be read.
std::wstring processImagePath(DWORD processId);

// A top-level window titled exactly `title` whose process runs the executable at `programFile`.
// The toolkit names its window classes itself, so the program file stands in for a class name.
HWND findProgramWindow(const wchar_t *title, const std::wstring &programFile);

// Restores the running copy's window when it is minimised and brings it to the foreground.
// False when no such window exists yet (the first copy may still be starting).
bool raiseRunningCopy(const wchar_t *title = kWindowTitle);

} // namespace korvani::win32
