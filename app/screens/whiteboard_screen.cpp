/*
 * A drawing whiteboard: a board widget turns left-button drags into strokes, and the screen keeps
 * them in a stroke list and a redo list. One paint routine draws the white board, the ruled or
 * grid background and the ink, both on screen and into the PNG that share hands to the platform.
 * The tool row below sets the tool, colour, width and background. Each stroke, undo, redo, clear
 * and each change of tool, colour or background ends in refresh, which lines up the buttons and
 * colour marks with the state and repaints the board. Strokes are only added at the end, so the
 * stroke being drawn is always the last one.
 */
#include "screens/whiteboard_screen.h"
#include "theme/palette.h"

#include "platform/share_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/flow_layout.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/tinted_icon.h"
#include "widgets/auth_kit.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <functional>

using namespace Qt::StringLiterals;
using Tool = WhiteboardScreen::Tool;
using Background = WhiteboardScreen::Background;
using Stroke = WhiteboardScreen::Stroke;

namespace {

// A fixed palette grey, like the board's fixed white fill, so the rulings do not follow the look.
constexpr QRgb kGridGrey = palette::kGrey300;
// Side, in pixels, of each tool icon in the toolbar.
constexpr int kToolIcon = 22;

// One entry of the Shapes menu: the tool it selects, its menu label and its icon name.
struct ShapeItem {
    Tool tool;
    const char *label;
    const char *icon;
};
// The shape tools in menu order; refresh treats a tool as a shape exactly when it is listed here.
constexpr ShapeItem kShapes[] = {
    {Tool::Line, "Straight line", "line"},
    {Tool::Rectangle, "Rectangle", "rectangle"},
    {Tool::Oval, "Oval", "oval"},
};

// Linear search of kShapes; returns nullptr for Pen and Eraser, which refresh reads as no shape
// chosen.
const ShapeItem *shapeItem(Tool tool)
{
    for (const ShapeItem &item : kShapes)
        if (item.tool == tool) return &item;
    return nullptr;
}

// Name for a palette colour, matched by its index in kPalette; it is used as the colour dot's
// tooltip, accessible name and part of its object name. A colour outside the palette gets the
// generic name.
const char *colourName(QRgb colour)
{
    static const char *names[] = {"Black", "Red", "Blue", "Green", "Amber"};
    for (size_t i = 0; i < WhiteboardScreen::kPalette.size(); ++i)
        if (WhiteboardScreen::kPalette[i] == colour) return names[i];
    return "Colour";
}

// Rulings start one spacing in from the edge, so Lined and Grid draw no line along the top or left
// border. Blank draws nothing over the white fill.
void paintBackground(QPainter &p, QSizeF size, Background background)
{
    if (background == Background::Blank) return;
    p.save();
    // Off so the 1-pixel rulings stay sharp instead of spreading over neighbouring pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(palette::colour(kGridGrey), 1.0));
    for (double y = WhiteboardScreen::kLineSpacing; y < size.height(); y += WhiteboardScreen::kLineSpacing)
        p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    // Grid adds the vertical lines to the horizontal ones that Lined also has.
    if (background == Background::Grid)
        for (double x = WhiteboardScreen::kLineSpacing; x < size.width(); x += WhiteboardScreen::kLineSpacing)
            p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    // Gives back the antialiasing and pen saved above, so later drawing with the same painter is
    // unaffected.
    p.restore();
}

// Draws one stroke on the ink layer. A stroke with fewer than two points draws nothing, so shapes
// get two points from the start and the board extends a pen stroke at once.
void paintStroke(QPainter &p, const Stroke &stroke)
{
    if (stroke.points.size() < 2) return;
    const bool eraser = stroke.tool == Tool::Eraser;
    // Clear removes ink pixels wherever the eraser passes. Its colour plays no part; only the path
    // and width count.
    p.setCompositionMode(eraser ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(palette::colour(stroke.colour), stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF first = stroke.points.first();
    const QPointF last = stroke.points.last();
    // Shapes span the first and last point. normalized keeps the box valid when dragging up or
    // left: from (50,80) to (10,20) it gives x 10, y 20, 40 wide and 60 high.
    const QRectF box = QRectF(first, last).normalized();
    switch (stroke.tool) {
    case Tool::Pen:
    case Tool::Eraser: {
        // Pen and eraser paths run through every recorded point in order.
        QPainterPath path(first);
        for (qsizetype i = 1; i < stroke.points.size(); ++i) path.lineTo(stroke.points[i]);
        p.drawPath(path);
        break;
    }
    case Tool::Line: p.drawLine(first, last); break;
    case Tool::Rectangle: p.drawRect(box); break;
    case Tool::Oval: p.drawEllipse(box); break;
    }
}

// White board, then the background, then the ink on a layer of its own so the eraser takes ink only.
void paintBoard(QPainter &p, QSizeF size, double ratio, Background background, const QList<Stroke> &strokes)
{
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    paintBackground(p, size, background);
    // With no strokes, the ink layer is not built at all.
    if (strokes.isEmpty()) return;
    // Sized in device pixels and rounded up: a board 400.5 by 300 at ratio 2 gives 801 by 600.
    // Setting the pixel ratio lets the strokes be drawn in the board's own coordinates.
    QImage ink(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::transparent);
    {
        // The layer painter lives in its own block, so it has ended before the image is drawn onto
        // p.
        QPainter layer(&ink);
        layer.setRenderHint(QPainter::Antialiasing);
        for (const Stroke &stroke : strokes) paintStroke(layer, stroke);
    }
    p.drawImage(QPointF(0, 0), ink);
}

// The drawing surface. A press only arms it: the stroke begins once the pointer has moved past the
// threshold, at the press point, so a tap leaves nothing and a drag owns the gesture.
class Board : public QWidget {
public:
    // The three callbacks belong to the screen: start and extend edit its stroke list, and paint
    // draws its current state.
    Board(std::function<void(QPointF)> start, std::function<void(QPointF)> extend,
          std::function<void(QPainter &, QSizeF, double)> paint, QWidget *parent)
        : QWidget(parent), m_start(std::move(start)), m_extend(std::move(extend)), m_paint(std::move(paint))
    {
        setObjectName(QStringLiteral("whiteboardBoard"));
        // Opaque, because paintBoard fills every pixel white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::CrossCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Passes the device pixel ratio on, so the ink layer matches the screen's pixels.
        m_paint(p, size(), devicePixelRatioF());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button arms a stroke; other buttons are ignored here and on release.
        if (event->button() != Qt::LeftButton) return;
        m_press = event->position();
        m_armed = true;
        m_drawing = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves without an armed press are ignored, so a drag begun with another button never
        // draws.
        if (!m_armed) return;
        const QPointF at = event->position();
        if (!m_drawing) {
            // With the press at (0,0), a move to (3,4) lies 5 pixels away; the stroke starts once
            // that distance reaches kDragThreshold.
            if (QLineF(m_press, at).length() < WhiteboardScreen::kDragThreshold) return;
            m_drawing = true;
            // The stroke starts at the press point rather than the current one, and this same move
            // then extends it.
            m_start(m_press);
        }
        m_extend(at);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) return;
        // Release ends the gesture; the next left press arms the board again.
        m_armed = false;
        m_drawing = false;
    }

private:
    std::function<void(QPointF)> m_start;
    std::function<void(QPointF)> m_extend;
    std::function<void(QPainter &, QSizeF, double)> m_paint;
    QPointF m_press;
    bool m_armed = false;
    bool m_drawing = false;
};

// The tool row: its groups wrap onto another line in a narrow window, so no tool hides behind a sideways
// scroll bar, and it is as high as its lines.
class ToolbarArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // Fitted after the base class has resized, so the viewport width is current.
        fitHeight();
    }
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        // Also fitted on show, so the first height is right before any resize arrives.
        fitHeight();
    }

