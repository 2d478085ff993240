#pragma once
// A window's drawing memory, made ready before its first frame.

class QWidget;

namespace WindowMemory {
// Makes `window`'s native window and the memory it is drawn into at its present size, and has the system
// back all of that memory at once, on a thread of its own while the window is shown. Otherwise the first
// frame meets it page by page: about a thousand faults for a full-HD-wide window, 10 ms here, against 1 ms
// at once. Call just before the first show(); does nothing where the window is not drawn into shared system
// memory.
void prepare(QWidget *window);
} // namespace WindowMemory
