/*
 * Provides the tutor's shared look helpers and widgets: a colour set for light or dark, score
 * formatting, icon lookup, chat bubbles, the typing bubble, reply chips, the objectives and
 * offline-question cards, the empty state, completion banners and the quiz progress strip. Most
 * widgets read their colours from look() or accent() once, while they are built. The style
 * callbacks handed to styleFromLook call accent() or viewScheme() themselves. Chat bubbles size
 * and paint through one layout helper, so measured and drawn text agree. The quiz banner and
 * progress strip are built blank and filled by setScore or setProgress.
 */
#include "widgets/guided_learning_views.h"
#include "theme/palette.h"

#include "services/narration_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/labels.h"
#include "ui/progress_spinner.h"
#include "ui/text_elide.h"
#include "ui/tinted_icon.h"
#include "widgets/lesson_sections.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>


namespace guided {

namespace {

using palette::kGreen;
constexpr int kPadH = 14;
constexpr int kPadV = 10;
constexpr int kListenGap = 4;
constexpr int kListenHeight = 24;
constexpr int kMinTutorBubble = 112;
constexpr double kBubbleText = 15;

// The colours of the tutor's surfaces on the current look.
struct Look {
    // A snapshot of colours taken when look() is called. Widgets that bake these values into style
    // sheets keep them as they were at that moment.
    QColor accent, paleBlue, blueBorder, green, paleGreen, greenBorder, muted;
};

Look look()
{
    const ColorScheme &c = viewScheme();
    Look l;
    l.accent = accent();
    // Dark looks derive the pale fill and the border from the scheme's primary colours at 35 %
    // opacity. Light looks use fixed palette colours.
    if (viewIsDark()) {
        l.paleBlue = c.primaryContainer;
        l.paleBlue.setAlphaF(0.35);
        l.blueBorder = c.primary;
        l.blueBorder.setAlphaF(0.35);
        l.green = palette::colour(palette::kSoftGreen);
        l.paleGreen = withAlpha(palette::colour(palette::kGreen), 60 / 255.0);
    } else {
        l.paleBlue = palette::colour(palette::kPaleIndigo);
        l.blueBorder = palette::colour(palette::kIndigoBorder);
        l.green = palette::colour(kGreen);
        l.paleGreen = palette::colour(palette::kPaleGreen);
    }
    // The green border is the same in both looks: kGreen at 25 % opacity.
    l.greenBorder = palette::colour(kGreen);
    l.greenBorder.setAlphaF(0.25);
    // Muted text follows the scheme's onSurfaceVariant in both looks.
    l.muted = c.onSurfaceVariant;
    return l;
}

// A rounded card filled and edged in the given colours, named for its own style sheet.
void styleCard(QFrame *frame, const QString &name, const QColor &fill, const QColor &border, int radius = 14)
{
    // The #name selector limits the rule to this frame, so child labels and buttons do not take on
    // its border and fill.
    frame->setObjectName(name);
    // A QFrame subclass paints a style sheet's background only with WA_StyledBackground set.
    frame->setAttribute(Qt::WA_StyledBackground);
    // The three strings fill %1 to %3, and the second arg fills the remaining %4 with the radius.
    // The name "objectivesCard" gives "#objectivesCard { ... border-radius: 14px; }".
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, cssRgba(fill), cssRgba(border))
                             .arg(radius));
}

QFont bubbleFont()
{
    return Typography::font(kBubbleText, 400);
}

int lineHeight()
{
    // Rounds up to whole pixels. A 15 px font at 1.35 gives ceil(20.25) = 21.
    return int(std::ceil(bubbleFont().pixelSize() * ChatBubble::kLineHeight));
}