private:
    void fitHeight()
    {
        if (!widget()) return;
        // chrome is the height the viewport does not get: the frame and any sideways scroll bar.
        const int chrome = height() - viewport()->height();
        // Fixes the area to the tools' height at the viewport's width plus the chrome, so it grows
        // by a line when the groups wrap onto another line.
        setFixedHeight(widget()->heightForWidth(viewport()->width()) + chrome);
    }
};

// A 30-pixel disc of one palette colour; a thick dark ring marks the colour in use (property "marked").
class ColourDot : public QAbstractButton {
public:
    ColourDot(QRgb colour, QWidget *parent)
        : QAbstractButton(parent), m_colour(colour)
    {
        // 38 by 38 leaves a 4-pixel margin round the 30-pixel disc for the ring.
        setFixedSize(38, 38);
        setCursor(Qt::PointingHandCursor);
        const QString name = QString::fromLatin1(colourName(colour));
        setToolTip(name);
        setAccessibleName(name);
        // The colour's name is appended, e.g. colourDotRed.
        setObjectName(QStringLiteral("colourDot") + name);
    }
    QRgb colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool marked = property("marked").toBool();
        const double ring = marked ? 3 : 1;
        // Inset by half the ring width so the whole ring stays inside the 30-pixel square: a
        // marked ring, 3 wide, makes the ellipse run from 5.5 to 32.5.
        const QRectF disc = QRectF(4, 4, 30, 30).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        p.setBrush(palette::colour(m_colour));
        p.setPen(QPen(marked ? palette::colour(palette::kNearBlack) : palette::colour(palette::kGrey400), ring));
        // In a dark look, the marked ring takes the look's onSurface colour instead of near-black.
        if (marked && viewIsDark()) p.setPen(QPen(viewScheme().onSurface, ring));
        p.drawEllipse(disc);
    }

