#pragma once
// Qt's animation clock, held by the test for as long as this lives: every animation (a page's slide, a bar's
// resize) stands still until the test moves the time on, so what it checks mid-animation holds however slow
// the machine is.

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>

class AnimationClock : public QAnimationDriver {
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    Q_DISABLE_COPY_MOVE(AnimationClock)

    // Moves every running animation on by `ms`, those started since the last move included: Qt sets them going
    // through two queued calls (the thread's animation timer, then the clock itself).
    void pass(int ms)
    {
        for (int turn = 0; turn < 2; ++turn) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        m_now += ms;
        advanceAnimation();
    }
    // Time since Qt last set the clock going.
    qint64 elapsed() const override { return m_now; }

protected:
    void start() override
    {
        m_now = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_now = 0;
};
