#pragma once
// A console for diagnostics: the one of the process that started the program, or a new one when the
// program runs under a debugger without one.

namespace korvani::win32 {

enum class ConsoleSource { None, Parent, Own };

// Opens a console of its own and points standard output and error at it. False when none could be opened.
bool AttachDebugConsole();

ConsoleSource prepareConsole();

} // namespace korvani::win32
