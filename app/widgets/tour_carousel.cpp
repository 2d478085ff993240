/*
 * Builds a swipeable carousel of pages. Each page is a scroll area from makePage, placed side by
 * side inside a viewport and shifted by a fractional position counted in pages. setPosition is the
 * only place that position changes: the slide animation, mouse drags caught by the event filter
 * and reduced-motion jumps all go through it. It lays the pages out again and, when the rounded
 * page changes, refreshes the chrome: the main button's label, the indicator dots and the Skip
 * fade. A drag stops any running slide, follows the pointer and on release settles on a whole page
 * through animateToPage. Skip, and the main button on the last page, both call onDone.
 */
#include "widgets/tour_carousel.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/buttons.h"
#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/tinted_icon.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// One dot per page: the current one long and opaque, the others short and faint; changes slide.
class PageIndicators : public QWidget {
public:
    // In pixels: each dot is a pill kHeight tall with round ends, kLong wide when current and
    // kShort otherwise, with kGap between dots.
    static constexpr double kShort = 8, kLong = 24, kHeight = 8, kGap = 8;

    // m_from and m_to hold each dot's start and end width for the current animation. Because m_t
    // starts at 1, the widths drawn at first are the m_to values, with no animation.
    PageIndicators(int count, QWidget *parent) : QWidget(parent), m_from(count, kShort), m_to(count, kShort)
    {
        setFixedHeight(int(kHeight));
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(TourCarousel::kIndicatorMs);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
        // The first page starts as the current one, so its dot is long from the outset; an empty
        // carousel has no dot to mark.
        if (count > 0) m_from[0] = m_to[0] = kLong;
    }
    void setCurrent(int index)
    {
        // The start widths are taken from what is drawn right now, mid-animation included, so a
        // change during a slide carries on from where the dots are. This loop must run before m_to
        // is overwritten, because dotWidth reads m_to.
        for (int i = 0; i < m_to.size(); ++i) m_from[i] = dotWidth(i);
        for (int i = 0; i < m_to.size(); ++i) m_to[i] = i == index ? kLong : kShort;
        m_current = index;
        m_t = 0;
        // With animations off, the dots jump straight to their end widths.
        if (ReducedMotion::animationsDisabled()) {
            m_t = 1;
            update();
            return;
        }
        m_animation->stop();
        m_animation->start();
    }
    // A linear mix between start and end width: from 8 to 24 at t 0.5 gives 16.
    double dotWidth(int i) const { return m_from[i] + (m_to[i] - m_from[i]) * m_t; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The row's total width (the gaps plus every dot's current width) centres it. For three
        // dots of 24, 8 and 8 with two gaps of 8, the total is 56, so drawing starts at (width −
        // 56) / 2.
        double total = kGap * (m_to.size() - 1);
        for (int i = 0; i < m_to.size(); ++i) total += dotWidth(i);
        double x = (QWidget::width() - total) / 2.0;
        for (int i = 0; i < m_to.size(); ++i) {
            // The current dot is opaque white and the others use alpha 100 of 255. m_current
            // switches at once while the widths are still sliding.
            p.setBrush(withAlpha(palette::colour(palette::kWhite), (i == m_current ? 255 : 100) / 255.0));
            p.drawRoundedRect(QRectF(x, 0, dotWidth(i), kHeight), kHeight / 2, kHeight / 2);
            x += dotWidth(i) + kGap;
        }
    }

private:
    QList<double> m_from, m_to;
    double m_t = 1;
    int m_current = 0;
    QVariantAnimation *m_animation = nullptr;
};

constexpr int kColumnMaxWidth = 560;

