#pragma once
// What the user points at, or else what shows first, stays where it is on screen when something above it in
// a scrolling page appears, goes or changes height (a banner, a line that wraps anew): the page scrolls by the
// same amount, as far as it can, so a tap that was on its way lands where it was aimed.

class QScrollArea;

// For the area's content as it is now (set it first).
void keepScrollAnchor(QScrollArea *area);
