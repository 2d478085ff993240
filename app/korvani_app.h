#pragma once
// The root view wrapping every page: the theme (light or dark, following the theme-mode notifier), the
// effective text scale, and the root navigator with the first page inside the app lock gate.

#include <QMainWindow>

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
    // Tells the user, once the window is up, that part of the saved progress could not be read and
    // where the copy of it was kept.
    void noticeUnreadableProgress(const QString &copyPath);

private:
    void applyLook(bool animate);
    void crossFadeFromCurrentLook();
    LayerStack *m_layers = nullptr;
    AppLockGate *m_lockGate = nullptr;
    Navigator *m_navigator = nullptr;
};
