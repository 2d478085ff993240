#pragma once
// The speed of a horizontal drag from the mouse events' own timestamps: pixels per second over the
// last 100 milliseconds of movement, as the swipes between steps and answers measure it.

#include <QList>

#include <optional>

class VelocityTracker {
public:
    static constexpr qint64 kWindowMs = 100;
    // A pointer that rested this long before it was let go had stopped: the drag ends without speed.
    static constexpr qint64 kStoppedMs = 100;

    void start(qint64 ms, double x) { m_samples = {{ms, x}}; }
    void add(qint64 ms, double x)
    {
        m_samples.append({ms, x});
        // Older samples no longer count; the last one before the window stays, so that a move after a
        // long gap (a coarse pointer, a remote display) is measured from where the pointer was before.
        while (m_samples.size() > 2 && ms - m_samples[1].ms > kWindowMs) m_samples.removeFirst();
    }
    // The speed when the button is let go. A release where the last move left the pointer adds nothing:
    // it would only dilute the speed of the moves before it.
    std::optional<double> release(qint64 ms, double x)
    {
        if (m_samples.isEmpty()) return std::nullopt;
        const Sample last = m_samples.last();
        if (x != last.x) add(ms, x);
        else if (ms - last.ms > kStoppedMs) return 0.0;
        return velocity();
    }
    // None when the samples span no time.
    std::optional<double> velocity() const
    {
        if (m_samples.size() < 2) return std::nullopt;
        const qsizetype lastIndex = m_samples.size() - 1;
        const Sample last = m_samples[lastIndex];
        qsizetype first = lastIndex;
        while (first > 0 && last.ms - m_samples[first - 1].ms <= kWindowMs) --first;
        if (first == lastIndex) first = lastIndex - 1;
        const Sample from = m_samples[first];
        if (last.ms == from.ms) return std::nullopt;
        return (last.x - from.x) * 1000.0 / double(last.ms - from.ms);
    }

private:
    struct Sample {
        qint64 ms;
        double x;
    };
    QList<Sample> m_samples;
};
