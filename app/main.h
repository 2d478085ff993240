#pragma once
// The application library's entry point and its root view: the host program hands over its arguments
// and gets the exit code.

#include <QCoroTask>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class LayerStack;
class Navigator;

struct HostHooks {
    // Called once with the main window, created but not yet shown. When set, the host places the window
    // and shows it; when unset, the library shows it itself.
    std::function<void(QWidget *window)> windowCreated;
};

int korvaniMain(int argc, char **argv, const HostHooks &hooks = {});

// The root view wrapping every page: the theme (light or dark, following the theme-mode notifier), the
// effective text scale, and the root navigator with the first page.
class AppTheme;
struct ColorScheme;

// The colour scheme of the look shown now.
const ColorScheme &viewScheme();

class KorvaniApp : public QMainWindow {
    Q_OBJECT
public:
    KorvaniApp();
    ~KorvaniApp() override;

    Navigator *navigator() const { return m_navigator; }
    // The stack the navigator sits in; whatever must cover every page and popup goes above it.
    LayerStack *layers() const { return m_layers; }
    // The light look unless the mode is dark (or follows a dark platform).
    static bool viewIsDark();
    // The look shown now; both looks are built once (a colour scheme takes many tone solves to make).
    static const AppTheme &viewTheme();

private:
    void applyLook(bool animate);
    void crossFadeFromCurrentLook();
    LayerStack *m_layers = nullptr;
    Navigator *m_navigator = nullptr;
};

// Start-up once the Qt application exists: the system-UI mode, the store, the stored preferences, the
// hosted-auth client (its failure only means nobody is signed in), then the root view (not yet shown).
// Without a store the app cannot run: the window is null and `error` says why, in words for the user.
struct Startup {
    std::unique_ptr<KorvaniApp> window;
    QString error;
};
QCoro::Task<Startup> startApplication();
