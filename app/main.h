#pragma once
// The application library's entry point: the host program hands over its arguments and gets the exit code.

#include "korvani_app.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;

struct HostHooks {
    // Called once with the main window, created but not yet shown. When set, the host places the window
    // and shows it; when unset, the library shows it itself.
    std::function<void(QWidget *window)> windowCreated;
};

int korvaniMain(int argc, char **argv, const HostHooks &hooks = {});

// Start-up once the Qt application exists: the system-UI mode, the store, the stored preferences, the
// hosted-auth client (its failure only means nobody is signed in), then the root view (not yet shown).
// Without a store the app cannot run: the window is null and `error` says why, in words for the user.
struct Startup {
    std::unique_ptr<KorvaniApp> window;
    QString error;
};
QCoro::Task<Startup> startApplication();

// Reminders are set up once the window shows, without holding it up; a failure ends the set-up quietly.
QCoro::Task<> setUpReminders();

// The box that tells why the app cannot start. The text names the user's own folder, so it shows as plain
// text, whatever that path looks like.
std::unique_ptr<QMessageBox> startupErrorBox(const QString &error);
