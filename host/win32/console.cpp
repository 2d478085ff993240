/*
 * Gives the program a console for diagnostics: the parent process's console when it has one,
 * otherwise a new one, but only under a debugger.
 */
#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace korvani::win32 {

bool AttachDebugConsole()
{
    if (!AllocConsole()) return false;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    // Keeps the C++ streams in step with the reopened C streams.
    std::ios::sync_with_stdio();
    return true;
}

ConsoleSource prepareConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) return ConsoleSource::Parent;
    if (IsDebuggerPresent() && AttachDebugConsole()) return ConsoleSource::Own;
    return ConsoleSource::None;
}

} // namespace korvani::win32