private:
    QRgb m_colour;
};

QToolButton *toolButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    iconFromLook(button, QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)), kToolIcon, [] { return viewScheme().onSurfaceVariant; });
    button->setIconSize(QSize(kToolIcon, kToolIcon));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // Checkable, so refresh can mark the active tool; the background button turns this off again.
    button->setCheckable(true);
    return button;
}

} // namespace

void openWhiteboard(QWidget *from)
{
    // Does nothing when from has no navigator.
    if (Navigator *navigator = Navigator::of(from)) runWithoutWaiting(navigator->push(new WhiteboardScreen));
}

WhiteboardScreen::WhiteboardScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("whiteboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new AppBar(QStringLiteral("Whiteboard"), this);
    m_undo = appBar->addIconAction(QStringLiteral("undo"), QStringLiteral("Undo last stroke"));
    connect(m_undo, &QToolButton::clicked, this, [this] { undo(); });
    m_redoButton = appBar->addIconAction(QStringLiteral("redo"), QStringLiteral("Redo"));
    connect(m_redoButton, &QToolButton::clicked, this, [this] { redo(); });
    m_clear = appBar->addIconAction(QStringLiteral("delete"), QStringLiteral("Clear board"));
    connect(m_clear, &QToolButton::clicked, this, [this] { runWithoutWaiting(confirmClear()); });
    m_share = appBar->addIconAction(QStringLiteral("share"), QStringLiteral("Share as image"));
    connect(m_share, &QToolButton::clicked, this, [this] { runWithoutWaiting(share()); });
    // The share button moves into a two-page stack: page 0 is the button, page 1 the spinner that
    // setSharing shows while a share runs.
    m_shareSlot = new QStackedWidget(appBar);
    m_shareSlot->addWidget(m_share);
    auto *busy = new QWidget(m_shareSlot);
    busy->setObjectName(QStringLiteral("shareProgress"));
    auto *busyLayout = new QHBoxLayout(busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new ProgressSpinner(busy);
    spinner->setLook(20, 2.5, Qt::white);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_shareSlot->addWidget(busy);
    // A fixed size, so swapping the pages does not shift the other app bar actions.
    m_shareSlot->setFixedSize(44, 44);
    appBar->addAction(m_shareSlot);
    layout->addWidget(appBar);

    // The paint callback reads m_background and m_strokes on every paint, so changing them and
    // calling update is all a redraw needs.
    m_board = new Board([this](QPointF at) { startStroke(at); }, [this](QPointF at) { extendStroke(at); },
                        [this](QPainter &p, QSizeF size, double ratio) { paintBoard(p, size, ratio, m_background, m_strokes); },
                        this);
    // Stretch 1: the board takes all the height the toolbar leaves.
    layout->addWidget(m_board, 1);
    layout->addWidget(toolbar());
    // The tools' marks take the look's colours again after a change of look.
    followLook(this, [this] { refresh(); });
}

// Builds the tool row as four groups in a flow layout inside a ToolbarArea. The buttons and dots
// kept in members are the ones refresh later updates.
QWidget *WhiteboardScreen::toolbar()
{
    const ColorScheme &c = viewScheme();
    auto *scroll = new ToolbarArea(this);
    scroll->setObjectName(QStringLiteral("whiteboardToolbar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // ToolbarArea fits the height to the content, so only a sideways scroll bar can ever be
    // needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styleFromLook(scroll, [] { return QStringLiteral("QScrollArea#whiteboardToolbar, QWidget#whiteboardTools { background: %1; "
                                         "border-top: 1px solid %2; }"
                                         "QToolButton { border: none; border-radius: 20px; min-width: 40px; "
                                         "min-height: 40px; background: transparent; }"
                                         "QToolButton:hover { background: %3; }"
                                         "QToolButton:checked { background: %4; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(viewScheme().surfaceContainer.name(), viewScheme().outlineVariant.name(), viewScheme().surfaceContainerHighest.name(),
                                   viewScheme().secondaryContainer.name()); });
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("whiteboardTools"));
    auto *flow = new FlowLayout(12, 6, tools);
    flow->setContentsMargins(12, 8, 12, 8);
    // Each group stays on one line: colours, drawing tools, width, background.
    const auto toolGroup = [tools, flow] {
        auto *box = new QWidget(tools);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        flow->addWidget(box);
        return row;
    };
    QHBoxLayout *row = toolGroup();

    for (const QRgb colour : kPalette) {
        auto *dot = new ColourDot(colour, tools);
        // The colour is captured by value, so each dot picks its own colour.
        connect(dot, &QAbstractButton::clicked, this, [this, colour] { setColour(colour); });
        // Kept so refresh can move the ring mark from dot to dot.
        m_colourDots.append(dot);
        row->addWidget(dot);
    }
    row = toolGroup();

    m_pen = toolButton(QStringLiteral("draw"), QStringLiteral("Pen"), tools);
    connect(m_pen, &QToolButton::clicked, this, [this] { setTool(Tool::Pen); });
    row->addWidget(m_pen);
    m_eraser = toolButton(QStringLiteral("eraser"), QStringLiteral("Eraser"), tools);
    connect(m_eraser, &QToolButton::clicked, this, [this] { setTool(Tool::Eraser); });
    row->addWidget(m_eraser);

    m_shapes = toolButton(QStringLiteral("shapes"), QStringLiteral("Shapes"), tools);
    m_shapes->setObjectName(QStringLiteral("shapesMenu"));
    // A click opens the shape menu at once; the tool changes only when a shape is picked.
    m_shapes->setPopupMode(QToolButton::InstantPopup);
    auto *shapeMenu = new QMenu(m_shapes);
    for (const ShapeItem &item : kShapes) {
        QAction *action = shapeMenu->addAction(authkit::icon(QString::fromLatin1(item.icon), c.onSurfaceVariant),
                                               QString::fromLatin1(item.label));
        const Tool tool = item.tool;
        connect(action, &QAction::triggered, this, [this, tool] { setTool(tool); });
    }
    m_shapes->setMenu(shapeMenu);
    row->addWidget(m_shapes);
    row = toolGroup();

    auto *weight = new QLabel(tools);
    weight->setPixmap(authkit::icon(QStringLiteral("line_weight"), c.onSurfaceVariant, kToolIcon).pixmap(kToolIcon, kToolIcon));
    weight->setToolTip(QStringLiteral("Width"));
    row->addWidget(weight);
    m_widthSlider = new QSlider(Qt::Horizontal, tools);
    m_widthSlider->setObjectName(QStringLiteral("widthSlider"));
    m_widthSlider->setAccessibleName(QStringLiteral("Width"));
    // Six stops, 2 to 12: the slider counts the stops.
    m_widthSlider->setRange(1, 6);
    m_widthSlider->setPageStep(1);
    m_widthSlider->setTickPosition(QSlider::TicksBelow);
    m_widthSlider->setTickInterval(1);
    // Taken from the current width: a width of 6 starts the slider on stop 3.
    m_widthSlider->setValue(int(m_width / 2));
    m_widthSlider->setFixedWidth(140);
    // Stop back to width, e.g. stop 4 gives 8. The width applies from the next stroke, so nothing
    // needs refreshing.
    connect(m_widthSlider, &QSlider::valueChanged, this, [this](int stop) { m_width = 2.0 * stop; });
    row->addWidget(m_widthSlider);
    row = toolGroup();

    m_backgroundButton = toolButton(QStringLiteral("background"), QStringLiteral("Background"), tools);
    m_backgroundButton->setObjectName(QStringLiteral("backgroundMenu"));
    // Not checkable: the background is a setting, not a tool, so this button is never marked.
    m_backgroundButton->setCheckable(false);
    m_backgroundButton->setPopupMode(QToolButton::InstantPopup);
    auto *backgroundMenu = new QMenu(m_backgroundButton);
    // The action group makes the three choices exclusive, so the menu's check follows the last
    // pick.
    auto *group = new QActionGroup(backgroundMenu);
    const std::pair<Background, QString> backgrounds[] = {
        {Background::Blank, QStringLiteral("Blank")},
        {Background::Lined, QStringLiteral("Lined")},
        {Background::Grid, QStringLiteral("Grid")},
    };
    for (const auto &[background, label] : backgrounds) {
        QAction *action = backgroundMenu->addAction(label);
        action->setCheckable(true);
        // The first check follows the current background.
        action->setChecked(background == m_background);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, background] { setBackground(background); });
    }
    m_backgroundButton->setMenu(backgroundMenu);
    row->addWidget(m_backgroundButton);

    scroll->setWidget(tools);
    return scroll;
}

