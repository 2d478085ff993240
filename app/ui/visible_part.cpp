/*
 * Works out how much of a widget can be seen. It walks from the widget up to its window, working
 * in the widget's own coordinates. At each level it clips the region to the ancestor's rectangle
 * and removes the rectangles of visible siblings stacked above. Finally it returns the largest
 * rectangle that remains.
 */
#include "ui/visible_part.h"

#include <QRegion>
#include <QWidget>

QRect visiblePart(const QWidget *widget)
{
    QRegion seen(widget->rect());
    // The walk stops at the widget's window or at the first widget with no parent.
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        // translated(-origin) maps parent coordinates into the widget's own coordinates.
        const QPoint origin = widget->mapTo(parent, QPoint());
        seen &= parent->rect().translated(-origin);
        // Siblings come in stacking order: those after `w` are drawn over it.
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto *above = qobject_cast<const QWidget *>(siblings.at(i));
            // Non-widget children, separate windows, hidden widgets and widgets that pass mouse
            // events through are not counted as covering.
            if (!above || above->isWindow() || !above->isVisible() || above->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            seen -= above->geometry().translated(-origin);
        }
    }
    QRect largest;
    // QRegion iterates over non-overlapping rectangles. The largest area wins, with ties kept
    // first, and qint64 keeps the product from overflowing. An empty region returns an empty
    // QRect.
    for (const QRect &part : seen)
        if (qint64(part.width()) * part.height() > qint64(largest.width()) * largest.height()) largest = part;
    return largest;
}
