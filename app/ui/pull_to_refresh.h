#pragma once
// Pull-to-refresh for a scrolling page on the desktop: dragging the content down past its top by more
// than kTrigger pixels and letting go, or pressing F5, runs the refresh action; a spinner shows at the
// top until the action completes. A second request while one runs is ignored.

#include <QCoroTask>
#include <QObject>
#include <QPoint>
#include <functional>

class QAbstractScrollArea;
class ProgressSpinner;

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kTrigger = 80;

    using Action = std::function<QCoro::Task<>()>;
    PullToRefresh(QAbstractScrollArea *area, Action action);

    // Runs the action as a pull would (a second call while one runs is ignored).
    void refresh();
    bool isRefreshing() const { return m_refreshing; }
    // How far the content is pulled down now, in pixels.

signals:
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> run();
    bool concerns(QObject *watched) const;
    void placeSpinner();
    QAbstractScrollArea *m_area;
    Action m_action;
    ProgressSpinner *m_spinner = nullptr;
    bool m_tracking = false;
    QPoint m_pressAt;
    int m_pull = 0;
    bool m_refreshing = false;
};
