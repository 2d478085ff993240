#pragma once
// A free drawing board: pen, eraser, lines, rectangles and ovals in five colours and six widths on a
// blank, lined or grid background, with undo, redo, clear and sharing as a picture. Nothing is stored:
// the drawing lives as long as the page.

#include "theme/palette.h"
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <array>

class QSlider;
class QStackedWidget;
class QToolButton;

// Pushes a new whiteboard over the page that holds `from`, without waiting for it.
void openWhiteboard(QWidget *from);

class WhiteboardScreen : public QWidget {
    Q_OBJECT
public:
    enum class Tool { Pen, Eraser, Line, Rectangle, Oval };
    enum class Background { Blank, Lined, Grid };
    struct Stroke {
        Tool tool = Tool::Pen;
        QList<QPointF> points;   // every sample for pen and eraser; start and end for a shape
        QRgb colour = palette::kBlack;
        double width = 4;
    };

    static constexpr std::array<QRgb, 5> kPalette{palette::kBlack, palette::kBrightRed, palette::kBlue, palette::kGreen, palette::kMarkerYellow};
    static constexpr double kExportRatio = 2.5;
    static constexpr double kEraserFactor = 6;
    static constexpr int kLineSpacing = 32;
    // The pointer must move this far before a stroke is committed; it still starts at the press.
    static constexpr double kDragThreshold = 3;

    explicit WhiteboardScreen(QWidget *parent = nullptr);

    QList<Stroke> strokes() const { return m_strokes; }
    QList<Stroke> redoStrokes() const { return m_redo; }
    Tool tool() const { return m_tool; }
    QRgb colour() const { return m_colour; }
    double penWidth() const { return m_width; }
    Background background() const { return m_background; }
    bool isSharing() const { return m_sharing; }
    QWidget *board() const { return m_board; }

    // The board alone (white, background, ink) with `ratio` image pixels per layout pixel.
    QImage renderBoard(double ratio) const;
    static bool isShape(Tool tool) { return tool == Tool::Line || tool == Tool::Rectangle || tool == Tool::Oval; }

private:
    QWidget *toolbar();
    void startStroke(QPointF position);
    void extendStroke(QPointF position);
    void undo();
    void redo();
    QCoro::Task<> confirmClear();
    QCoro::Task<> share();
    void setTool(Tool tool);
    void setColour(QRgb colour);
    void setBackground(Background background);
    void setSharing(bool sharing);
    void refresh();

    QList<Stroke> m_strokes;
    QList<Stroke> m_redo;
    QRgb m_colour = kPalette[0];
    double m_width = 4;
    Tool m_tool = Tool::Pen;
    Background m_background = Background::Blank;
    bool m_sharing = false;

    QWidget *m_board = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redoButton = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_share = nullptr;
    QStackedWidget *m_shareSlot = nullptr;
    QToolButton *m_pen = nullptr;
    QToolButton *m_eraser = nullptr;
    QToolButton *m_shapes = nullptr;
    QToolButton *m_backgroundButton = nullptr;
    QSlider *m_widthSlider = nullptr;
    QList<QWidget *> m_colourDots;
};