void WhiteboardScreen::startStroke(QPointF position)
{
    // A new stroke drops the redo list, so undone strokes cannot come back on top of newer ones.
    m_redo.clear();
    Stroke stroke;
    stroke.tool = m_tool;
    stroke.colour = m_colour;
    // The eraser draws kEraserFactor times wider than the chosen width.
    stroke.width = m_tool == Tool::Eraser ? m_width * kEraserFactor : m_width;
    // Shapes keep exactly two points, start and end, and extendStroke overwrites the second. Pen
    // and eraser gain one point per move.
    stroke.points = isShape(m_tool) ? QList<QPointF>{position, position} : QList<QPointF>{position};
    m_strokes.append(stroke);
    // refresh rather than a bare repaint, since undo and clear become usable with the first
    // stroke.
    refresh();
}

void WhiteboardScreen::extendStroke(QPointF position)
{
    if (m_strokes.isEmpty()) return;
    Stroke &last = m_strokes.last();
    if (isShape(last.tool))
        last.points[1] = position;
    else
        last.points.append(position);
    // Only a repaint: the button states do not change while a stroke grows.
    m_board->update();
}

void WhiteboardScreen::undo()
{
    if (m_strokes.isEmpty()) return;
    // The redo list works as a stack: the stroke undone last is the first that redo brings back.
    m_redo.append(m_strokes.takeLast());
    refresh();
}