// The message as one paragraph whose line feeds break lines.
QString layoutText(QString text)
{
    // Turns CRLF, then lone CR, into LF, so "a\r\nb" has exactly one break. LineSeparator then
    // forces that break inside a single paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays the text out at a width; gives the widest line and the number of lines.
std::pair<int, int> layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    // Breaks at word boundaries, or anywhere when a single word is wider than the line, so long
    // unbroken text stays inside the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int lh = lineHeight();
    double widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line is centred in its own lh band, so line n starts at n * lh plus half the
        // leftover height.
        line.setPosition(QPointF(0, lines * lh + (lh - line.height()) / 2));
        // The widest natural text width, not the set line width, decides how narrow the bubble can
        // shrink.
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // Rounds the width up so the text never needs a pixel more than it gets, and reports at least
    // one line even for empty text.
    return {int(std::ceil(widest)), std::max(1, lines)};
}

struct BubbleSize {
    int width = 0;
    int height = 0;
};

BubbleSize bubbleSize(const GuidedLearningMessage &message, int rowWidth)
{
    const bool user = message.role == u"user";
    // At least 48 px (two pads plus 20), otherwise 78 % of the row. An 800 px row caps bubbles at
    // 624.
    const int maxWidth = std::max(2 * kPadH + 20, int(rowWidth * ChatBubble::kMaxWidthShare));
    QTextLayout layout(layoutText(message.content), bubbleFont());
    const auto [widest, lines] = layOut(layout, maxWidth - 2 * kPadH);
    BubbleSize size;
    // Tutor bubbles are at least 112 px wide for the Listen button. User bubbles just hug their
    // text, up to the cap.
    size.width = std::min(maxWidth, std::max(widest + 2 * kPadH, user ? 0 : kMinTutorBubble));
    // Padding on top and bottom, plus the text lines, plus for tutor bubbles a 4 px gap and the 24
    // px button band. Three lines of 21 give 83 for a user and 111 for the tutor.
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
        // Takes the sideways delta when the device sends one, otherwise the vertical delta, so a
        // plain wheel also scrolls the row.
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        // Halves the delta: a 120 step scrolls 60 px. A positive delta moves back towards the
        // start.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
        // Accepting keeps the wheel from also scrolling an enclosing view.
        event->accept();
    }
};

// Wrapped text cut to a number of lines with an ellipsis, recut whenever the width changes.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(QString text, int lines, QWidget *parent) : QLabel(parent), m_full(std::move(text)), m_lines(lines)
    {
        // Plain text shows the question as written. An Ignored horizontal policy leaves the width
        // to the layout.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The tooltip holds the whole question, escaped so markup in it is shown literally.
        setToolTip(m_full.toHtmlEscaped());
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from m_full each time, so growing the label restores words that an earlier cut
        // dropped.
        const QString cut = elideToLines(m_full, font(), contentsRect().width(), m_lines);
        // Only a changed cut is set, which avoids a needless relayout on every resize.
        if (cut != text()) setText(cut);
    }
    // Zero minimum width lets the layout make the label narrower than its text; the height keeps
    // QLabel's minimum.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

private:
    QString m_full;
    int m_lines;
};

// A row that reacts to a tap anywhere on it, sized by its layout.
class TapRow : public QFrame {
    Q_OBJECT
public:
    explicit TapRow(QWidget *parent) : QFrame(parent)
    {
        // Needed for the row's style sheet to paint its background, and for :hover to take effect.
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Strong focus makes the row reachable by Tab and by click, so the keys below can trigger
        // it.
        setFocusPolicy(Qt::StrongFocus);
    }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Counts only a left-button release inside the row, so pressing and then dragging away
        // cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return, Enter and Space act as a tap. Any other key is passed on so focus keys still
        // work.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) emit clicked();
        else QFrame::keyPressEvent(event);
    }
};

