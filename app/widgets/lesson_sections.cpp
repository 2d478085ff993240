/*
 * Supplies the widgets and helpers that lesson steps are built from: a chip that paints its label
 * cut to its width, a radio button whose label wraps, a titled panel, icon and numbered lists, a
 * grid that switches between one column and several, and the steps' slide-and-fade entry. The
 * wrapping radio button derives everything from textLeft and textRect, so its height for a width,
 * its size hints and its painting all use the same text box. ResponsiveGrid rebuilds its grid only
 * when a resize crosses the breakpoint: resizeEvent calls arrangeFor, which calls arrange.
 */
#include "widgets/lesson_sections.h"

#include "platform/web_view.h"
#include "theme/current_look.h"
#include "theme/app_theme.h"
#include "theme/typography.h"

#include "ui/buttons.h"
#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/transform_effect.h"
#include "ui/labels.h"
#include "widgets/read_along_text_view.h"

#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace lessonkit {

// The button's own text goes through literalButtonText, while m_label keeps the raw label that
// label(), shownLabel() and the accessible name use.
ChipButton::ChipButton(const QString &text, QWidget *parent) : QPushButton(literalButtonText(text), parent), m_label(text)
{
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Painting swaps in shownLabel(), so the painted text may be cut while the button's text()
    // still holds the whole label.
    option.text = literalButtonText(shownLabel());
    painter.drawControl(QStyle::CE_PushButton, option);
}

QString ChipButton::shownLabel() const
{
    // Given its hint the chip shows the whole label: measured again in whole pixels, the text's fractional
    // width would not fit and cut a label that does.
    if (width() >= sizeHint().width()) return m_label;
    // What the label may take: the width less the button's own room around its text.
    const int chrome = sizeHint().width() - fontMetrics().horizontalAdvance(m_label);
    // Clamped at zero so a chip narrower than its own chrome does not pass a negative width.
    return fontMetrics().elidedText(m_label, Qt::ElideRight, std::max(0, width() - chrome));
}

WrappingRadioButton::WrappingRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent)
{
    setAccessibleName(text);
    // Height-for-width lets layouts ask heightForWidth, so a wrapped label gets as many lines of
    // height as it needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingRadioButton::textLeft() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The text starts after the indicator's width, the style's label spacing and 2 more pixels.
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this)
           + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this) + 2;
}

QRect WrappingRadioButton::textRect(int width) const
{
    const int left = textLeft();
    // The 100000 height keeps the measuring box from limiting the wrap. The width leaves 2 on the
    // right and is at least 1, so a very narrow button still measures.
    const QRect bounds = fontMetrics().boundingRect(QRect(left, kTextTop, std::max(1, width - left - 2), 100000),
                                                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    // The returned box keeps the full available width rather than the measured one, so painting
    // wraps exactly as the measurement did.
    return {left, kTextTop, std::max(1, width - left - 2), bounds.height()};
}

int WrappingRadioButton::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this);
    // Example: a 16-pixel indicator and two text lines measuring 34 give 38. A single short line
    // is never shorter than the indicator.
    return std::max(indicator, textRect(width).height() + 4);
}

QSize WrappingRadioButton::sizeHint() const
{
    // The hint is the unwrapped single-line width, so its height is usually one line.
    const int width = textLeft() + fontMetrics().horizontalAdvance(text()) + 4;
    return {width, heightForWidth(width)};
}

QSize WrappingRadioButton::minimumSizeHint() const
{
    // As narrow as its longest word, so a long option never widens the page.
    int word = 0;
    for (const QString &part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(part));
    // A word wider than 160 still asks for only 160 and wraps or clips inside that.
    const int width = textLeft() + std::min(word, 160) + 4;
    return {width, heightForWidth(width)};
}

void WrappingRadioButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect text = textRect(width());
    // The indicator beside the first line.
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this);
    const int indicatorWidth = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this);
    const int firstLine = fontMetrics().height();
    // Centres the indicator on the first text line. With a 20-pixel line and a 16-pixel indicator
    // it sits 2 below the text top, at 4. A taller indicator starts at the text top.
    paintIndicator(painter, QRectF(0, text.top() + std::max(0, (firstLine - indicatorHeight) / 2), indicatorWidth, indicatorHeight));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, this->text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the text box, 2 wider on each side and 1 taller, rather than
        // the whole row.
        focus.rect = text.adjusted(-2, -1, 2, 1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void WrappingRadioButton::paintIndicator(QPainter &painter, const QRectF &box) const
{
    // Drawn in the look's own colours: the platform's ring nearly vanishes on a dark card.
    const ColorScheme &c = viewScheme();
    // A checked button uses the primary colour and an unchecked one the surface variant. Disabled
    // buttons use either at 38 % alpha.
    QColor colour = isChecked() ? c.primary : c.onSurfaceVariant;
    if (!isEnabled()) colour = withAlpha(colour, 0.38);
    const double side = std::min(box.width(), box.height());
    // Inset by 1 on each side so the 2-pixel pen stays inside the box.
    const QRectF ring(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1, side - 2, side - 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The checked dot's radius is a quarter of the side, half the ring's size.
        painter.drawEllipse(ring.center(), side / 4, side / 4);
    }
    painter.restore();
}

LessonPanel::LessonPanel(const QString &icon, const QString &title, QWidget *parent) : QFrame(parent)
{
    const ColorScheme &c = viewScheme();
    // The selector names only the panel's own type, so its border and fill do not spread to child
    // widgets. The lambda reads viewScheme() each time it runs instead of using the local scheme.
    styleFromLook(this, [] { return QStringLiteral("lessonkit--LessonPanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(viewScheme().surface.name(), viewScheme().outlineVariant.name()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_header = new QHBoxLayout;
    m_header->setSpacing(10);
    m_header->addWidget(glyphLabel(icon, 22, &ColorScheme::primary, this));
    m_title = wrapped(styledText(title, Typography::spec(TextStyle::TitleLarge).size, 800, QColor(), this));
    m_title->setObjectName(QStringLiteral("panelTitle"));
    // The stretch makes the title take the spare width, which pushes any trailing action to the
    // right end.
    m_header->addWidget(m_title, 1);
    layout->addLayout(m_header);
    m_body = new QVBoxLayout;
    // The body adds no spacing of its own; callers space what they add.
    m_body->setSpacing(0);
    layout->addLayout(m_body);
}

QString LessonPanel::title() const { return m_title->text(); }
void LessonPanel::setTitle(const QString &title) { m_title->setText(title); }
void LessonPanel::addTrailingAction(QWidget *action) { m_header->addWidget(action); }

namespace {
// The icon factory is called once per row with the list as parent, so each row gets its own label.
// Top alignment keeps the icon beside the first line of wrapped text.
QWidget *iconRows(const QStringList &items, QWidget *parent, const std::function<QLabel *(QWidget *)> &icon)
{
    auto *list = new QWidget(parent);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(icon(list), 0, Qt::AlignTop);
        row->addWidget(plainLabel(item, list), 1);
        layout->addLayout(row);
    }
    return list;
}
} // namespace

QWidget *iconList(const QString &icon, const QColor &colour, const QStringList &items, QWidget *parent)
{
    // The lambda is only called while iconRows runs, so capturing by reference is enough.
    return iconRows(items, parent, [&](QWidget *list) { return glyphLabel(icon, 18, colour, list); });
}

QWidget *iconList(const QString &icon, QColor ColorScheme::*ink, const QStringList &items, QWidget *parent)
{
    return iconRows(items, parent, [&](QWidget *list) { return glyphLabel(icon, 18, ink, list); });
}

QWidget *numberedList(const QStringList &items, QWidget *parent)
{
    auto *list = new QWidget(parent);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < items.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // Numbers start at 1. The fixed width of 24 keeps item texts aligned across rows as the
        // numbers grow.
        QLabel *number = plainLabel(QString::number(i + 1) + QLatin1Char('.'), list, false);
        QFont f = number->font();
        f.setBold(true);
        number->setFont(f);
        number->setFixedWidth(24);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(plainLabel(items[i], list), 1);
        layout->addLayout(row);
    }
    return list;
}

QLabel *subheading(const QString &text, QWidget *parent)
{
    return wrapped(styledText(text, Typography::spec(TextStyle::TitleSmall).size, 800, QColor(), parent));
}

QVBoxLayout *sheetColumn(QWidget *&content, const QString &name, int bottom, int spacing)
{
    // The content has no parent, so the caller must place it somewhere that takes ownership.
    content = new QWidget;
    content->setObjectName(name);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 0, 20, bottom);
    layout->setSpacing(spacing);
    return layout;
}

QWidget *stackedSections(const QList<QWidget *> &children, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    for (QWidget *child : children) layout->addWidget(child);
    return column;
}

void makeTextSelectable(QWidget *area)
{
    // findChildren searches recursively, so labels nested at any depth become selectable.
    for (QLabel *label : area->findChildren<QLabel *>())
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (ReadAlongTextView *text : area->findChildren<ReadAlongTextView *>()) text->setSelectable(true);
}

ResponsiveGrid::ResponsiveGrid(const QList<QWidget *> &children, int breakpoint, int wideSpacing, int narrowSpacing,
                               QList<int> stretches, QWidget *parent)
    : QWidget(parent), m_children(children), m_grid(new QGridLayout(this)), m_breakpoint(breakpoint),
      m_wideSpacing(wideSpacing), m_narrowSpacing(narrowSpacing), m_stretches(std::move(stretches))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    // The children move under the grid widget, so the grid owns them even while it removes and
    // re-adds them.
    for (QWidget *child : m_children) child->setParent(this);
    // Starts in one column. m_arranged is still false, so this first call always builds the grid.
    arrange(false);
}

