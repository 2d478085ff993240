#pragma once
// The root view wrapping every page: the theme (light or dark, following the theme-mode notifier), the
// effective text scale, and the root navigator with the first page inside the app lock gate.

#include <QMainWindow>
#include <QStringList>

class AppLockGate;
class LayerStack;
class Navigator;

class KorvaniApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 460;
    static constexpr int kMinimumHeight = 480;

    KorvaniApp();
    ~KorvaniApp() override;

    Navigator *navigator() const { return m_navigator; }
    // The stack the navigator sits in; whatever must cover every page and popup goes above it.
    LayerStack *layers() const { return m_layers; }
    // Directly around the navigator: covers it, and all it shows, while the app is locked.
    AppLockGate *lockGate() const { return m_lockGate; }
    // What opening the saved progress moved out of its way, for the user to hear of.
    struct ProgressFiles {
        QString damagedCopy;    // the unreadable part cut off the file
        QString replacedFile;   // the file that had taken the progress file's name, moved aside
        QStringList setAside;   // copies of the progress that could not be used, moved aside
        QStringList replacedLastRun; // files that took the progress file's name in the last run, moved aside
    };
    // Tells the user, once the window is up, what happened to the saved progress and where each file went.
    void noticeProgressFiles(const ProgressFiles &files);

private:
    void applyLook(bool animate);
    void crossFadeFromCurrentLook();
    LayerStack *m_layers = nullptr;
    AppLockGate *m_lockGate = nullptr;
    Navigator *m_navigator = nullptr;
};
