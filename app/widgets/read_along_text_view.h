#pragma once
// The text of a read-along panel, laid out at the widget's width: the warm background, the reading ruler,
// taps on characters and selection for copying. What is read, highlighted and stored is the panel's.

#include "theme/palette.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QTextDocument;

// The text itself, laid out at the widget's width; paints the warm background and the reading ruler.
class ReadAlongTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRulerHeight = 38;
    // The warm background's fill; text drawn on it takes its ink against this.
    static constexpr QRgb kWarmFill = palette::kCream;

    explicit ReadAlongTextView(QWidget *parent = nullptr);
    QTextDocument *document() const { return m_document; }

    void setWarmBackground(bool on);
    bool warmBackground() const { return m_warm; }
    void setRulerVisible(bool on);
    bool rulerVisible() const { return m_ruler; }
    double rulerTop() const { return m_rulerTop; }
    // Clamped to the text's height.
    void setRulerTop(double top);
    // Lets a drag or a double click select the text, for copying (Ctrl+C or the context menu).
    void setSelectable(bool on);
    QString selectedText() const;
    // The pointer becomes a hand over these ranges.
    void setClickableRanges(const QList<std::pair<int, int>> &ranges) { m_clickable = ranges; }

    // The character under a point, or -1 when there is none.
    int offsetAt(QPoint point) const;
    // The character nearest to a point anywhere on the text: past a line's end, that line's last one; on
    // the blank line between paragraphs, the blank line's own position. -1 only for an empty text.
    int nearestOffsetAt(QPoint point) const;
    // The middle of the character at offset, in widget coordinates.
    QPoint pointOf(int offset) const;
    // The top of the line holding offset, in widget coordinates.
    double lineTopOf(int offset) const;
    void relayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // onText: the point lies on a character itself (key terms take only those taps).
    void tapped(int offset, bool onText);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int cursorAt(QPointF point) const;
    void select(int anchor, int position);
    void copySelection() const;
    int padding() const { return m_warm ? 14 : 0; }
    QRectF rulerRect() const;

    QTextDocument *m_document;
    bool m_warm = false;
    bool m_ruler = false;
    double m_rulerTop = 0;
    std::optional<double> m_dragFrom;
    bool m_pressedOnText = false;
    QList<std::pair<int, int>> m_clickable;
    bool m_selectable = false;
    bool m_selecting = false;
    QPoint m_pressPoint;
    int m_anchor = 0;
    int m_position = 0;   // the selection runs between anchor and position
};
