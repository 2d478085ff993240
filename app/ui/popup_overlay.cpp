/*
 * Draws the scrim, places the panel and animates the entrance of the dialog and sheet overlays.
 * PopupOverlay owns the panel frame and turns presses outside the panel into dismissRequested.
 * Each subclass puts the caller's content into the panel and computes the panel's geometry in
 * layoutPanel, which runs on every resize and layout request. The sheet also filters the panel's
 * mouse events so it can be dragged down. On release it asks to be dismissed by distance or speed;
 * its drag and entrance offsets both feed the same layoutPanel.
 */
#include "ui/popup_overlay.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/clock.h"
#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/transform_effect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The scrim's alpha (0..1) once it has faded in.
constexpr double kScrimAlpha = 0x8A / 255.0;
}

PopupOverlay::PopupOverlay(QWidget *content, bool dismissible, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_dismissible(dismissible)
{
    // Lets the overlay itself take keyboard focus.
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    // WA_StyledBackground lets a style sheet paint the plain frame's background, matched by the
    // object name each subclass gives it.
    m_panel->setAttribute(Qt::WA_StyledBackground);
}

bool PopupOverlay::event(QEvent *event)
{
    // The panel's preferred size changes with its content (text scale, late-filled labels).
    if (event->type() == QEvent::LayoutRequest) layoutPanel();
    return QWidget::event(event);
}

void PopupOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor scrim = withAlpha(palette::colour(palette::kBlack), kScrimAlpha);
    // The scrim's alpha is scaled by m_scrimOpacity. Only the sheet's entrance moves it from 0 to
    // 1; dialogs keep it at 1.
    painter.fillRect(rect(), withAlpha(scrim, scrim.alphaF() * m_scrimOpacity));
}

void PopupOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses on the panel that its children leave unhandled arrive here too.
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_dismissible) emit dismissRequested();
    // Accepting every press stops it propagating to the overlay's parent, even when the overlay is
    // not dismissible.
    event->accept();
}

void PopupOverlay::resizeEvent(QResizeEvent *)
{
    layoutPanel();
}

