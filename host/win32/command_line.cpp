/*
 * Turns the process's UTF-16 command line into UTF-8 texts: the shell's rules split it, the
 * program name is dropped, and each remaining argument goes through WideToUtf8.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace korvani::win32 {

namespace {
constexpr size_t kMaxUnits = 32767;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text) return {};
    // The capped length is passed as an explicit count, so the conversion stops at 32767 units and
    // no terminating zero is written into the result.
    const int units = int(wcsnlen(text, kMaxUnits));
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(size_t(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), length, nullptr, nullptr) != length)
        return {};
    return utf8;
}

std::vector<std::string> argumentsUtf8(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (!split) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(WideToUtf8(split[i]));
    LocalFree(split);
    return arguments;
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    return argumentsUtf8(GetCommandLineW());
}

} // namespace korvani::win32