// A chip whose label, shown as written, wraps onto more lines when it is given less than one line's width
// (a long prompt in a narrow window or at a large text size).
class WrappingChip : public QPushButton {
public:
    // The base button is given literalButtonText of the label, and its size hint comes from that.
    // Painting uses m_label directly.
    WrappingChip(const QString &label, QWidget *parent) : QPushButton(literalButtonText(label), parent), m_label(label)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width tells a layout that honours it to call heightForWidth below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Its hint's width holds the label on one line (measured in whole pixels, the text's fractional
        // width would wrap a last word that fits).
        const QSize hint = sizeHint();
        // At or above the one-line width, the chip keeps its hint height.
        if (width >= hint.width()) return hint.height();
        // Below that width, it measures the wrapped label at the width left after the chrome. With
        // a hint of 180 x 32 and chrome 24 x 16, a width of 120 wraps the label at 96; two 16 px
        // lines give 48.
        return std::max(hint.height(), textHeight(width - chrome().width()) + chrome().height());
    }
    QSize minimumSizeHint() const override
    {
        // As narrow as its longest word.
        int word = 0;
        // Splits on spaces only, skipping the empty parts that repeated spaces leave.
        for (const QString &part : m_label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(part));
        // The longest word plus the chrome, capped at the hint. A 90 px longest word with 24 px of
        // chrome gives a minimum width of 114.
        return {std::min(sizeHint().width(), word + chrome().width()), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Clearing the text makes the style draw only the button's frame and background; the label
        // is drawn next, by hand.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        QColor ink = accent();
        // A disabled chip draws its label at 38 % opacity.
        if (!isEnabled()) ink.setAlphaF(0.38);
        painter.setPen(ink);
        const QSize room = chrome();
        // Wraps only when narrower than the hint, the same test heightForWidth uses, so a
        // full-width chip never wraps on fractional text widths.
        const int wrap = width() >= sizeHint().width() ? 0 : int(Qt::TextWordWrap);
        // Insets the text by half the chrome on each side, giving the odd pixel to the right:
        // chrome 25 gives 12 on the left and 13 on the right.
        painter.drawText(rect().adjusted(room.width() / 2, 0, -(room.width() - room.width() / 2), 0), Qt::AlignCenter | wrap, m_label);
    }

private:
    // The button's own room around its one-line label.
    QSize chrome() const
    {
        const QSize hint = sizeHint();
        // Whatever the hint holds beyond the label's advance and the font height counts as chrome.
        // A hint of 180 x 32, an advance of 156 and a font height of 16 give 24 x 16.
        return {hint.width() - fontMetrics().horizontalAdvance(m_label), hint.height() - fontMetrics().height()};
    }
    int textHeight(int width) const
    {
        // The 100000 px tall rect lets the label take as many lines as it needs. max(1, width)
        // keeps the width positive when the chrome is wider than the width offered.
        return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::AlignCenter | Qt::TextWordWrap, m_label).height();
    }
    QString m_label;
};

// A compact outlined button in the tutor's accent.
QPushButton *outlinedChip(const QString &text, double size, const QString &name, QWidget *parent)
{
    auto *chip = new WrappingChip(text, parent);
    chip->setObjectName(name);
    // The accessible name keeps the raw text; SuggestionChips::texts reads it back.
    chip->setAccessibleName(text);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(Typography::font(size, 600));
    styleFromLook(chip, [] {
        const QColor a = accent();
        // %1 is used for both the text colour and the border. The hover fill is the accent at
        // alpha 24 of 255.
        return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 16px;"
                              " padding: 6px 12px; min-height: 0; }"
                              " QPushButton:hover { background: %2; }")
            .arg(cssRgba(a), cssRgba(QColor(a.red(), a.green(), a.blue(), 24)));
    });
    return chip;
}

