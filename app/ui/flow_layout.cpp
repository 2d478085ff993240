/*
 * Lays items out in lines. arrange walks them in order, cuts each to the line width and breaks to
 * a new line when the next item would overflow. It either places the items or only measures them.
 * setGeometry calls it to place; heightForWidth calls it on a zero-height rect only to measure.
 * Hidden items are skipped in both.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// Owns its items: it takes and deletes each one until takeAt answers null.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // An index out of range answers null, which is what ends the destructor's loop.
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // Any one item can be squeezed to the line, so the wrap needs no more width than its margins.
    const QMargins m = contentsMargins();
    int height = 0;
    for (QLayoutItem *item : m_items) height = std::max(height, item->minimumSize().height());
    return {m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // At least 1, so a zero or negative width still gives each item a line of its own.
    const int lineWidth = std::max(1, area.width());
    int y = area.y();
    QList<std::pair<QLayoutItem *, QSize>> line;
    int x = 0;
    int lineHeight = 0;
    // Places the items of a finished line, shifted to the middle when the lines are centred.
    const auto flush = [&] {
        if (apply) {
            const int used = x - m_spacing;
            int left = area.x() + (m_centred ? std::max(0, (lineWidth - used) / 2) : 0);
            for (const auto &[item, size] : line) {
                item->setGeometry(QRect(QPoint(left, y), size));
                left += size.width() + m_spacing;
            }
        }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        const int w = std::min(hint.width(), lineWidth);
        // The x > 0 test keeps the first item on its line even when it fills the line alone.
        if (x > 0 && x + w > lineWidth) {
            flush();
            x = 0;
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        // Cut to the line's width, an item that can wrap takes the height it needs there.
        const int h = w < hint.width() && item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
        line.append({item, QSize(w, h)});
        x += w + m_spacing;
        lineHeight = std::max(lineHeight, h);
    }
    flush();
    // Measured from the rect's top: y already includes the top margin, and the last line's height
    // and the bottom margin are added to it.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
