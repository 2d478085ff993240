#pragma once
// The root view wrapping every page: the theme (light or dark, following the theme-mode notifier), the
// effective text scale, and the root navigator with the first page.

#include <QMainWindow>

class LayerStack;
class Navigator;

class KorvaniApp : public QMainWindow {
    Q_OBJECT
public:
    KorvaniApp();
    ~KorvaniApp() override;

    Navigator *navigator() const { return m_navigator; }
    // The stack the navigator sits in; whatever must cover every page and popup goes above it.
    LayerStack *layers() const { return m_layers; }
    // Tells the user, once the window is up, that part of the saved progress could not be read and
    // where the copy of it was kept.
    void noticeUnreadableProgress(const QString &copyPath);

private:
    void applyLook(bool animate);
    void crossFadeFromCurrentLook();
    LayerStack *m_layers = nullptr;
    Navigator *m_navigator = nullptr;
};
