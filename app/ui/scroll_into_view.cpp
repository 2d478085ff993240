#include "ui/scroll_into_view.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

void reveal(QWidget *widget, int clearance)
{
    // A widget just shown, or a page just built, has no place until its layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        QScrollBar *bar = area->verticalScrollBar();
        const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
        const int bottom = top + widget->height() + clearance;
        const int extent = area->viewport()->height();
        int value = bar->value();
        if (bottom > value + extent) value = bottom - extent;
        if (top < value) value = top;
        bar->setValue(value);
        return;
    }
}

} // namespace

void bringIntoView(QWidget *widget, int clearance)
{
    // Once the layout has placed it, and again once the page has taken in what came with it (feedback
    // that grows, a bar that appears).
    QTimer::singleShot(0, widget, [widget, clearance] { reveal(widget, clearance); });
    QTimer::singleShot(150, widget, [widget, clearance] { reveal(widget, clearance); });
}
