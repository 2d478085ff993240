/*
 * Lays a dimmed overlay across its parent, leaving a rounded hole around one step's control, with
 * a white callout above or below it. The constructor builds the callout and fills in the first
 * step. The first show schedules `locate`, which polls once per frame until the control is visible
 * in this window. It then runs `scrollIntoView`, which scrolls each enclosing scroll area in turn,
 * sets `m_ready` and places the callout. `m_generation` is bumped on every step change and on
 * finish, so timers and coroutines left over from an older step do nothing when they run.
 */
#include "widgets/spotlight_tour.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/buttons.h"
#include "ui/async.h"
#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "widgets/card_kit.h"

#include <QAbstractScrollArea>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The value that puts [start, start + length) of the content at `alignment` of a viewport of `extent`.
int alignedScrollValue(int start, int length, int extent, const QScrollBar *bar)
{
    // Puts the top of the span at 0.4 of the free room. With the bar at 100, the span at 500 in
    // the viewport, length 100 and extent 600: 100 + 500 − round(0.4 × 500) = 400. That scroll of
    // 300 brings the span to 200, which is 0.4 of the 500 spare pixels. The result is then clamped
    // to the bar's range.
    const int value = bar->value() + start - qRound(SpotlightTour::kScrollAlignment * (extent - length));
    return std::clamp(value, bar->minimum(), bar->maximum());
}
} // namespace

SpotlightTour::SpotlightTour(QList<SpotlightStep> steps, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent)
    , m_steps(std::move(steps))
    , m_onFinish(std::move(onFinish))
{
    // Every method indexes `m_steps[m_index]`, so the list must hold at least one step.
    Q_ASSERT(!m_steps.isEmpty());
    // Qt does not fill this widget's background, so the translucent dim painted in `paintEvent`
    // lets the screen beneath show through.
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("spotlightTour"));
    // The filter lets `eventFilter` resize the tour along with the parent. Without a parent, no
    // geometry is set here.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }

    m_callout = new QFrame(this);
    m_callout->setObjectName(QStringLiteral("spotlightCallout"));
    // The callout is white in both looks, so its text keeps dark colours of its own.
    m_callout->setStyleSheet(QStringLiteral(
        "QFrame#spotlightCallout { background: %1; border-radius: 16px; }"
        "QLabel { color: %2; background: transparent; }"
        "QLabel#spotlightProgress { color: %3; }"
        "TextButton { color: %4; } TextButton:hover { background: %5; }"
        "FilledButton { background: %4; color: %1; }")
        .arg(palette::css(palette::kWhite), palette::css(palette::kCharcoal), palette::css(palette::kSlate), palette::css(palette::kIndigo), cssArgb(withAlpha(palette::colour(palette::kIndigo), 20 / 255.0))));
    // Taps on the callout stay there: only the dimmed screen advances the tour.
    m_callout->setAttribute(Qt::WA_NoMousePropagation);
    auto *shadow = new QGraphicsDropShadowEffect(m_callout);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(withAlpha(palette::colour(palette::kBlack), 90 / 255.0));
    m_callout->setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(m_callout);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(6);
    m_title = new QLabel(m_callout);
    m_title->setTextFormat(Qt::PlainText);
    Typography::setStyle(m_title, TextStyle::TitleMedium);
    m_title->setStyleSheet(QStringLiteral("font-weight: 800;"));
    m_body = new QLabel(m_callout);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    Typography::setStyle(m_body, TextStyle::BodyMedium);
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_progress = new QLabel(m_callout);
    m_progress->setObjectName(QStringLiteral("spotlightProgress"));
    Typography::setStyle(m_progress, TextStyle::LabelMedium);
    m_skip = new TextButton(tr("Skip"), m_callout);
    m_next = new FilledButton(tr("Next"), m_callout);
    row->addWidget(m_progress);
    row->addStretch(1);
    row->addWidget(m_skip);
    row->addWidget(m_next);
    layout->addLayout(row);
    connect(m_skip, &QPushButton::clicked, this, &SpotlightTour::skip);
    connect(m_next, &QPushButton::clicked, this, &SpotlightTour::next);

    // Before the first `locate` finishes, `m_ready` is false, so this fills in the texts but keeps
    // the callout hidden.
    showStep();
}