// Returns the page's scroll area, parented to the carousel's viewport; the carousel sets its
// geometry, since no layout holds it.
QWidget *makePage(const TourPage &page, QWidget *parent)
{
    // A window too short for the page's texts scrolls them up and down; drags sideways still turn pages.
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("tourPage"));
    // Every background is transparent so the brand colour painted by the carousel shows through.
    // The vertical scrollbar is a thin, faint white handle with no arrow buttons.
    scroll->setStyleSheet(QStringLiteral("#tourPage, #tourPage > QWidget, #tourPageContent { background: transparent; }"
                                         "#tourPage QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                                         "#tourPage QScrollBar::handle:vertical { background: %1;"
                                         " border-radius: 4px; min-height: 24px; }"
                                         "#tourPage QScrollBar::add-line, #tourPage QScrollBar::sub-line { height: 0; }"
                                         "#tourPage QScrollBar::add-page, #tourPage QScrollBar::sub-page { background: none; }")
                             .arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 110 / 255.0))));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget takes the viewport's width, so the texts wrap to it and only vertical
    // scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("tourPageContent"));
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(32, 16, 32, 16);
    // The stretches above and below centre the column vertically when the page is taller than its
    // content.
    outer->addStretch(1);
    // The texts wrap in a centred column of limited width; inside it every line gets the column's
    // width, so their heights are asked at the width they really get.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *column = new QWidget(w);
    column->setMaximumWidth(kColumnMaxWidth);
    // The column's stretch of 100 against 1 on each side gives it almost all the width until
    // kColumnMaxWidth stops it. After that the two side stretches share what is left, which keeps
    // the column centred.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto *icon = new QLabel(column);
    icon->setObjectName(QStringLiteral("tourPageIcon"));
    icon->setPixmap(iconOnDisc(page.icon, 140, 68, withAlpha(palette::colour(palette::kWhite), 38 / 255.0), Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(page.title, column);
    // Plain text, so page strings are never read as rich-text markup.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("tourPageTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    Typography::setStyle(title, TextStyle::HeadlineMedium);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(palette::css(palette::kWhite)));
    auto *body = new QLabel(page.body, column);
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("tourPageBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    Typography::setStyle(body, TextStyle::BodyLarge);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 220 / 255.0))));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(body);
    scroll->setWidget(w);
    return scroll;
}

} // namespace

// Top to bottom: the Skip row, the viewport holding every page, the indicator dots and the main
// button.
TourCarousel::TourCarousel(QList<TourPage> pages, std::function<void()> onDone, QString finishLabel, QWidget *parent)
    : QWidget(parent)
    , m_pages(std::move(pages))
    , m_onDone(std::move(onDone))
    , m_finishLabel(std::move(finishLabel))
{
    setObjectName(QStringLiteral("tourCarousel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 28);
    layout->setSpacing(20);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    m_skip = new TextButton(tr("Skip"), this);
    m_skip->setStyleSheet(QStringLiteral("TextButton { color: %1; } TextButton:hover { background: %2; }").arg(palette::css(palette::kWhite), cssArgb(withAlpha(palette::colour(palette::kWhite), 30 / 255.0))));
    // The opacity effect lets Skip fade rather than vanish; updateChrome disables it on the last
    // page.
    m_skipOpacity = new QGraphicsOpacityEffect(m_skip);
    m_skipOpacity->setOpacity(1.0);
    m_skip->setGraphicsEffect(m_skipOpacity);
    top->addWidget(m_skip);
    layout->addLayout(top);

    m_viewport = new QWidget(this);
    // The viewport's filter sees its resizes and presses on its empty parts. The filter on each
    // page catches drags that start on a page.
    m_viewport->installEventFilter(this);
    for (const TourPage &page : m_pages) {
        QWidget *w = makePage(page, m_viewport);
        w->installEventFilter(this);
        m_pageWidgets.append(w);
    }
    layout->addWidget(m_viewport, 1);

    // Kept as a QWidget pointer, because PageIndicators lives only in this file; updateChrome
    // casts it back.
    m_indicators = new PageIndicators(pageCount(), this);
    layout->addWidget(m_indicators);
    // Starts without text; updateChrome at the end of the constructor sets "Next" or the finish
    // label.
    m_main = new FilledButton(QString(), this);
    m_main->setStyleSheet(QStringLiteral("FilledButton { background: %1; color: %2; } FilledButton:hover { background: %3; }")
                              .arg(palette::css(palette::kWhite), palette::css(palette::kIndigo), palette::css(palette::kPaleIndigo)));
    layout->addWidget(m_main);

    m_slide = new QVariantAnimation(this);
    // Every animation frame goes through setPosition, so the chrome changes as the slide crosses
    // halfway between pages.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toDouble()); });
    m_skipFade = new QVariantAnimation(this);
    m_skipFade->setDuration(kSkipFadeMs);
    connect(m_skipFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_skipOpacity->setOpacity(v.toDouble()); });

    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_onDone) m_onDone();
    });
    connect(m_main, &QPushButton::clicked, this, &TourCarousel::onMain);
    // With a single page, the first page is already the last one: the button shows the finish
    // label and Skip starts to fade out.
    updateChrome();
}

// QList::value gives null for an index out of range.
QWidget *TourCarousel::pageWidget(int index) const { return m_pageWidgets.value(index); }

void TourCarousel::onMain()
{
    // On the last page, the main button finishes the tour instead of moving on.
    if (m_index >= pageCount() - 1) {
        if (m_onDone) m_onDone();
        return;
    }
    // The kit's button gives the selection tick itself.
    animateToPage(m_index + 1, kPageMs);
}

