/*
 * Shows one SnackBar at a time along the navigator's bottom and queues the rest. show enqueues and
 * calls showNext only when nothing is current; showNext fills the text and action button, places
 * and raises the frame and starts a single-shot timer. Its timeout or the action button calls
 * hideCurrent, which clears the current one, hides, emits hidden and moves on. A set m_current is
 * what counts as showing.
 */
#include "ui/snack_bar.h"

#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

SnackBarHost::SnackBarHost(QWidget *navigator)
    : QFrame(navigator)
{
    setObjectName(QStringLiteral("snackBar"));
    // Lets a style sheet rule for the snackBar name fill the frame's background.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("snackBarText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMinimumHeight(36);
    layout->addWidget(m_text, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("snackBarAction"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_action);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied before hideCurrent resets m_current and may already bring in the next bar, so the
        // clicked bar's own callback runs, after its bar has gone.
        const auto action = m_current ? m_current->onAction : nullptr;
        hideCurrent();
        if (action) action();
    });
    // Starts hidden; nothing is current until the first show.
    QFrame::hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    Navigator *navigator = Navigator::of(widget);
    return navigator ? navigator->snackBars() : nullptr;
}

void SnackBarHost::show(const SnackBar &snackBar)
{
    m_queue.enqueue(snackBar);
    // A bar already showing keeps its remaining time; the new one waits behind it.
    if (!m_current) showNext();
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty()) return;
    m_current = m_queue.dequeue();
    m_text->setText(m_current->text);
    m_action->setText(m_current->actionLabel);
    m_action->setVisible(!m_current->actionLabel.isEmpty());
    reposition();
    // The overloaded show hides QWidget::show by name, so the widget's own show is called through
    // the base.
    QFrame::show();
    raise();
    // A negative duration becomes 0: the bar is shown and shown is emitted, then it hides on the
    // next timer pass.
    m_timer->start(qMax(0, m_current->durationMs));
    emit shown(m_current->text);
}

void SnackBarHost::hideCurrent()
{
    if (!m_current) return;
    const QString text = m_current->text;
    m_current.reset();
    m_timer->stop();
    QFrame::hide();
    emit hidden(text);
    // Called after hidden, so listeners hear the old bar go before the next one's shown.
    showNext();
}

void SnackBarHost::clearAll()
{
    m_queue.clear();
    // The queue is emptied first, so the showNext inside hideCurrent finds nothing.
    hideCurrent();
}

void SnackBarHost::reposition()
{
    QWidget *navigator = parentWidget();
    // Measuring the bar lays out its text; with nothing showing that is work for nobody (showNext places it).
    if (!navigator || !m_current) return;
    const int w = qMax(0, navigator->width() - 2 * kMarginSide);
    // A wrapped label gives a height for the width; otherwise the size hint's height is used.
    // Example: navigator 400 wide gives w = 400 - 30 = 370.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    // Bottom edge sits 10 px above the navigator's: 600 high with h = 48 puts the top at 542.
    setGeometry(kMarginSide, navigator->height() - kMarginBottom - h, w, h);
}
