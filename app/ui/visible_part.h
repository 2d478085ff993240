#pragma once
// The part of a widget the user can see: what its ancestors' edges (a scroll area's viewport) leave of it, less
// what widgets stacked above it cover (a bar floating over a page's foot).

#include <QRect>

class QWidget;

// In the widget's own coordinates; empty when none of it shows. Widgets that let presses through (overlays
// that only draw now and then) cover nothing. Where what is left is not one rectangle, its largest one.
QRect visiblePart(const QWidget *widget);
