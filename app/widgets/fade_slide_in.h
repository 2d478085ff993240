#pragma once
// A list item that fades in and rises into place, each item a little after the one before it
// (index × step). Shown plainly when the platform asks for no animations.

#include <QWidget>

class QVariantAnimation;
class TransformEffect;

class FadeSlideIn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 420;
    static constexpr int kStepMs = 60;
    static constexpr double kRise = 0.06;   // of the child's own height

    FadeSlideIn(QWidget *child, int index, int durationMs = kDurationMs, int stepMs = kStepMs, QWidget *parent = nullptr);

    // The shaped progress (0..1) at a point of the whole animation (0..1).
    static double shapedProgress(double t, int index, int durationMs, int stepMs);
    int totalMs() const { return m_totalMs; }
    QVariantAnimation *controller() const { return m_controller; }
    double opacity() const;
    // How far below its place the child is drawn, in pixels.
    double offset() const;

private:
    void render();
    QVariantAnimation *m_controller = nullptr;
    TransformEffect *m_effect = nullptr;
    QWidget *m_child = nullptr;
    int m_index;
    int m_durationMs;
    int m_stepMs;
    int m_totalMs;
    double m_progress = 0;
};
