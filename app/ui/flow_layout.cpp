#include "ui/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int spacing, int rowSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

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
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int i = 0;
    while (i < m_items.size()) {
        // Fill one row, then centre it.
        int rowWidth = 0;
        int rowHeight = 0;
        int end = i;
        while (end < m_items.size()) {
            const QSize hint = m_items[end]->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
            const int next = rowWidth == 0 ? hint.width() : rowWidth + m_spacing + hint.width();
            if (end > i && next > area.width()) break;
            rowWidth = next;
            rowHeight = std::max(rowHeight, hint.height());
            ++end;
        }
        if (apply) {
            int x = area.x() + std::max(0, (area.width() - rowWidth) / 2);
            for (int k = i; k < end; ++k) {
                const QSize hint = m_items[k]->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
                m_items[k]->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width() + m_spacing;
            }
        }
        y += rowHeight + (end < m_items.size() ? m_rowSpacing : 0);
        i = end;
    }
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}
