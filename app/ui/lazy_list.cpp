/*
 * Shows a vertical list whose extent comes wholly from the Measure function: m_heights holds each
 * row's height at the content width and m_tops their running sums, so rowTop and the scroll range
 * need no widget. place builds rows through Build only near the visible part and drops the rest;
 * every setter, resize and scroll ends in it.
 */
#include "ui/lazy_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

LazyList::LazyList(Build build, Measure measure, QWidget *parent)
    : QAbstractScrollArea(parent), m_build(std::move(build)), m_measure(std::move(measure))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // One entry more than there are rows, so with no rows rowTop(0) and contentHeight still read
    // m_tops[0].
    m_tops = {0};
}

void LazyList::setPadding(const QMargins &padding)
{
    m_padding = padding;
    // Padding and spacing move every row, so all rows are measured and built again.
    setRowCount(m_count, 0);
}

void LazyList::setSpacing(int spacing)
{
    m_spacing = spacing;
    setRowCount(m_count, 0);
}

void LazyList::setRowCount(int count, int firstChanged)
{
    // Never past the old or new count: old 3, new 10, firstChanged 5 becomes 3, so rows 3 and 4,
    // never measured, are measured too.
    firstChanged = std::clamp(firstChanged, 0, std::max(0, std::min(count, m_count)));
    for (const int row : m_built.keys())
        if (row >= firstChanged) drop(row);
    m_count = count;
    measureFrom(firstChanged);
    updateRange();
    place();
}

QWidget *LazyList::rowWidget(int row) const
{
    return m_built.value(row);
}

QList<int> LazyList::builtRows() const
{
    QList<int> rows = m_built.keys();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int LazyList::contentHeight() const
{
    // Heights 30 and 40, spacing 8, padding 10 above and below: 70 + 8 + 20 = 98.
    return m_tops.last() + std::max(0, m_count - 1) * m_spacing + m_padding.top() + m_padding.bottom();
}

int LazyList::maximumOffset() const
{
    return verticalScrollBar()->maximum();
}

int LazyList::contentWidth() const
{
    return std::max(0, viewport()->width() - m_padding.left() - m_padding.right());
}

void LazyList::measureFrom(int first)
{
    const int width = contentWidth();
    // Heights depend on the width, so a new width remeasures every row.
    if (width != m_measuredWidth) {
        first = 0;
        m_measuredWidth = width;
    }
    m_heights.resize(first);
    for (int row = first; row < m_count; ++row) m_heights.append(m_measure(row, width));
    // Keeps the top of row `first`, then appends each later row's top and one past the last.
    m_tops.resize(first + 1);
    for (int row = first; row < m_count; ++row) m_tops.append(m_tops[row] + m_heights[row]);
}

void LazyList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void LazyList::place()
{
    const int offset = verticalScrollBar()->value();
    const int top = offset - kOverscan;
    const int bottom = offset + viewport()->height() + kOverscan;
    const auto visible = [&](int row) { return rowTop(row) + m_heights[row] >= top && rowTop(row) <= bottom; };
    for (const int row : m_built.keys())
        if (!visible(row)) drop(row);
    // The first row that reaches into the visible part, found by halving.
    int low = 0, high = m_count;
    // Valid while each row's bottom edge rises with the row, that is while no height is negative.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (rowTop(mid) + m_heights[mid] < top) low = mid + 1;
        else high = mid;
    }
    const int width = contentWidth();
    for (int row = low; row < m_count && rowTop(row) <= bottom; ++row) {
        // operator[] inserts an empty pointer for a row not yet built, which the build then fills.
        QPointer<QWidget> &widget = m_built[row];
        if (!widget) {
            widget = m_build(row);
            widget->setParent(viewport());
        }
        widget->setGeometry(m_padding.left(), rowTop(row) - offset, width, m_heights[row]);
        widget->show();
    }
}

void LazyList::drop(int row)
{
    if (QWidget *widget = m_built.take(row)) {
        widget->hide();
        widget->deleteLater();
    }
}

void LazyList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (contentWidth() != m_measuredWidth) {
        // Rows built at the old width would keep their old heights, so all are dropped before
        // remeasuring.
        for (const int row : m_built.keys()) drop(row);
        measureFrom(0);
    }
    updateRange();
    place();
}

void LazyList::scrollContentsBy(int, int)
{
    place();
}

bool LazyList::viewportEvent(QEvent *event)
{
    // The rows are the viewport's children; it paints nothing of its own.
    if (event->type() == QEvent::Paint) return true;
    return QAbstractScrollArea::viewportEvent(event);
}