std::optional<QRectF> SpotlightTour::hole() const
{
    // There is no hole before the scroll has settled, or once the tour is over. `placeCallout` and
    // `paintEvent` rely on this to hide the callout and to dim the whole screen.
    if (!m_ready || m_finished) return std::nullopt;
    const QWidget *target = m_steps[m_index].key ? m_steps[m_index].key->widget() : nullptr;
    if (!target || !isOnScreen(target)) return std::nullopt;
    // The mapping goes through global coordinates, so the target can sit at any depth under the
    // window. For example, a 100×40 control at (50, 60) gives a hole at (42, 52) that is 116×56.
    const QPoint topLeft = mapFromGlobal(target->mapToGlobal(QPoint(0, 0)));
    const QRectF bounds(topLeft, target->size());
    return bounds.adjusted(-kHolePadding, -kHolePadding, kHolePadding, kHolePadding);
}

void SpotlightTour::next()
{
    if (m_finished) return;
    // Next on the last step ends the tour instead of advancing.
    if (m_index + 1 >= stepCount()) {
        finish();
        return;
    }
    ++m_index;
    // Bumping the generation makes any pending locate timer or scroll coroutine of the old step
    // return without effect.
    ++m_generation;
    m_ready = false;
    m_attempts = 0;
    showStep();
    const int generation = m_generation;
    // Waits one frame before looking for the new target, so a screen the previous step's tap may
    // have changed can lay itself out.
    QTimer::singleShot(kFrameMs, this, [this, generation] {
        if (generation == m_generation) locate();
    });
}

void SpotlightTour::skip() { finish(); }

void SpotlightTour::finish()
{
    // `m_finished` keeps `m_onFinish` to a single run, even when Skip and the last Next both
    // arrive.
    if (m_finished) return;
    m_finished = true;
    ++m_generation;
    m_ready = false;
    update();
    // This is the last statement because the callback may delete the tour, so nothing after it may
    // touch members.
    if (m_onFinish) m_onFinish();   // may delete this tour
}

bool SpotlightTour::isOnScreen(const QWidget *target) const
{
    // `isVisible` also needs every ancestor to be shown. A control in another top-level window is
    // treated as not on screen.
    return target->isVisible() && target->window() == window();
}

void SpotlightTour::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Raising keeps the overlay above siblings that were created after it.
    raise();
    // `m_started` makes the first look-up happen once, however often the tour is hidden and shown
    // again.
    if (!m_started) {
        m_started = true;
        // The first look-up waits for the first frame, so that the screen beneath has laid itself out.
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation) locate();
        });
    }
}

void SpotlightTour::locate()
{
    // While the tour is hidden, the look-up stops without scheduling another.
    if (m_finished || !isVisible()) return;
    QWidget *target = m_steps[m_index].key ? m_steps[m_index].key->widget() : nullptr;
    if (!target || !isOnScreen(target)) {
        ++m_attempts;
        const int generation = m_generation;
        // Retries every 16 ms, up to 30 times, which is about half a second. The attempt count
        // starts again at 0 on each `next`.
        if (m_attempts < kMaxLocateAttempts) {
            QTimer::singleShot(kFrameMs, this, [this, generation] {
                if (generation == m_generation) locate();
            });
        } else {
            // On the last step this ends the tour, because `next` calls `finish`.
            next();   // a control that never shows is passed over
        }
        return;
    }
    // The coroutine receives the current generation, so a step change during its awaits makes it
    // stop without marking ready.
    runWithoutWaiting(scrollIntoView(target, m_generation));
}

