#include "child_process.h"

#include "single_instance.h"

#include <algorithm>

std::wstring helperPath()
{
    std::wstring path = korvani::win32::programPath();
    path.resize(path.find_last_of(L'\\') + 1);
    return path + L"host_win32_helper.exe";
}

bool ChildProcess::start(const std::wstring &arguments, DWORD flags)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&output, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);

    std::wstring commandLine = L"\"" + helperPath() + L"\" " + arguments;
    debugged = flags & Debugged;
    // Like Windows with a GUI program, Wine then hands the helper no console; it has to attach itself.
    const BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                   DETACHED_PROCESS | (debugged ? DEBUG_ONLY_THIS_PROCESS : 0), nullptr, nullptr, &startup, &info);
    CloseHandle(writeEnd);
    return ok;
}

bool ChildProcess::readLine(std::string &line)
{
    for (;;) {
        const size_t end = buffered.find('\n');
        if (end != std::string::npos) {
            line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // The output ends when the helper has ended and its pipe is drained, not when every write end is
        // closed: a process that the helper's first window starts (the desktop) inherits the write end and
        // outlives it, so a blocking read would never return.
        DWORD available = 0;
        const bool open = PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr);
        if (open && available == 0) {
            if (WaitForSingleObject(info.hProcess, 0) != WAIT_OBJECT_0) {
                Sleep(5);
                continue;
            }
            // Ended: whatever it wrote last is in the pipe by now.
            if (!PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr)) available = 0;
        }
        char chunk[512];
        DWORD read = 0;
        if (!open || available == 0 ||
            !ReadFile(output, chunk, DWORD(std::min<size_t>(sizeof chunk, available)), &read, nullptr) || read == 0) {
            line.swap(buffered);
            buffered.clear();
            return !line.empty();
        }
        buffered.append(chunk, read);
    }
}

int ChildProcess::wait(DWORD timeoutMs)
{
    if (!info.hProcess) return -1;
    if (debugged) {
        // A minimal debugger: let every event pass until the helper exits.
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        for (;;) {
            DEBUG_EVENT event{};
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline || !WaitForDebugEvent(&event, DWORD(deadline - now))) return -1;
            DWORD status = DBG_CONTINUE;
            if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
                event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            if (exited) break;
        }
    }
    if (WaitForSingleObject(info.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return int(code);
}

int ChildProcess::finish(std::string *all)
{
    // A debugged helper stops at each debug event, so its output can be read only after the debug loop.
    std::string text;
    std::string line;
    if (!debugged)
        while (readLine(line)) text += line + "\n";
    const int code = wait();
    if (debugged)
        while (readLine(line)) text += line + "\n";
    if (all) *all = text;
    return code;
}

ChildProcess::~ChildProcess()
{
    if (info.hProcess) {
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    if (output) CloseHandle(output);
}
