#pragma once
// Keep narration from talking on after the learner has left the page that started it, or the app:
// one observer on the root navigator, one wrapper that follows the app's lifecycle.

#include "ui/app_lifecycle.h"
#include "ui/navigator.h"

#include <QWidget>

// Stops narration when a full page is pushed over another or popped; dialogs and sheets never stop it.
class NarrationRouteObserver : public NavigatorObserver {
public:
    void didPush(const Route *route, const Route *previousRoute) override;
    void didPop(const Route *route, const Route *previousRoute) override;

private:
    static void stopForPageRoute(const Route *route);
};

// Shows its child unchanged; stops narration whenever the app leaves the foreground, unless the learner
// lets narration continue off-screen and no PIN lock is set.
class NarrationLifecycleGuard : public QWidget {
    Q_OBJECT
public:
    explicit NarrationLifecycleGuard(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

    static bool stopsNarration(AppLifecycle::State state, bool continueOffscreen, bool pinSet);

private:
    void lifecycleChanged(AppLifecycle::State state);

    QWidget *m_child;
};
