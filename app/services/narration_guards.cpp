#include "services/narration_guards.h"

#include "helpers/student_identity.h"
#include "services/lock_service.h"
#include "services/narration_service.h"
#include "store/store.h"

#include <QVBoxLayout>

void NarrationRouteObserver::didPush(const Route *route, const Route *previousRoute)
{
    // The navigator's first page has nothing under it that could be narrating.
    if (previousRoute) stopForPageRoute(route);
}

void NarrationRouteObserver::didPop(const Route *route, const Route *)
{
    stopForPageRoute(route);
}

void NarrationRouteObserver::stopForPageRoute(const Route *route)
{
    if (route && route->isPage() && !NarrationService::continueOffscreen()) NarrationService::stop();
}

NarrationLifecycleGuard::NarrationLifecycleGuard(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    // Connected to this widget: the guard stops listening when it goes.
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &NarrationLifecycleGuard::lifecycleChanged);
}

bool NarrationLifecycleGuard::stopsNarration(AppLifecycle::State state, bool continueOffscreen, bool pinSet)
{
    if (state == AppLifecycle::State::Resumed) return false;
    // With a PIN set nothing may be heard from behind the lock.
    return !continueOffscreen || pinSet;
}

void NarrationLifecycleGuard::lifecycleChanged(AppLifecycle::State state)
{
    if (stopsNarration(state, NarrationService::continueOffscreen(), LockService::isEnabled())) NarrationService::stop();
}
