#pragma once
// A first-run tour laid over a whole screen: everything is dimmed except a rounded hole around one
// control at a time, with a short explanation beside it. Every tap outside the explanation advances.

#include "ui/widget_key.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

struct SpotlightStep {
    WidgetKey *key = nullptr;   // not owned; outlives the tour
    QString title;
    QString body;
};

class SpotlightTour : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLocateAttempts = 30;
    static constexpr int kFrameMs = 16;
    static constexpr int kScrollMs = 300;
    static constexpr double kScrollAlignment = 0.4;
    static constexpr int kHolePadding = 8;
    static constexpr double kHoleRadius = 14;
    static constexpr double kDimOpacity = 0.72;
    static constexpr int kCalloutSideMargin = 20;
    static constexpr int kCalloutGap = 16;
    static constexpr double kCalloutBelowLimit = 0.6;

    // Covers `parent` and follows its size. `onFinish` runs once, after the last step or on "Skip".
    SpotlightTour(QList<SpotlightStep> steps, std::function<void()> onFinish, QWidget *parent);

    int currentStep() const { return m_index; }
    int stepCount() const { return int(m_steps.size()); }
    bool isReady() const { return m_ready; }
    int locateAttempts() const { return m_attempts; }
    bool isFinished() const { return m_finished; }
    // The highlighted area in this widget's coordinates; none until the target is in view.
    std::optional<QRectF> hole() const;

    QWidget *callout() const { return m_callout; }
    QLabel *progressLabel() const { return m_progress; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *skipButton() const { return m_skip; }

public slots:
    void next();
    void skip();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void locate();
    QCoro::Task<> scrollIntoView(QPointer<QWidget> target, int generation);
    bool isOnScreen(const QWidget *target) const;
    void showStep();
    void placeCallout();
    void finish();

    QList<SpotlightStep> m_steps;
    std::function<void()> m_onFinish;
    int m_index = 0;
    int m_generation = 0;      // bumps on every step change; late work of an older step is dropped
    bool m_ready = false;
    int m_attempts = 0;
    bool m_started = false;
    bool m_finished = false;
    std::optional<QRectF> m_drawnHole;

    QWidget *m_callout = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_next = nullptr;
};