void WhiteboardScreen::redo()
{
    if (m_redo.isEmpty()) return;
    m_strokes.append(m_redo.takeLast());
    refresh();
}

QCoro::Task<> WhiteboardScreen::confirmClear()
{
    // An empty board asks nothing.
    if (m_strokes.isEmpty()) co_return;
    // The screen may be gone by the time the dialog returns; self shows that.
    QPointer<WhiteboardScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    auto *dialog = new DialogContent(QStringLiteral("Clear the whole board?"),
                                     QStringLiteral("This removes everything you have written or drawn. This cannot be undone."));
    dialog->setObjectName(QStringLiteral("clearBoardDialog"));
    dialog->addAction(QStringLiteral("Cancel"), DialogContent::ButtonKind::Text, false);
    QPushButton *clear = dialog->addAction(QStringLiteral("Clear everything"), DialogContent::ButtonKind::Filled, true);
    authkit::setFill(clear, viewScheme().error.rgba());
    const QVariant answer = co_await navigator->showDialog(dialog);
    // Only the true answer of the Clear everything action clears. Cancel's false, or an answer
    // that is not a bool, leaves the board as it is.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    m_strokes.clear();
    // The redo list goes too, so a cleared board cannot be brought back, as the dialog says.
    m_redo.clear();
    refresh();
}

