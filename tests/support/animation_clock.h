#pragma once
// Holds every animation of the application still until the test moves it on: time passes only by `move`, so a
// step "during a slide" happens during it however loaded the machine is.

#include <QAnimationDriver>
#include <QCoreApplication>

class AnimationClock : public QAnimationDriver {
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    void move(qint64 ms)
    {
        // Qt hands an animation that starts to the clock through two queued calls: those started since the last
        // move join first.
        for (int hop = 0; hop < 2; ++hop) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        m_now += ms;
        advanceAnimation();
    }
    qint64 elapsed() const override { return m_now; }

private:
    qint64 m_now = 0;
};
