/*
 * Draws the tutor chat's rows: a hand-painted message bubble, a placeholder bubble with a spinner,
 * and a row of reply chips that scrolls sideways. One helper, bubbleSize, lays the text out with
 * QTextLayout. heightFor uses it to size a row before any widget exists, and bubbleRect,
 * resizeEvent and paintEvent use it again at the widget's width, so all of them agree. A tutor
 * bubble carries a Listen button that starts or stops narration through NarrationService and
 * switches between Listen and Stop as reading begins and ends.
 */
#include "widgets/guided_chat_bubbles.h"

#include "services/narration_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/progress_spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace guided {

namespace {

constexpr int kPadH = 14;
constexpr int kPadV = 10;
constexpr int kListenGap = 4;
constexpr int kListenHeight = 24;
constexpr int kMinTutorBubble = 112;
constexpr double kBubbleText = 15;

QFont bubbleFont()
{
    return Typography::font(kBubbleText, 400);
}

int lineHeight()
{
    // Rounds up so each line gets a whole-pixel band. With a pixel size of 15, 15 * 1.35 = 20.25
    // becomes 21.
    return int(std::ceil(bubbleFont().pixelSize() * ChatBubble::kLineHeight));
}

// The message as one paragraph whose line feeds break lines.
QString layoutText(QString text)
{
    // Turns CRLF and lone CR into LF first, so each break becomes exactly one separator.
    // LineSeparator then forces a break while keeping the text a single paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays the text out at a width; gives the widest line and the number of lines.
std::pair<int, int> layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int lh = lineHeight();
    double widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Places each line in its own lh-high band and centres it there, so spacing follows
        // kLineHeight and not the font's height. With lh 21 and an 18 px line, the second line
        // sits at y = 21 + 1.5.
        line.setPosition(QPointF(0, lines * lh + (lh - line.height()) / 2));
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // Reports at least one line, so an empty message still gets a one-line bubble.
    return {int(std::ceil(widest)), std::max(1, lines)};
}

struct BubbleSize {
    int width = 0;
    int height = 0;
};

BubbleSize bubbleSize(const GuidedLearningMessage &message, int rowWidth)
{
    const bool user = message.role == u"user";
    // The cap is 78 % of the row, but never less than the padding plus 20 px. A 500 px row gives
    // int(390) = 390.
    const int maxWidth = std::max(2 * kPadH + 20, int(rowWidth * ChatBubble::kMaxWidthShare));
    QTextLayout layout(layoutText(message.content), bubbleFont());
    const auto [widest, lines] = layOut(layout, maxWidth - 2 * kPadH);
    BubbleSize size;
    // Shrinks the bubble to its widest line plus padding, while a tutor bubble stays at least
    // kMinTutorBubble wide. With a 390 cap and a 60 px widest line, a user bubble is 88 wide and a
    // tutor bubble 112.
    size.width = std::min(maxWidth, std::max(widest + 2 * kPadH, user ? 0 : kMinTutorBubble));
    // Only tutor bubbles add room for the Listen button. With lineHeight 21 and two lines, a user
    // bubble is 62 high and a tutor bubble 90.
    size.height = kPadV + lines * lineHeight() + (user ? 0 : kListenGap + kListenHeight) + kPadV;
    return size;
}

// A scroll area that also turns an ordinary wheel into sideways scrolling.
class SidewaysScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // Uses the horizontal wheel delta when there is one, otherwise the vertical. A step of 120
        // moves the bar 60 px, and a positive delta moves it left.
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
        // The event is accepted, so it does not pass on to the parent and scroll the chat behind.
        event->accept();
    }
};

} // namespace

// ---- Chat bubble

ChatBubble::ChatBubble(GuidedLearningMessage message, QString narrationId, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_narrationId(std::move(narrationId))
{
    setObjectName(QStringLiteral("chatBubble"));
    setAccessibleName(m_message.content);
    // User bubbles get no Listen button and keep m_listen null; resizeEvent and setSpeaking check
    // for that.
    if (isUser()) return;
    m_listen = new QPushButton(this);
    m_listen->setObjectName(QStringLiteral("bubbleListen"));
    m_listen->setCursor(Qt::PointingHandCursor);
    m_listen->setFont(Typography::font(11.5, 700));
    m_listen->setFlat(true);
    styleFromLook(m_listen, [] {
        return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0 4px; min-height: 0; text-align: left; }")
            .arg(cssRgba(accent()));
    });
    m_listen->setIconSize(QSize(15, 15));
    // The click starts the coroutine without awaiting it. Because this is the connection's
    // context, the connection goes away with the bubble.
    connect(m_listen, &QPushButton::clicked, this, [this] { runWithoutWaiting(toggleSpeak()); });
    // The callback reapplies the current speaking state, which rebuilds the button's text and icon
    // from accent().
    followLook(m_listen, [this] { setSpeaking(m_speaking); });
}

