/*
 * Looks at the navigator's current route and keeps it only when it is a popup.
 */
#include "support/popups.h"

const Route *topPopup(const Navigator &navigator)
{
    const Route *route = navigator.currentRoute();
    return route && route->isPopup() ? route : nullptr;
}

QWidget *topPopupContent(const Navigator &navigator, Route::Kind kind)
{
    const Route *route = topPopup(navigator);
    // A page on top, or a popup of another kind, gives null.
    return route && route->kind() == kind ? route->widget() : nullptr;
}