DialogOverlay::DialogOverlay(QWidget *content, bool dismissible, QWidget *parent)
    : PopupOverlay(content, dismissible, parent)
{
    m_panel->setObjectName(QStringLiteral("dialogPanel"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void DialogOverlay::layoutPanel()
{
    // With a 400 px overlay, the available width is 352, so maxWidth is 352. A 200 px hint is
    // raised to the 280 minimum. The minimum is clipped to maxWidth first, so on a 300 px overlay
    // both bounds are 252 and qBound stays valid.
    const int availableWidth = qMax(0, width() - 2 * kInset);
    const int maxWidth = qMin(kMaxWidth, availableWidth);
    const QSize hint = m_panel->sizeHint();
    const int w = qBound(qMin(kMinWidth, maxWidth), hint.width(), maxWidth);
    const int wantedHeight = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : hint.height();
    // The height is capped to the overlay less both insets; content that wants more is squeezed
    // into that height.
    const int h = qMin(wantedHeight, qMax(0, height() - 2 * kInset));
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DialogOverlay::animateIn()
{
    // With animations off, the dialog appears at once at full opacity and no effect is installed.
    if (ReducedMotion::animationsDisabled()) return;
    auto *effect = new TransformEffect(this);
    setGraphicsEffect(effect);
    effect->setOpacity(0);
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(150);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &v) {
        effect->setOpacity(curves::easeOut(v.toDouble()));
    });
    // Removing the effect once the fade ends deletes it, so the shown dialog draws without it.
    connect(animation, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    m_entrance = animation;
    // DeleteWhenStopped frees the animation when it ends; m_entrance, a QPointer, then reads null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

SheetOverlay::SheetOverlay(QWidget *content, bool dismissible, bool enableDrag, bool showDragHandle,
                           bool scrollControlled, QWidget *parent)
    : PopupOverlay(content, dismissible, parent)
    , m_enableDrag(enableDrag)
    , m_scrollControlled(scrollControlled)
{
    m_panel->setObjectName(QStringLiteral("sheetPanel"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (showDragHandle) layout->addWidget(new DragHandle(m_panel), 0, Qt::AlignHCenter);
    layout->addWidget(content);
    m_panel->installEventFilter(this);
}

void SheetOverlay::layoutPanel()
{
    const int w = qMin(kMaxWidth, width());
    // A scroll-controlled sheet may reach to 48 px below the top. Otherwise it is held to 9/16 of
    // the height, so 800 px gives 450.
    const int maxHeight = m_scrollControlled ? qMax(0, height() - kTopGap) : height() * 9 / 16;
    const int wanted = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : m_panel->sizeHint().height();
    const int h = qMin(wanted, maxHeight);
    // The top is the bottom edge less the height, pushed down by the drag and entrance offsets.
    // While either offset is nonzero, part of the panel lies below the overlay.
    m_panel->setGeometry((width() - w) / 2, height() - h + m_dragOffset + m_entranceOffset, w, h);
}

void SheetOverlay::animateIn()
{
    if (ReducedMotion::animationsDisabled()) return;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(250);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double t = curves::easeOutCubic(v.toDouble());
        // The offset shrinks from the full panel height to 0 as t goes from 0 to 1, while the
        // scrim fades in alongside.
        m_entranceOffset = int((1.0 - t) * m_panel->height());
        m_scrimOpacity = t;
        layoutPanel();
        update();
    });
    // Starting values are set before the first tick, so the sheet starts fully below its resting
    // place with a clear scrim.
    m_entranceOffset = m_panel->height();
    m_scrimOpacity = 0;
    m_entrance = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SheetOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Only events delivered to the panel are handled; with dragging off, every event passes
    // through untouched.
    if (watched != m_panel || !m_enableDrag) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        m_dragging = true;
        // Global coordinates stay steady while the panel itself moves under the pointer.
        m_pressY = m_lastY = int(mouse->globalPosition().y());
        m_velocity = 0;
        m_lastMoveMs = Clock::nowMs();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging) return false;
        const int y = int(mouse->globalPosition().y());
        const qint64 now = Clock::nowMs();
        // Elapsed is at least 1 ms so the division never sees zero; 14 px down in 20 ms gives 700
        // px/s.
        const qint64 elapsed = qMax<qint64>(1, now - m_lastMoveMs);
        m_lastMoveMs = now;
        m_velocity = (y - m_lastY) * 1000.0 / double(elapsed);
        m_lastY = y;
        // Only downward pulls move the sheet; moving above the press point keeps it at rest.
        m_dragOffset = qMax(0, y - m_pressY);
        layoutPanel();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging) return false;
        m_dragging = false;
        settle();
        return true;
    default:
        return false;
    }
}

void SheetOverlay::settle()
{
    // A short pause before letting go means the flick is over.
    if (Clock::nowMs() - m_lastMoveMs > 100) m_velocity = 0;
    // The sheet is dismissed when it moves faster than 700 px/s downwards or is pulled past half
    // its height, such as 151 px on a 300 px sheet. A dismissed sheet keeps its offset; otherwise
    // it snaps back to rest.
    if (m_velocity > kDismissVelocity || m_dragOffset > m_panel->height() / 2) {
        emit dismissRequested();
        return;
    }
    m_dragOffset = 0;
    layoutPanel();
}

DragHandle::DragHandle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dragHandle"));
    // The 48×48 widget gives a large target around a 32×4 bar drawn at its middle.
    setFixedSize(48, 48);
}

void DragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::PlaceholderText);
    colour = withAlpha(colour, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The bar is centred horizontally, runs from y 22 to 26 (centred in 48), and is rounded by
    // half its height.
    painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 22, 32, 4), 2, 2);
}