QCoro::Task<> SpotlightTour::scrollIntoView(QPointer<QWidget> target, int generation)
{
    // The tour can be destroyed while the coroutine waits on an animation. This pointer is checked
    // after every resume.
    QPointer<SpotlightTour> self(this);
    // Innermost first: each outer area then sees where the inner one has put the control.
    for (QWidget *w = target ? target->parentWidget() : nullptr; w && w != window(); w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        // Only scroll areas whose viewport actually contains the target are moved. Other scrolling
        // ancestors are passed over.
        if (!area || !target || !area->viewport()->isAncestorOf(target)) continue;
        const QPoint at = target->mapTo(area->viewport(), QPoint(0, 0));
        const QSize extent = area->viewport()->size();
        QScrollBar *vertical = area->verticalScrollBar();
        QScrollBar *horizontal = area->horizontalScrollBar();
        const int toY = alignedScrollValue(at.y(), target->height(), extent.height(), vertical);
        const int toX = alignedScrollValue(at.x(), target->width(), extent.width(), horizontal);
        const int fromY = vertical->value();
        const int fromX = horizontal->value();
        // An area that is already aligned, or clamped at its end, is skipped without animating.
        if (toY == fromY && toX == fromX) continue;
        if (ReducedMotion::animationsDisabled()) {
            vertical->setValue(toY);
            horizontal->setValue(toX);
            continue;
        }
        // The animation runs from 0 to 1. Each value is eased and used to interpolate both bars
        // from their starting values to their targets.
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(kScrollMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Guarded pointers, so a scroll bar deleted mid-animation is simply no longer moved.
        QPointer<QScrollBar> v(vertical), h(horizontal);
        connect(animation, &QVariantAnimation::valueChanged, this, [=](const QVariant &value) {
            const double t = curves::easeOut(value.toDouble());
            if (v) v->setValue(fromY + qRound((toY - fromY) * t));
            if (h) h->setValue(fromX + qRound((toX - fromX) * t));
        });
        auto done = std::make_shared<OneShot>();
        // Also when the tour goes first: the animation goes with it, and the step ends on the check below.
        connect(animation, &QObject::destroyed, animation, [done] { done->complete(); });
        // The animation deletes itself when it stops. That deletion fires `destroyed`, which
        // completes `done` and resumes the loop for the next outer area.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        co_await *done;
        if (!self) co_return;
    }
    // A step change or finish during the scroll discards this result, so a hole never appears for
    // a stale step.
    if (!self || m_finished || generation != m_generation) co_return;
    m_ready = true;
    placeCallout();
    update();
}

void SpotlightTour::showStep()
{
    const SpotlightStep &step = m_steps[m_index];
    m_title->setText(step.title);
    m_body->setText(step.body);
    // For example, index 1 of 5 steps shows "2/5".
    m_progress->setText(QStringLiteral("%1/%2").arg(m_index + 1).arg(stepCount()));
    // On the last step the button reads "Done", since `next` will finish there.
    m_next->setText(m_index + 1 >= stepCount() ? tr("Done") : tr("Next"));
    placeCallout();
    update();
}

void SpotlightTour::placeCallout()
{
    const std::optional<QRectF> area = hole();
    m_callout->setVisible(area.has_value());
    if (!area) return;
    // The callout takes the tour's width less 20 on each side, never going below zero.
    const int width = std::max(0, this->width() - 2 * kCalloutSideMargin);
    m_callout->setFixedWidth(width);
    QLayout *layout = m_callout->layout();
    // The body label wraps, so the height is asked for at the fixed width when the layout supports
    // it.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    m_callout->setFixedHeight(height);
    // On an 800-high tour the limit is 480. A hole ending at 300 puts the callout's top at 316. A
    // hole ending at 600 puts the callout above, with its bottom 16 above the hole's top.
    const bool below = area->bottom() < kCalloutBelowLimit * this->height();
    const double top = below ? area->bottom() + kCalloutGap : area->top() - kCalloutGap - height;
    m_callout->move(kCalloutSideMargin, qRound(top));
    m_callout->raise();
}

void SpotlightTour::paintEvent(QPaintEvent *)
{
    const std::optional<QRectF> area = hole();
    // The target can move without any event reaching the tour. Comparing with the last drawn hole
    // re-places the callout whenever the hole shifts.
    if (area != m_drawnHole) {
        m_drawnHole = area;
        placeCallout();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(rect());
    if (area) {
        QPainterPath cut;
        cut.addRoundedRect(*area, kHoleRadius, kHoleRadius);
        // Subtracting the rounded rectangle leaves the hole undimmed.
        dim = dim.subtracted(cut);
    }
    painter.fillPath(dim, withAlpha(palette::colour(palette::kBlack), kDimOpacity));
    if (area) {
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(*area, kHoleRadius, kHoleRadius);
    }
}

// Presses are swallowed so the controls beneath, including the one in the hole, never receive
// them.
void SpotlightTour::mousePressEvent(QMouseEvent *event) { event->accept(); }

void SpotlightTour::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release inside the overlay advances, even inside the hole. Taps on the callout do not
    // arrive here, because it stops mouse propagation.
    if (rect().contains(event->position().toPoint())) next();
}

void SpotlightTour::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCallout();
}

bool SpotlightTour::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on, so the parent handles its own resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