int ChatBubble::heightFor(const GuidedLearningMessage &message, int width)
{
    // Adds the kRowGap space above and below the bubble; bubbleRect starts the bubble at y =
    // kRowGap to match.
    return bubbleSize(message, width).height + 2 * kRowGap;
}

QRect ChatBubble::bubbleRect() const
{
    const BubbleSize size = bubbleSize(m_message, width());
    // User bubbles sit against the right edge, tutor bubbles against the left.
    const int x = isUser() ? width() - size.width : 0;
    return QRect(x, kRowGap, size.width, size.height);
}

void ChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_listen) return;
    const QRect bubble = bubbleRect();
    // Places the button in the bottom kListenHeight band, inside the padding. QRect::bottom() is
    // top + height - 1, hence the + 1. The button starts 4 px left of the text and is 4 px wider
    // to make up for it.
    m_listen->setGeometry(bubble.left() + kPadH - 4, bubble.bottom() + 1 - kPadV - kListenHeight, bubble.width() - 2 * kPadH + 4,
                          kListenHeight);
}

void ChatBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect bubble = bubbleRect();
    const ColorScheme &c = viewScheme();
    p.setPen(Qt::NoPen);
    p.setBrush(isUser() ? palette::colour(kIndigo) : c.surfaceContainerHighest);
    p.drawRoundedRect(bubble, kRadius, kRadius);
    QTextLayout layout(layoutText(m_message.content), bubbleFont());
    // The bubble is at least widest + 2 * kPadH wide, so the text wraps into the same lines that
    // bubbleSize counted.
    layOut(layout, bubble.width() - 2 * kPadH);
    p.setPen(isUser() ? QColor(Qt::white) : c.onSurface);
    layout.draw(&p, QPointF(bubble.left() + kPadH, bubble.top() + kPadV));
}

void ChatBubble::setSpeaking(bool speaking)
{
    m_speaking = speaking;
    if (!m_listen) return;
    m_listen->setText(speaking ? tr("Stop") : tr("Listen"));
    m_listen->setIcon(tutorIcon(speaking ? QStringLiteral("stop") : QStringLiteral("volume"), accent(), 15));
}

QCoro::Task<> ChatBubble::toggleSpeak()
{
    // The bubble may be destroyed while narration runs. self then becomes null, and after the
    // await only self is touched.
    QPointer<ChatBubble> self(this);
    if (NarrationService::isSpeaking(m_narrationId)) {
        NarrationService::stop();
        if (self) setSpeaking(false);
        co_return;
    }
    setSpeaking(true);
    // Copied into locals before co_await, so the speak call does not read members of a bubble that
    // may be gone.
    const QString id = m_narrationId;
    const QString text = m_message.content;
    co_await NarrationService::speak(id, text);
    if (self) self->setSpeaking(false);
}

// ---- Typing bubble

TypingBubble::TypingBubble(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("typingBubble"));
    auto *spinner = new ProgressSpinner(this);
    spinner->setLook(18, 2.5, accent());
    // Centres the 18 px ring inside the row gaps: (52 - 8 - 18) / 2 = 13, so y = 17 and x = 14 + 8
    // = 22.
    spinner->move(kPadH + 8, ChatBubble::kRowGap + (kHeight - 2 * ChatBubble::kRowGap - 18) / 2);
}

void TypingBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(viewScheme().surfaceContainerHighest);
    // The drawn bubble is 2 * 14 + 34 = 62 px wide and 52 - 8 = 44 px high.
    p.drawRoundedRect(QRect(0, ChatBubble::kRowGap, 2 * kPadH + 34, kHeight - 2 * ChatBubble::kRowGap), ChatBubble::kRadius,
                      ChatBubble::kRadius);
}

// ---- Suggestion chips

SuggestionChips::SuggestionChips(const QStringList &suggestions, SendAction send, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("suggestionChips"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new SidewaysScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    // A transparent viewport lets the parent's background show behind the chips.
    scroll->viewport()->setAutoFillBackground(false);
    // The row is created without a parent; setWidget below reparents it to the scroll area.
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 4, 12, 6);
    rowLayout->setSpacing(8);
    for (const QString &text : suggestions) {
        QPushButton *chip = tutorChip(text, 13, QStringLiteral("suggestionChip"), row);
        // One line each: the row scrolls sideways instead.
        chip->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Each lambda captures its own copy of the suggestion and of the send callback.
        connect(chip, &QPushButton::clicked, this, [send, text] { send(text); });
        rowLayout->addWidget(chip);
    }
    rowLayout->addStretch(1);
    scroll->setWidget(row);
    // Polishing first applies the style sheets, so the size hint read next includes their padding.
    row->ensurePolished();
    // Reserves the scrollbar's height as well, so the bar does not cover the chips when it
    // appears.
    scroll->setFixedHeight(row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(scroll);
}

QStringList SuggestionChips::texts() const
{
    QStringList out;
    // Finds chips by object name, searching children recursively, and returns their accessible
    // names.
    for (const QPushButton *chip : findChildren<QPushButton *>(QStringLiteral("suggestionChip"))) out.append(chip->accessibleName());
    return out;
}

} // namespace guided