QLabel *centred(QLabel *label)
{
    // Returns the same label so the call can wrap a wrapped(...) call inline.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

QString formatScore(double score)
{
    // Whole scores print without decimals and others with one: 8.0 gives "8" and 7.5 gives "7.5".
    if (score == std::round(score)) return QString::number(score, 'f', 0);
    return QString::number(score, 'f', 1);
}

int scorePercent(double score, qint64 total)
{
    // A total of zero gives 0 % rather than dividing by zero.
    if (total == 0) return 0;
    // Rounds to the nearest percent: 7.5 of 10 gives 75, and 2 of 3 gives round(66.67) = 67.
    return int(std::round(score / double(total) * 100.0));
}

QColor accent()
{
    // Dark looks take the scheme's primary colour; light looks always use kIndigo.
    return viewIsDark() ? viewScheme().primary : palette::colour(kIndigo);
}

QString tutorIconName(const QString &name)
{
    static const QStringList own{"send", "volume", "stop", "bin", "quiz", "bolt", "trophy", "check_circle"};
    // Names in the list are looked up under "tutor/", all others as given: "bolt" becomes
    // "tutor/bolt" and "flag" stays "flag".
    return own.contains(name) ? QStringLiteral("tutor/") + name : name;
}

QIcon tutorIcon(const QString &name, const QColor &colour, int size)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(tutorIconName(name));
    // Falls back to a ratio of 1.0 when no QApplication exists yet.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The icon is built from the resource ":/icons/<name>.svg", resolved as above and tinted to
    // the given colour and size.
    return QIcon(tintedIcon(QIcon(path), size, colour, ratio));
}

// ---- Chat bubble

ChatBubble::ChatBubble(GuidedLearningMessage message, QString narrationId, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_narrationId(std::move(narrationId))
{
    setObjectName(QStringLiteral("chatBubble"));
    setAccessibleName(m_message.content);
    // User messages stop here, without a Listen button, so m_listen stays null.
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
    // Starts the toggle coroutine without waiting for it. Using this as context disconnects the
    // lambda when the bubble goes away.
    connect(m_listen, &QPushButton::clicked, this, [this] { runWithoutWaiting(toggleSpeak()); });
    // The callback calls setSpeaking with the current state, rebuilding the label and icon from
    // accent().
    followLook(m_listen, [this] { setSpeaking(m_speaking); });
}

int ChatBubble::heightFor(const GuidedLearningMessage &message, int width)
{
    // The row's height is the bubble plus kRowGap above and below.
    return bubbleSize(message, width).height + 2 * kRowGap;
}

QRect ChatBubble::bubbleRect() const
{
    const BubbleSize size = bubbleSize(m_message, width());
    // The bubble is right-aligned for the user and left-aligned for the tutor.
    const int x = isUser() ? width() - size.width : 0;
    return QRect(x, kRowGap, size.width, size.height);
}

void ChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_listen) return;
    const QRect bubble = bubbleRect();
    // The button fills the band just above the bottom padding. bottom() + 1 is the rect's lower
    // edge, since QRect::bottom() is one pixel short.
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
    // The bubble already fits its widest line, so this layout wraps into the same lines that
    // bubbleSize measured.
    layOut(layout, bubble.width() - 2 * kPadH);
    p.setPen(isUser() ? QColor(Qt::white) : c.onSurface);
    // Text starts inside the padding, at the bubble's top-left plus (kPadH, kPadV).
    layout.draw(&p, QPointF(bubble.left() + kPadH, bubble.top() + kPadV));
}

void ChatBubble::setSpeaking(bool speaking)
{
    m_speaking = speaking;
    if (!m_listen) return;
    // The label shows Stop while this bubble is being read and Listen otherwise; the icon switches
    // with it.
    m_listen->setText(speaking ? tr("Stop") : tr("Listen"));
    m_listen->setIcon(tutorIcon(speaking ? QStringLiteral("stop") : QStringLiteral("volume"), accent(), 15));
}

QCoro::Task<> ChatBubble::toggleSpeak()
{
    // The guard becomes null if the bubble is deleted while narration is awaited.
    QPointer<ChatBubble> self(this);
    // A second click on the bubble being read stops narration instead of starting it again.
    if (NarrationService::isSpeaking(m_narrationId)) {
        NarrationService::stop();
        if (self) setSpeaking(false);
        co_return;
    }
    setSpeaking(true);
    const QString id = m_narrationId;
    // Copied before co_await, so speaking never reads members after the bubble may be gone.
    const QString text = m_message.content;
    co_await NarrationService::speak(id, text);
    // Resets the button once speaking ends, but only if the bubble still exists.
    if (self) self->setSpeaking(false);
}

