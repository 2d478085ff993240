/*
 * Watches every event in the application and handles those aimed at the scroll area's viewport or
 * its descendants. A left press with the content at the top of its scroll range starts tracking;
 * moves measure the downward pull and show the spinner, and a release past kTrigger starts the
 * action. F5 in the same window starts it too. run() marks the refresh as running and shows the
 * spinner at a fixed spot until the awaited action ends, then emits refreshed.
 */
#include "ui/pull_to_refresh.h"

#include "ui/async.h"
#include "ui/progress_spinner.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, Action action)
    : QObject(area)
    , m_area(area)
    , m_action(std::move(action))
{
    // The spinner is the scroll area's child, not the viewport's, so it is placed in the area's
    // coordinates.
    m_spinner = new ProgressSpinner(area);
    m_spinner->hide();
    // Watched at the application: the page's cards take the mouse first, yet a pull may start on them.
    qApp->installEventFilter(this);
}

bool PullToRefresh::concerns(QObject *watched) const
{
    // A hidden area takes part in no mouse handling.
    if (!watched->isWidgetType() || !m_area->isVisible()) return false;
    auto *widget = static_cast<QWidget *>(watched);
    return widget == m_area->viewport() || m_area->viewport()->isAncestorOf(widget);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // F5 anywhere in the window while the page shows.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5 && watched->isWidgetType() && m_area->isVisible() && m_area->isEnabled()
            && static_cast<QWidget *>(watched)->window() == m_area->window()) {
            refresh();
            // Consumed, so F5 goes nowhere else.
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        if (!concerns(watched)) break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Tracking starts only with the content at the very top; a press lower down still resets
        // the pull but tracks nothing.
        m_tracking = mouse->button() == Qt::LeftButton && m_area->verticalScrollBar()->value() == m_area->verticalScrollBar()->minimum();
        m_pressAt = mouse->globalPosition().toPoint();
        m_pull = 0;
        break;
    }
    case QEvent::MouseMove:
        if (m_tracking && concerns(watched)) {
            m_pull = std::max(0, static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y() - m_pressAt.y());
            if (!m_refreshing) {
                m_spinner->setVisible(m_pull > 0);
                placeSpinner();
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_tracking && concerns(watched)) {
            m_tracking = false;
            const bool far = m_pull > kTrigger;
            m_pull = 0;
            if (far) refresh();
            else if (!m_refreshing) m_spinner->hide();
        }
        break;
    default:
        break;
    }
    // Mouse events always pass on, so the cards under the pointer still get them.
    return false;
}

void PullToRefresh::placeSpinner()
{
    // While pulling, the spinner sits at half the pull, capped at 40 px for a kTrigger of 80.
    // While refreshing, it stays 16 px down.
    const int y = m_refreshing ? 16 : std::min(m_pull, kTrigger) / 2;
    m_spinner->move((m_area->width() - m_spinner->width()) / 2, y);
    m_spinner->raise();
}

void PullToRefresh::refresh()
{
    if (m_refreshing) return;
    // The task is started without being awaited; run() clears the flag itself.
    runWithoutWaiting(run());
}

QCoro::Task<> PullToRefresh::run()
{
    // The guard tells whether this object was destroyed during the await, such as along with its
    // scroll area; then no member is touched afterwards.
    QPointer<PullToRefresh> self(this);
    m_refreshing = true;
    m_spinner->show();
    placeSpinner();
    try {
        co_await m_action();
    } catch (...) {
        // The page reports its own failures; the spinner must still go.
    }
    if (!self) co_return;
    m_refreshing = false;
    m_spinner->hide();
    emit refreshed();
}
