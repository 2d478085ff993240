#pragma once
// Starts the helper program and talks to it through its standard output.

#include <windows.h>

#include <string>

struct ChildProcess {
    enum Flags : DWORD { Normal = 0, Debugged = 1 };

    // Starts the helper with `arguments` (the command line after the program name, as given).
    bool start(const std::wstring &arguments, DWORD flags = Normal);
    // Reads one line of the helper's output, without its end; false at the end of the output.
    bool readLine(std::string &line);
    // Waits for the helper to end (and, when debugged, runs the debug loop); -1 on time-out.
    int wait(DWORD timeoutMs = 30000);
    // Reads all of the output and waits.
    int finish(std::string *output = nullptr);
    ~ChildProcess();

    PROCESS_INFORMATION info{};
    HANDLE output = nullptr;
    bool debugged = false;
    std::string buffered;
};

std::wstring helperPath();