// ---- Typing bubble

TypingBubble::TypingBubble(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("typingBubble"));
    auto *spinner = new ProgressSpinner(this);
    spinner->setLook(18, 2.5, accent());
    // Centres the 18 px ring vertically between the row gaps: y = 4 + (52 - 8 - 18) / 2 = 17.
    spinner->move(kPadH + 8, ChatBubble::kRowGap + (kHeight - 2 * ChatBubble::kRowGap - 18) / 2);
}

void TypingBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(viewScheme().surfaceContainerHighest);
    // A fixed 62 x 44 rounded rect, using the same corner radius as chat bubbles.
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
    // The row never scrolls vertically; only a horizontal bar appears, and only when the chips
    // overflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The row is created without a parent; setWidget takes it over.
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 4, 12, 6);
    rowLayout->setSpacing(8);
    for (const QString &text : suggestions) {
        QPushButton *chip = outlinedChip(text, 13, QStringLiteral("suggestionChip"), row);
        // One line each: the row scrolls sideways instead.
        chip->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Each chip sends its own suggestion text when clicked.
        connect(chip, &QPushButton::clicked, this, [send, text] { send(text); });
        rowLayout->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left when they fit.
    rowLayout->addStretch(1);
    scroll->setWidget(row);
    // Polishing applies style sheets now, so the size hint below includes their padding.
    row->ensurePolished();
    // The fixed height includes the scrollbar's height, so a bar that appears does not cover the
    // chips.
    scroll->setFixedHeight(row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(scroll);
}

QStringList SuggestionChips::texts() const
{
    QStringList out;
    // Collects chips by object name, searching children recursively, and returns their accessible
    // names, which hold the raw suggestion text.
    for (const QPushButton *chip : findChildren<QPushButton *>(QStringLiteral("suggestionChip"))) out.append(chip->accessibleName());
    return out;
}

// ---- Cards

ObjectivesCard::ObjectivesCard(const QStringList &objectives, QWidget *parent) : QFrame(parent)
{
    const Look l = look();
    // The card's fill and border come from the look in effect when the card is built.
    styleCard(this, QStringLiteral("objectivesCard"), l.paleBlue, l.blueBorder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(tutorIconName(QStringLiteral("flag")), 18, l.accent, this));
    // Stretch 1 gives the heading the width beside the icon, where it can wrap.
    head->addWidget(wrapped(styledText(tr("By the end, you'll be able to"), 14, 700, l.accent, this)), 1);
    layout->addLayout(head);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (int i = 0; i < objectives.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Numbering starts at 1.
        auto *number = new QLabel(QString::number(i + 1), this);
        number->setObjectName(QStringLiteral("objectiveNumber"));
        number->setAlignment(Qt::AlignCenter);
        // A 22 px square with an 11 px radius is drawn as a circle.
        number->setFixedSize(22, 22);
        number->setFont(Typography::font(11.5, 700));
        number->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px;").arg(palette::css(palette::kWhite), palette::css(kIndigo)));
        // Top alignment keeps the number level with the first line of a wrapped objective.
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel *text = wrapped(styledText(objectives[i], 13.5, 400, &ColorScheme::onSurface, this));
        text->setObjectName(QStringLiteral("objectiveText"));
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    layout->addLayout(rows);
}

OfflineQuestionsCard::OfflineQuestionsCard(const QList<CommonQuestion> &questions, std::function<void(const CommonQuestion &)> open,
                                           QWidget *parent)
    : QFrame(parent)
{
    const Look l = look();
    styleCard(this, QStringLiteral("offlineQuestionsCard"), l.paleBlue, l.blueBorder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(tutorIconName(QStringLiteral("bolt")), 18, l.accent, this));
    head->addWidget(wrapped(styledText(tr("Previously asked · works offline"), 14, 700, l.accent, this)), 1);
    layout->addLayout(head);
    // Uses at most the first kMaxRows questions; a longer list is cut to five.
    for (const CommonQuestion &pair : questions.mid(0, kMaxRows)) {
        auto *row = new TapRow(this);
        row->setObjectName(QStringLiteral("offlineQuestion"));
        row->setAccessibleName(pair.question);
        row->setStyleSheet(QStringLiteral("#offlineQuestion { border: none; border-radius: 8px; background: transparent; }"
                                          " #offlineQuestion:hover { background: %1; }")
                               .arg(cssRgba(QColor(l.accent.red(), l.accent.green(), l.accent.blue(), 20))));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 8, 0, 8);
        rowLayout->setSpacing(8);
        // Each question is cut to two lines; the tooltip and the accessible name keep the full
        // text.
        auto *question = new ClampedLabel(pair.question, 2, row);
        question->setObjectName(QStringLiteral("offlineQuestionText"));
        question->setFont(Typography::font(13.5, 400));
        // The callback reads the scheme's onSurface each time it is called, rather than the Look
        // snapshot.
        styleFromLook(question, [] { return QStringLiteral("color: %1;").arg(cssRgba(viewScheme().onSurface)); });
        rowLayout->addWidget(question, 1);
        rowLayout->addWidget(iconLabel(tutorIconName(QStringLiteral("chevron_right")), 18, l.accent, row));
        // Captures the pair by value, so the row keeps its question after the input list is gone.
        connect(row, &TapRow::clicked, this, [open, pair] { open(pair); });
        layout->addWidget(row);
    }
}

// ---- Empty state

EmptyState::EmptyState(EmptyStateInput in, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tutorEmptyState"));
    const Look l = look();
    // Any other mode value gives the lesson layout: starter chips, and no objectives card.
    const bool quiz = in.mode == kGuidedQuiz;
    const bool session = in.mode == kGuidedSession;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page tracks the viewport's width, and sideways scrolling is off, so text wraps instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 24, 20, 24);
    auto *column = new QWidget(page);
    // Caps the column at 560 px in wide windows.
    column->setMaximumWidth(560);
    centre->addWidget(column);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    col->addWidget(iconLabel(tutorIconName(quiz ? QStringLiteral("quiz") : QStringLiteral("sparkle")), 48, l.accent, column), 0, Qt::AlignHCenter);
    // Quiz is checked first, then session; anything else asks about the lesson.
    const QString heading = quiz ? tr("Ready for your quiz?") : session ? tr("Let's learn this topic") : tr("Ask a question about this lesson");
    QLabel *title = centred(wrapped(styledText(heading, 20, 700, &ColorScheme::onSurface, column)));
    title->setObjectName(QStringLiteral("emptyHeading"));
    col->addWidget(title);
    QString line;
    if (quiz)
        line = tr("I'll ask you questions covering every objective below and score each answer as you go — type real answers, "
                  "there's no multiple choice.");
    else if (session)
        line = tr("I'll teach it, check your understanding, then go over anything you found tricky.");
    // Only quiz and session have an intro line.
    if (!line.isEmpty()) col->addWidget(centred(wrapped(styledText(line, 14, 400, l.muted, column))));
    // Shows objectives only in quiz or session mode, and only when there is at least one.
    if ((quiz || session) && !in.objectives.isEmpty()) col->addWidget(new ObjectivesCard(in.objectives, column));

    // Copied so the lambdas hold their own callback and do not refer into in after the
    // constructor.
    const SendAction send = in.send;
    if (quiz) {
        auto *start = new FilledButton(tr("Start quiz"), column);
        start->setObjectName(QStringLiteral("startQuizButton"));
        connect(start, &QPushButton::clicked, this, [send] { send(QStringLiteral("Start the quiz")); });
        col->addWidget(start);
    } else if (session) {
        for (const QString &prompt : in.starterPrompts) {
            // Session prompts become full buttons showing literalButtonText of the prompt;
            // clicking sends the prompt itself.
            auto *button = new OutlinedButton(literalButtonText(prompt), column);
            button->setAccessibleName(prompt);
            button->setObjectName(QStringLiteral("starterPrompt"));
            connect(button, &QPushButton::clicked, this, [send, prompt] { send(prompt); });
            col->addWidget(button);
        }
        auto *start = new FilledButton(tr("Start"), column);
        start->setObjectName(QStringLiteral("startSessionButton"));
        connect(start, &QPushButton::clicked, this, [send] { send(QStringLiteral("Teach me this topic")); });
        col->addWidget(start);
        // Both a startQuiz callback and at least one objective are needed; without either, the
        // quiz button and last score are left out.
        if (in.startQuiz && !in.objectives.isEmpty()) {
            auto *quizButton = new OutlinedButton(tr("Quiz me on this topic"), column);
            quizButton->setObjectName(QStringLiteral("emptyQuizButton"));
            quizButton->setIcon(tutorIcon(QStringLiteral("quiz"), l.accent, 18));
            const auto startQuiz = in.startQuiz;
            connect(quizButton, &QPushButton::clicked, this, [startQuiz] { startQuiz(); });
            col->addWidget(quizButton);
            if (in.lastAttempt) {
                // {7.5, 10} shows "Last score: 7.5/10".
                QLabel *last = centred(wrapped(styledText(
                    tr("Last score: ") + formatScore(in.lastAttempt->first) + QLatin1Char('/') + QString::number(in.lastAttempt->second),
                    13, 600, l.muted, column)));
                last->setObjectName(QStringLiteral("lastScore"));
                col->addWidget(last);
            }
        }
    } else if (!in.starterPrompts.isEmpty()) {
        auto *prompts = new QWidget(column);
        prompts->setObjectName(QStringLiteral("starterPrompts"));
        // Lesson prompts flow as wrapping chips with 8 px gaps, each line centred.
        auto *flow = new FlowLayout(8, 8, prompts);
        flow->setLinesCentred(true);
        for (const QString &prompt : in.starterPrompts) {
            QPushButton *button = outlinedChip(prompt, 12.5, QStringLiteral("starterPrompt"), prompts);
            connect(button, &QPushButton::clicked, this, [send, prompt] { send(prompt); });
            flow->addWidget(button);
        }
        col->addWidget(prompts);
    }
    // The offline card is added in any mode that has saved questions.
    if (!in.offlineQuestions.isEmpty()) {
        col->addSpacing(8);
        col->addWidget(new OfflineQuestionsCard(in.offlineQuestions, in.openOffline, column));
    }
    // The final stretch holds everything at the top of a tall page.
    col->addStretch(1);
    scroll->setWidget(page);
}

// ---- Banners and the quiz strip

namespace {
// A pale green banner with a green icon; its texts go into the returned row.
QHBoxLayout *greenBanner(QFrame *banner, const QString &name, const QString &icon)
{
    // Fills and edges the banner in the look's pale green, with a 12 px radius.
    const Look l = look();
    styleCard(banner, name, l.paleGreen, l.greenBorder, 12);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    // The icon stays top-aligned beside the first text line when the texts wrap; the caller adds
    // texts after it.
    row->addWidget(iconLabel(tutorIconName(icon), 24, l.green, banner), 0, Qt::AlignTop);
    return row;
}
} // namespace

TopicCompleteBanner::TopicCompleteBanner(QWidget *parent) : QFrame(parent)
{
    QHBoxLayout *row = greenBanner(this, QStringLiteral("topicCompleteBanner"), QStringLiteral("check_circle"));
    // A single stretching line that wraps in the look's green.
    row->addWidget(wrapped(styledText(tr("Topic complete! You worked through every objective."), 13.5, 700, look().green, this)), 1);
}

QuizCompleteBanner::QuizCompleteBanner(QWidget *parent) : QFrame(parent)
{
    const Look l = look();
    QHBoxLayout *row = greenBanner(this, QStringLiteral("quizCompleteBanner"), QStringLiteral("trophy"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The headline starts empty and is filled by setScore.
    m_headline = wrapped(styledText(QString(), 13.5, 700, l.green, this));
    m_headline->setObjectName(QStringLiteral("quizCompleteHeadline"));
    texts->addWidget(m_headline);
    QColor soft = l.green;
    // The note below the headline uses the same green at 85 % opacity, which makes it softer.
    soft.setAlphaF(0.85);
    texts->addWidget(wrapped(styledText(tr("Saved to your history for this topic. Tap the bin above to retake it."), 11.5, 400, soft, this)));
    row->addLayout(texts, 1);
}

void QuizCompleteBanner::setScore(double score, qint64 total)
{
    // A score of 7.5 out of 10 gives "Quiz complete! You scored 7.5/10 (75%)", and a total of zero
    // shows "(0%)".
    m_headline->setText(tr("Quiz complete! You scored ") + formatScore(score) + QLatin1Char('/') + QString::number(total) + QStringLiteral(" (")
                        + QString::number(scorePercent(score, total)) + QStringLiteral("%)"));
}

QString QuizCompleteBanner::headline() const
{
    // Returns the text last set by setScore, or an empty string before the first call.
    return m_headline->text();
}

QuizProgressBar::QuizProgressBar(QWidget *parent) : QFrame(parent)
{
    const Look l = look();
    setObjectName(QStringLiteral("quizProgressBar"));
    setAttribute(Qt::WA_StyledBackground);
    // Only the bottom edge gets a border, which divides the strip from the chat below it.
    setStyleSheet(QStringLiteral("#quizProgressBar { background: %1; border: none; border-bottom: 1px solid %2; }")
                      .arg(cssRgba(l.paleBlue), cssRgba(l.blueBorder)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    auto *labels = new QHBoxLayout;
    m_question = wrapped(styledText(QString(), 12, 700, l.accent, this));
    m_question->setObjectName(QStringLiteral("quizQuestionLabel"));
    m_score = wrapped(styledText(QString(), 12, 700, l.accent, this));
    m_score->setObjectName(QStringLiteral("quizScoreLabel"));
    m_score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(m_question, 1);
    labels->addWidget(m_score);
    layout->addLayout(labels);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("quizProgress"));
    // A range of 1000 steps shows progress to a tenth of a percent.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(cssRgba(l.blueBorder), cssRgba(l.accent)));
    layout->addWidget(m_bar);
}

void QuizProgressBar::setProgress(qint64 currentQuestion, qint64 total, double score, qint64 graded)
{
    // Clamped to 0..1, so a current question beyond the total fills the bar without overflowing
    // it. A total of zero gives 0.
    m_fraction = total == 0 ? 0.0 : std::clamp(double(currentQuestion) / double(total), 0.0, 1.0);
    // Question 3 of 8 gives 0.375, which sets the bar to 375.
    m_bar->setValue(int(std::lround(m_fraction * 1000)));
    // Shows "Question 3 of 8" and is not clamped, so it prints the values as given.
    m_question->setText(tr("Question ") + QString::number(currentQuestion) + tr(" of ") + QString::number(total));
    m_score->setText(graded > 0 ? tr("Score: ") + formatScore(score) : QString());
    // The score stays hidden, and its text empty, until at least one answer is graded.
    m_score->setVisible(graded > 0);
}

QString QuizProgressBar::questionText() const
{
    // Returns the label text that setProgress last wrote.
    return m_question->text();
}

QString QuizProgressBar::scoreText() const
{
    // Empty until an answer has been graded.
    return m_score->text();
}

} // namespace guided

#include "guided_learning_views.moc"
