/*
 * Lays out the QTextDocument the view owns at the widget's width, inset by padding() (14 px a side
 * with the warm background, else 0), and maps between widget points and document offsets for taps,
 * hover and selection. paintEvent draws, in order, the optional rounded warm box, the document
 * shifted by padding() with any selection highlighted, then the ruler band over the text. Every
 * hit test subtracts padding() and every returned point adds it back, so painting and hit testing
 * stay aligned. A left press goes either to a ruler drag (m_dragFrom) or to the text
 * (m_pressedOnText). The following moves then drag the ruler, grow a selection, or set the hover
 * cursor. The release ends a drag, ends a selection or emits tapped.
 */
#include "widgets/read_along_text_view.h"

#include "theme/current_look.h"
#include "theme/palette.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The outline drawn round the warm background, paired with kWarmFill for its inside.
constexpr QRgb kWarmBorder = palette::kSand;

} // namespace

ReadAlongTextView::ReadAlongTextView(QWidget *parent)
    : QWidget(parent)
    , m_document(new QTextDocument(this))
{
    setObjectName(QStringLiteral("readAlongText"));
    // Move events arrive with no button held, so the pointer can turn into a hand over clickable
    // ranges.
    setMouseTracking(true);
    // With no document margin, padding() alone sets the inset that painting and every hit test
    // apply.
    m_document->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, so wrapped text gets the height it needs at the width it
    // is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Any change in the laid-out size, from new text or a new width, has the parent layout ask
    // again for the height and triggers a repaint.
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void ReadAlongTextView::setWarmBackground(bool on)
{
    // The padding switches between 0 and 14, so the text width changes: a 400 px view lays text
    // out at 372 px when warm and at 400 px otherwise.
    if (on == m_warm) return;
    m_warm = on;
    relayout();
}

void ReadAlongTextView::setRulerVisible(bool on)
{
    // The ruler does not affect the layout, so a repaint is enough.
    m_ruler = on;
    update();
}

void ReadAlongTextView::setRulerTop(double top)
{
    // The top is kept between 0 and height minus 38. For a 200 px view it lies in 0..162. If the
    // view is shorter than the ruler, room is negative and the max pins the top at 0, so clamp
    // never gets a lower bound above its upper bound.
    const double room = height() - kRulerHeight;
    m_rulerTop = std::clamp(top, 0.0, std::max(0.0, room));
    update();
}

void ReadAlongTextView::relayout()
{
    m_document->setTextWidth(std::max(0, width() - 2 * padding()));
    updateGeometry();
    update();
}

int ReadAlongTextView::heightForWidth(int width) const
{
    // Measured on a copy so that asking never disturbs the layout being shown.
    std::unique_ptr<QTextDocument> probe(m_document->clone());
    // For example, width 400 with the warm background gives text width 372; a laid-out height of
    // 100.3 rounds up to 101, plus 28 of padding, giving 129.
    probe->setTextWidth(std::max(0, width - 2 * padding()));
    return int(std::ceil(probe->size().height())) + 2 * padding();
}

QSize ReadAlongTextView::sizeHint() const
{
    // Falls back to 320 before the widget has a real width, so the first hint is not a narrow,
    // very tall column.
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

QSize ReadAlongTextView::minimumSizeHint() const
{
    // Uses the document as it is currently laid out, unlike heightForWidth, so it follows whatever
    // width was last set.
    return {80, int(std::ceil(m_document->size().height())) + 2 * padding()};
}

int ReadAlongTextView::offsetAt(QPoint point) const
{
    const QPointF at = QPointF(point) - QPointF(padding(), padding());
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        // Blocks whose vertical span misses the point are skipped; the bottom edge is exclusive,
        // so a point on a shared edge belongs to the lower block.
        if (at.y() < box.top() || at.y() >= box.bottom()) continue;
        QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF lineBox = line.rect().translated(box.topLeft());
            if (at.y() < lineBox.top() || at.y() >= lineBox.bottom()) continue;
            // Past the end of a line's text or left of its start counts as no character, which is
            // what later makes tapped report onText false.
            if (at.x() < lineBox.left() || at.x() >= lineBox.left() + line.naturalTextWidth()) return -1;
            // xToCursor gives a position inside the block's layout; adding block.position() turns
            // it into a document offset.
            return block.position() + line.xToCursor(at.x() - box.left(), QTextLine::CursorOnCharacter);
        }
    }
    return -1;
}