void TourCarousel::animateToPage(int index, int durationMs)
{
    // A target out of range is pulled to the nearest end: 7 with five pages becomes 4.
    index = std::clamp(index, 0, pageCount() - 1);
    // Stopped first, so an older slide cannot keep feeding setPosition alongside the new one.
    m_slide->stop();
    if (ReducedMotion::animationsDisabled() || durationMs <= 0) {
        setPosition(index);
        return;
    }
    m_slide->setDuration(durationMs);
    // The slide starts from the current fractional position, so a released drag or an interrupted
    // slide continues without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(double(index));
    QEasingCurve curve;
    curve.setCustomType([](qreal t) -> qreal { return curves::easeOutCubic(t); });
    m_slide->setEasingCurve(curve);
    m_slide->start();
}

void TourCarousel::setPosition(double position)
{
    // Dragging past either end stops at the first or last page; a drag that gives −0.3 on the
    // first page stays at 0. The max keeps the upper bound at zero or more.
    m_position = std::clamp(position, 0.0, double(std::max(0, pageCount() - 1)));
    layoutPages();
    // The current page flips at halfway: 1.49 rounds to 1 and 1.5 to 2.
    const int index = qRound(m_position);
    if (index != m_index) {
        m_index = index;
        updateChrome();
    }
}

void TourCarousel::updateChrome()
{
    const bool last = m_index >= pageCount() - 1;
    m_main->setText(last ? m_finishLabel : tr("Next"));
    static_cast<PageIndicators *>(m_indicators)->setCurrent(m_index);
    m_skip->setEnabled(!last);
    // Skip fades out on the last page and back in when the learner swipes back. When the opacity
    // is already at the target, no fade starts.
    const double target = last ? 0.0 : 1.0;
    if (qFuzzyCompare(m_skipOpacity->opacity(), target)) return;
    m_skipFade->stop();
    if (ReducedMotion::animationsDisabled()) {
        m_skipOpacity->setOpacity(target);
        return;
    }
    // The fade starts from the present opacity, so reversing mid-fade does not jump.
    m_skipFade->setStartValue(m_skipOpacity->opacity());
    m_skipFade->setEndValue(target);
    m_skipFade->start();
}

void TourCarousel::layoutPages()
{
    // Page i's left edge is (i − position) × width. With width 400 and position 1.25, pages 0, 1
    // and 2 start at −500, −100 and 300.
    const int w = m_viewport->width();
    for (int i = 0; i < m_pageWidgets.size(); ++i)
        m_pageWidgets[i]->setGeometry(qRound((i - m_position) * w), 0, w, m_viewport->height());
}

void TourCarousel::resizeEvent(QResizeEvent *event)
{
    // The viewport's own resize, caught in the event filter, covers the size the layout later
    // gives it.
    QWidget::resizeEvent(event);
    layoutPages();
}

void TourCarousel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The brand colour fills everything behind the transparent pages.
    p.fillRect(rect(), palette::colour(kBrand));
}

bool TourCarousel::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport resize is acted on but not consumed; it falls through to the default handling.
    if (watched == m_viewport && event->type() == QEvent::Resize) layoutPages();
    const bool onPages = watched == m_viewport || m_pageWidgets.contains(static_cast<QWidget *>(watched));
    if (!onPages) return QWidget::eventFilter(watched, event);
    // At least 1, so the divisions below cannot divide by zero before the viewport has a width.
    const int w = std::max(1, m_viewport->width());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton) break;
        m_slide->stop();
        m_dragging = true;
        // Global coordinates, because the page under the pointer moves with the drag and its local
        // x would shift.
        m_dragStartX = e->globalPosition().x();
        m_dragStartPosition = m_position;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging) break;
        auto *e = static_cast<QMouseEvent *>(event);
        // Moving the pointer left raises the position: a 100-pixel drag to the left on a 400-wide
        // viewport, from 1.0, gives 1.25.
        setPosition(m_dragStartPosition - (e->globalPosition().x() - m_dragStartX) / w);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging) break;
        m_dragging = false;
        auto *e = static_cast<QMouseEvent *>(event);
        // The end point is worked out again from the event, unclamped; animateToPage clamps the
        // target later.
        const double moved = m_dragStartPosition - (e->globalPosition().x() - m_dragStartX) / w;
        const double delta = moved - m_dragStartPosition;
        const int from = qRound(m_dragStartPosition);
        int target = qRound(moved);
        // A short, deliberate drag is enough to turn one page.
        if (delta > kSwipeShare) target = std::max(target, from + 1);
        else if (delta < -kSwipeShare) target = std::min(target, from - 1);
        // From page 1, a 100-pixel drag on a 400-wide viewport gives delta 0.25. That rounds back
        // to 1 but passes kSwipeShare, so the target becomes 2. A 0.1 drag settles back on 1.
        animateToPage(target, kSettleMs);
        return true;
    }
    default: break;
    }
    // Presses with other buttons, and moves or releases outside a drag, get the default handling.
    return QWidget::eventFilter(watched, event);
}
