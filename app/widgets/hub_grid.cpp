/*
 * Places tiles by hand in a grid whose column count depends on the grid's width, with every tile
 * the same size. It reports height-for-width, so its parent layout gives it exactly the height of
 * its rows. addTile, resizes and layout requests from tiles all end in layoutTiles, which
 * recomputes every tile's geometry from the current width.
 */
#include "widgets/hub_grid.h"

#include <QResizeEvent>

#include <algorithm>

HubGrid::HubGrid(int maxColumns, QWidget *parent)
    : QWidget(parent)
    , m_maxColumns(maxColumns)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HubGrid::columnsFor(int width, int maxColumns)
{
    // For example, a width of 700 gives 3 columns, 380 gives 2 and 379 gives 1.
    const int columns = width > 900 ? 4 : width > 560 ? 3 : width >= 380 ? 2 : 1;
    return maxColumns > 0 ? std::min(columns, maxColumns) : columns;
}

int HubGrid::tileHeightFor(int width)
{
    // This uses the uncapped column count, so a grid capped at 1 column that is 700 wide still
    // gets the 230 height.
    return columnsFor(width) == 1 ? kSingleColumnTileHeight : kTileHeight;
}

void HubGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    tile->show();
    layoutTiles();
    updateGeometry();
}

int HubGrid::tileHeightAt(int width) const
{
    const int columns = columnsFor(width, m_maxColumns);
    // Integer division drops leftover pixels: at width 700 with 3 columns, each tile is (700 - 28)
    // / 3 = 224.
    const int tileWidth = (width - (columns - 1) * kSpacing) / columns;
    int height = tileHeightFor(width);
    for (const QWidget *tile : m_tiles)
        height = std::max(height, tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth) : tile->minimumSizeHint().height());
    return height;
}

int HubGrid::heightForWidth(int width) const
{
    // Ceiling division: 5 tiles in 3 columns give 2 rows and a height of 2 * tile height + 14. No
    // tiles give 0.
    const int rows = int((m_tiles.size() + columnsFor(width, m_maxColumns) - 1) / columnsFor(width, m_maxColumns));
    return rows == 0 ? 0 : rows * tileHeightAt(width) + (rows - 1) * kSpacing;
}

bool HubGrid::event(QEvent *event)
{
    // A tile asks for other room (its text size changed): the rows follow.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutTiles();
    }
    return QWidget::event(event);
}

QSize HubGrid::sizeHint() const
{
    // Before the first resize the width is 0, so a width of 600 stands in for the hint.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void HubGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Height depends only on width, so only a width change needs a new geometry from the parent
    // layout.
    if (event->oldSize().width() != event->size().width()) updateGeometry();
    layoutTiles();
}

void HubGrid::layoutTiles()
{
    const int columns = this->columns();
    const int tileWidth = (width() - (columns - 1) * kSpacing) / columns;
    const int tileHeight = tileHeightAt(width());
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns, column = i % columns;
        m_tiles[i]->setGeometry(column * (tileWidth + kSpacing), row * (tileHeight + kSpacing), tileWidth, tileHeight);
    }
}
