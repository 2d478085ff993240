#pragma once
// The application library's entry point: the host program hands over its arguments and gets the exit code.

#include <functional>

class QWidget;

struct HostHooks {
    // Called once with the main window, created but not yet shown. When set, the host places the window
    // and shows it; when unset, the library shows it itself.
    std::function<void(QWidget *window)> windowCreated;
};

int korvaniMain(int argc, char **argv, const HostHooks &hooks = {});