void ResponsiveGrid::arrangeFor(int width)
{
    arrange(width >= m_breakpoint);
}

void ResponsiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeFor(event->size().width());
}

void ResponsiveGrid::arrange(bool wide)
{
    // Rebuilds only on the first call or when the mode changes, not on every resize.
    if (m_arranged && wide == m_wide) return;
    m_arranged = true;
    m_wide = wide;
    for (QWidget *child : m_children) m_grid->removeWidget(child);
    // The wide layout has as many columns as there are stretches. Example: three children with
    // stretches {1, 1} go to (0,0), (0,1) and (1,0).
    const int columns = wide ? int(m_stretches.size()) : 1;
    // In one column only column 0 stretches, and the wide layout's other columns collapse to 0.
    for (int c = 0; c < m_stretches.size(); ++c) m_grid->setColumnStretch(c, wide ? m_stretches[c] : (c == 0 ? 1 : 0));
    m_grid->setHorizontalSpacing(m_wideSpacing);
    // Horizontal spacing is always the wide value. Only the vertical gap between stacked children
    // uses the narrow spacing.
    m_grid->setVerticalSpacing(wide ? m_wideSpacing : m_narrowSpacing);
    for (int i = 0; i < m_children.size(); ++i) m_grid->addWidget(m_children[i], i / columns, i % columns, Qt::AlignTop);
}

void slideFadeIn(QWidget *incoming, int durationMs, double shift)
{
    // With reduced motion no effect is set, and the widget simply shows as it is.
    if (ReducedMotion::animationsDisabled()) return;
    // A web view draws on the GPU, outside the picture an effect paints: under the effect its area keeps what
    // the window showed there before, the previous step, until the effect goes. A step with an activity
    // comes in at once.
    if (incoming->findChild<WebView *>()) return;
    auto *effect = new TransformEffect(incoming);
    // Opacity starts at 0 before the effect is installed, so the content does not flash before the
    // first frame.
    effect->setOpacity(0);
    incoming->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(incoming);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    // setGraphicsEffect deletes the effect it replaces, so the guard turns null if another effect
    // takes over mid-animation.
    QPointer<TransformEffect> guard(effect);
    QObject::connect(animation, &QVariantAnimation::valueChanged, incoming, [incoming, guard, shift](const QVariant &v) {
        if (!guard) return;
        const double t = curves::easeOutCubic(v.toDouble());
        guard->setOpacity(t);
        // Example: at a width of 400 with shift 0.08, the content starts 32 to the right and eases
        // back to 0 as t reaches 1.
        guard->setOffset(QPointF((1 - t) * shift * incoming->width(), 0));
    });
    QObject::connect(animation, &QVariantAnimation::finished, incoming, [incoming, guard] {
        // The effect is removed only if it is still the one installed, so a newer transition's
        // effect is left alone.
        if (guard && incoming->graphicsEffect() == guard) incoming->setGraphicsEffect(nullptr);
    });
    // The animation deletes itself when done. As a child of the incoming widget, it also goes if
    // that widget is destroyed first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace lessonkit