int ReadAlongTextView::nearestOffsetAt(QPoint point) const
{
    const QPointF at = QPointF(point) - QPointF(padding(), padding());
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    int best = -1;
    double bestDistance = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF lineBox = line.rect().translated(box.topLeft());
            // The vertical gap from the point to the line: 0 when the point is inside it. A later
            // line replaces the best only when strictly closer, so ties keep the earlier line.
            const double distance = at.y() < lineBox.top() ? lineBox.top() - at.y() : std::max(0.0, at.y() - lineBox.bottom());
            // The first line seen is always taken, so any text with at least one line gives an
            // offset.
            if (best >= 0 && distance >= bestDistance) continue;
            int position = line.xToCursor(at.x() - box.left(), QTextLine::CursorOnCharacter);
            // The cursor after a line's last character is the next line's first: keep to this line.
            if (line.textLength() > 0) position = std::clamp(position, line.textStart(), line.textStart() + line.textLength() - 1);
            // An empty line skips the clamp and keeps its own start, which is the blank-line case
            // described in the header.
            best = block.position() + position;
            bestDistance = distance;
        }
    }
    return best;
}

QPoint ReadAlongTextView::pointOf(int offset) const
{
    const QTextBlock block = m_document->findBlock(offset);
    const QRectF box = m_document->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(offset - block.position());
    // An offset with no laid-out line gives the point (0, 0).
    if (!line.isValid()) return {};
    const double left = line.cursorToX(offset - block.position());
    // The character's right edge is the cursor position after it; the midpoint of the two edges is
    // its centre.
    const double right = line.cursorToX(offset - block.position() + 1);
    return QPointF(box.left() + (left + right) / 2 + padding(), box.top() + line.y() + line.height() / 2 + padding()).toPoint();
}

double ReadAlongTextView::lineTopOf(int offset) const
{
    const QTextBlock block = m_document->findBlock(offset);
    const QRectF box = m_document->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(offset - block.position());
    // With no valid line, this falls back to the block's own top.
    return box.top() + (line.isValid() ? line.y() : 0) + padding();
}

QRectF ReadAlongTextView::rulerRect() const
{
    // The band spans the full widget width, padding included, so the grip sits at the outer edge.
    return {0, m_rulerTop, double(width()), double(kRulerHeight)};
}

void ReadAlongTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_warm) {
        painter.setPen(QPen(palette::colour(kWarmBorder), 1));
        painter.setBrush(palette::colour(kWarmFill));
        // The half-pixel inset puts the 1 px antialiased outline on whole pixels; corners have
        // radius 12.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    painter.save();
    painter.translate(padding(), padding());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Only a non-empty selection is drawn; the anchor may come after the position, since the
    // cursor keeps the anchor on either side.
    if (m_anchor != m_position) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document);
        selection.cursor.setPosition(m_anchor);
        selection.cursor.setPosition(m_position, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().color(QPalette::Highlight));
        selection.format.setForeground(palette().color(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
    // The ruler is painted after the text, so it tints the lines beneath it rather than being
    // covered.
    if (!m_ruler) return;
    const QColor primary = palette().color(QPalette::Highlight);
    QColor fill = primary;
    // A faint 12% fill with 45% edges keeps the lines under the band readable.
    fill = withAlpha(fill, 0.12);
    QColor edge = primary;
    edge = withAlpha(edge, 0.45);
    const QRectF band = rulerRect();
    painter.fillRect(band, fill);
    painter.setPen(QPen(edge, 1.5));
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    // The grip at the right end.
    const double x = band.right() - 18;
    // Three 10 px strokes, 5 px apart and centred on the band, start 18 px from its right edge.
    for (int i = -1; i <= 1; ++i) painter.drawLine(QPointF(x, band.center().y() + 5 * i), QPointF(x + 10, band.center().y() + 5 * i));
}

void ReadAlongTextView::resizeEvent(QResizeEvent *)
{
    // The text width is set directly here, then the ruler is clamped again, because a smaller
    // height can leave less room for it.
    m_document->setTextWidth(std::max(0, width() - 2 * padding()));
    setRulerTop(m_rulerTop);
}

void ReadAlongTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press on the visible ruler starts a drag and records no text press, so its release can
    // never emit tapped.
    if (m_ruler && rulerRect().contains(event->position())) {
        m_dragFrom = event->position().y();
        return;
    }
    m_pressedOnText = true;
    m_pressPoint = event->position().toPoint();
    // A new press on the text clears an existing selection.
    if (m_selectable && m_anchor != m_position) select(0, 0);
}

void ReadAlongTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom) {
        const double y = event->position().y();
        // Moves by the change since the last event, and m_dragFrom follows the pointer even when
        // the clamp holds the ruler, so a drag pushed past an end moves the ruler back as soon as
        // the pointer turns round.
        setRulerTop(m_rulerTop + (y - *m_dragFrom));
        m_dragFrom = y;
        return;
    }
    if (m_selectable && m_pressedOnText
        && (m_selecting || (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())) {
        m_selecting = true;
        select(cursorAt(m_pressPoint), cursorAt(event->position()));
        return;
    }
    // The hand appears only over an exact character inside a half-open [first, second) range.
    const int offset = offsetAt(event->position().toPoint());
    const bool overLink = offset >= 0 && std::any_of(m_clickable.begin(), m_clickable.end(), [offset](const auto &r) {
                              return offset >= r.first && offset < r.second;
                          });
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ReadAlongTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragFrom) {
        m_dragFrom.reset();
        return;
    }
    // A drag that selected text is no tap.
    if (std::exchange(m_selecting, false)) {
        m_pressedOnText = false;
        return;
    }
    // A tap needs a prior press on the text and a release inside the widget; exchange clears the
    // press flag either way.
    if (!std::exchange(m_pressedOnText, false) || !rect().contains(event->position().toPoint())) return;
    const QPoint point = event->position().toPoint();
    const int exact = offsetAt(point);
    // An exact hit is preferred. Otherwise, for example a release past a line's end, offsetAt
    // gives -1 and the nearest character is sent with onText false.
    const int offset = exact >= 0 ? exact : nearestOffsetAt(point);
    if (offset >= 0) emit tapped(offset, exact >= 0);
}

void ReadAlongTextView::setSelectable(bool on)
{
    m_selectable = on;
    // Click focus only when selectable, so Ctrl+C and Select All reach keyPressEvent after a
    // click.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    // Turning selection off also drops any current selection.
    if (!on) select(0, 0);
}

int ReadAlongTextView::cursorAt(QPointF point) const
{
    const int at = m_document->documentLayout()->hitTest(point - QPointF(padding(), padding()), Qt::FuzzyHit);
    // The fuzzy hit test returns a cursor even off the text; a -1 becomes 0.
    return std::max(0, at);
}

void ReadAlongTextView::select(int anchor, int position)
{
    m_anchor = anchor;
    m_position = position;
    update();
}

QString ReadAlongTextView::selectedText() const
{
    QTextCursor cursor(m_document);
    cursor.setPosition(m_anchor);
    cursor.setPosition(m_position, QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

void ReadAlongTextView::copySelection() const
{
    if (m_anchor != m_position) QApplication::clipboard()->setText(selectedText());
}

void ReadAlongTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    QTextCursor cursor(m_document);
    cursor.setPosition(cursorAt(event->position()));
    // Selects the whole word around the double-clicked cursor.
    cursor.select(QTextCursor::WordUnderCursor);
    select(cursor.anchor(), cursor.position());
    // The double click's own release is no tap.
    m_pressedOnText = false;
}

void ReadAlongTextView::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        // characterCount includes the closing paragraph separator, so one less is the end of the
        // visible text.
        select(0, m_document->characterCount() - 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReadAlongTextView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    // Copy is offered but disabled while nothing is selected.
    copy->setEnabled(m_anchor != m_position);
    QAction *all = menu.addAction(QStringLiteral("Select all"), this, [this] { select(0, m_document->characterCount() - 1); });
    all->setShortcut(QKeySequence::SelectAll);
    // exec blocks until the menu closes; the chosen action's lambda runs during it, while this
    // view is still alive.
    menu.exec(event->globalPos());
}
