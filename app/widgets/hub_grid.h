#pragma once
// The subject hub's grid of cards: its column count follows its own width, tiles are 14 apart both ways,
// and it takes the height of its rows (it does not scroll by itself).

#include <QList>
#include <QWidget>

class HubGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 14;
    static constexpr int kSingleColumnTileHeight = 210;
    static constexpr int kTileHeight = 230;

    // maxColumns 0: no limit of its own.
    explicit HubGrid(int maxColumns = 0, QWidget *parent = nullptr);

    // 4 above 900, 3 above 560, 2 from 380, else 1; never more than maxColumns when that is set.
    static int columnsFor(int width, int maxColumns = 0);
    static int tileHeightFor(int width);

    void addTile(QWidget *tile);
    const QList<QWidget *> &tiles() const { return m_tiles; }
    int columns() const { return columnsFor(width(), m_maxColumns); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The usual tile height, or more when a tile's texts need it (large text): every tile then grows alike.
    int tileHeightAt(int width) const;
    void layoutTiles();
    int m_maxColumns;
    QList<QWidget *> m_tiles;
};
