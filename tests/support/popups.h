#pragma once
// What a navigator shows on top when it is a dialog or a sheet rather than a page.

#include "ui/navigator.h"

// The dialog or sheet on top; null when a page is on top.
const Route *topPopup(const Navigator &navigator);
// The content of the popup on top when it is of `kind`; null otherwise.
QWidget *topPopupContent(const Navigator &navigator, Route::Kind kind);
