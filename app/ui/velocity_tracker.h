#pragma once
// The speed of a horizontal drag from the mouse events' own timestamps: pixels per second over the
// last 100 milliseconds, as the swipes between steps and answers measure it.

#include <QList>

#include <optional>

class VelocityTracker {
public:
    static constexpr qint64 kWindowMs = 100;

    void start(qint64 ms, double x) { m_samples = {{ms, x}}; }
    void add(qint64 ms, double x)
    {
        m_samples.append({ms, x});
        // Older samples no longer count; two stay so a slow last move still has a start.
        while (m_samples.size() > 2 && ms - m_samples.first().ms > kWindowMs) m_samples.removeFirst();
    }
    // None when the samples span no time.
    std::optional<double> velocity() const
    {
        if (m_samples.isEmpty()) return std::nullopt;
        const Sample last = m_samples.last();
        for (const Sample &s : m_samples) {
            if (last.ms - s.ms > kWindowMs) continue;
            if (last.ms == s.ms) return std::nullopt;
            return (last.x - s.x) * 1000.0 / double(last.ms - s.ms);
        }
        return std::nullopt;
    }

private:
    struct Sample {
        qint64 ms;
        double x;
    };
    QList<Sample> m_samples;
};