// Renders at the board widget's current size but at the given pixel ratio, through the same
// paintBoard as the screen. A null image, e.g. from a board of zero size, is returned unpainted.
QImage WhiteboardScreen::renderBoard(double ratio) const
{
    const QSizeF size = m_board->size();
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintBoard(p, size, ratio, m_background, m_strokes);
    return image;
}

QCoro::Task<> WhiteboardScreen::share()
{
    // A second share while one runs is ignored; setSharing also disables the button and shows the
    // spinner.
    if (m_sharing) co_return;
    setSharing(true);
    QPointer<WhiteboardScreen> self(this);
    try {
        // Rendered at kExportRatio rather than the screen's own ratio.
        const QImage image = renderBoard(kExportRatio);
        QByteArray png;
        QBuffer buffer(&png);
        // A null image or a buffer that does not open saves nothing, and the empty png then skips
        // the share.
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly)) image.save(&buffer, "PNG");
        if (!png.isEmpty()) {
            // The millisecond clock gives each exported file its own name.
            const QString name = QString(u"whiteboard_%1.png"_s).arg(Clock::nowMs());
            QStringList files{ShareService::writePicture(name, png)};
            QString text = u"Whiteboard from Korvani"_s;
            // Arguments made first: GCC 12 cannot build a coroutine whose co_await holds string literals.
            co_await ShareService::share(this, std::move(text), std::move(files));
        }
    } catch (...) {
        // Nothing to tell: the share action simply becomes usable again.
    }
    // Only while the screen still exists after the awaited share.
    if (self) setSharing(false);
}

void WhiteboardScreen::setTool(Tool tool)
{
    m_tool = tool;
    refresh();
}

void WhiteboardScreen::setColour(QRgb colour)
{
    // Picking a colour while erasing goes back to the pen, since the eraser draws no colour.
    if (m_tool == Tool::Eraser) m_tool = Tool::Pen;
    m_colour = colour;
    refresh();
}

void WhiteboardScreen::setBackground(Background background)
{
    m_background = background;
    refresh();
}

void WhiteboardScreen::setSharing(bool sharing)
{
    m_sharing = sharing;
    m_share->setEnabled(!sharing);
    // Page 1 of the stack is the spinner and page 0 the share button.
    m_shareSlot->setCurrentIndex(sharing ? 1 : 0);
}

void WhiteboardScreen::refresh()
{
    // Undo and clear need strokes on the board, and redo needs strokes in the redo list.
    m_undo->setEnabled(!m_strokes.isEmpty());
    m_clear->setEnabled(!m_strokes.isEmpty());
    m_redoButton->setEnabled(!m_redo.isEmpty());
    m_pen->setChecked(m_tool == Tool::Pen);
    m_eraser->setChecked(m_tool == Tool::Eraser);
    const ShapeItem *shape = shapeItem(m_tool);
    const ColorScheme &c = viewScheme();
    // Checked whenever the tool is one of the shapes, with the tooltip and accessible name naming
    // that shape.
    m_shapes->setChecked(shape != nullptr);
    const QString shapeTip = shape ? QStringLiteral("Shape: ") + QString::fromLatin1(shape->label) : QStringLiteral("Shapes");
    m_shapes->setToolTip(shapeTip);
    m_shapes->setAccessibleName(shapeTip);
    // While checked, the button shows the chosen shape's icon in the colour that sits on the
    // checked background; otherwise it shows the general shapes icon.
    m_shapes->setIcon(authkit::icon(QString::fromLatin1(shape ? shape->icon : "shapes"),
                                    shape ? c.onSecondaryContainer : c.onSurfaceVariant, kToolIcon));
    for (QWidget *dot : m_colourDots) {
        // No dot is marked while the eraser is in use.
        dot->setProperty("marked", m_tool != Tool::Eraser && static_cast<ColourDot *>(dot)->colour() == m_colour);
        dot->update();
    }
    m_board->update();
}
