#pragma once
// Brings a widget that has just appeared into the viewport of the scroll area holding it: an answer's way
// on or a result shown at the page's foot would otherwise wait below the fold, out of sight.

class QWidget;

// Once the layout has placed `widget`: the nearest scroll area around it scrolls the least it must to show
// the whole widget with `clearance` pixels free under it; a widget taller than the viewport shows its top.
void bringIntoView(QWidget *widget, int clearance = 0);
