#pragma once
// The program's command-line arguments as UTF-8 texts for the application library.

#include <string>
#include <vector>

namespace korvani::win32 {

// Null, empty or invalid UTF-16 (an unpaired surrogate) gives an empty text. At most the first 32767
// code units are converted.
std::string WideToUtf8(const wchar_t *text);

// Splits a command line with the shell's rules and converts every argument after the program name.
// An argument that does not convert stays in its place as an empty text; a line that does not split
// gives no arguments.
std::vector<std::string> argumentsUtf8(const wchar_t *commandLine);

// argumentsUtf8 of this process's own command line.
std::vector<std::string> CommandLineArgumentsUtf8();

} // namespace korvani::win32
