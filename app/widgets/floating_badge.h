#pragma once
// Makes a badge bob up and down for ever, starting at a chosen point of its swing; stands still at its
// resting place while the platform asks for no animations.

#include <QAbstractAnimation>
#include <QWidget>

class BrandBadge;
class TransformEffect;

// A value that swings 0 → 1 → 0 … for ever, one swing per duration, starting forwards from where it is.
class SwingController : public QAbstractAnimation {
    Q_OBJECT
public:
    SwingController(int swingMs, double initialValue, QObject *parent = nullptr);
    int duration() const override { return -1; }
    double value() const { return m_value; }
    // The value `elapsedMs` after starting forwards from `from`.
    static double valueAfter(double from, qint64 elapsedMs, int swingMs);

signals:
    void valueChanged(double value);

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    int m_swingMs;
    double m_value;
    double m_startValue;
};

class FloatingBadge : public QWidget {
    Q_OBJECT
public:
    FloatingBadge(int swingMs, double initialPhase, double amplitude, BrandBadge *child, QWidget *parent = nullptr);
    static double offsetFor(double value, double amplitude);
    SwingController *controller() const { return m_controller; }
    // How far below its resting place the badge is drawn now, in pixels.
    double offset() const;

private:
    void followMotionSetting();
    void render();
    SwingController *m_controller = nullptr;
    TransformEffect *m_effect = nullptr;
    double m_amplitude;
};
