/*
 * Computes the motion of the celebration overlays as pure functions of progress, without painting
 * anything. makeConfetti draws each particle's random traits once; confettiPieceAt then maps a
 * particle and a burst progress to a position, angle and opacity. rewardPopAt builds the reward
 * card's scale, opacity and rise from piecewise curves walked by along. The caller turns elapsed
 * time into the 0..1 progress.
 */
#include "widgets/celebration_motion.h"
#include "theme/palette.h"

#include "ui/curves.h"

#include <cmath>
#include <numbers>

namespace {

constexpr QRgb kConfettiColours[] = {palette::kScarlet, palette::kLemon, palette::kLeafGreen, palette::kSkyBlue, palette::kPurple, palette::kBrightOrange};

// Both curves are cubic Béziers given by their two control points.
double easeOutBack(double t) { return curves::cubic(0.175, 0.885, 0.32, 1.275, t); }
double easeIn(double t) { return curves::cubic(0.42, 0.0, 1.0, 1.0, t); }

// Piecewise course: each segment runs its curve from `from` to `to` over its share of the whole.
struct Segment {
    double share;
    double from;
    double to;
    double (*curve)(double);
};

double linear(double t) { return t; }

// Walks the segments, adding up their shares, and uses the first one whose end reaches t. The last
// segment takes any t beyond the total, and a zero share jumps straight to its end value. For
// scale at t = 0.5: the first segment ends at 0.40 and the second at 0.65, so local = 0.1/0.25 =
// 0.4 and the value is 1.18 − 0.18·easeOut(0.4).
template <size_t N>
double along(const Segment (&segments)[N], double t)
{
    double start = 0;
    for (const Segment &s : segments) {
        const double end = start + s.share;
        if (t <= end || &s == &segments[N - 1]) {
            const double local = s.share <= 0 ? 1.0 : std::clamp((t - start) / s.share, 0.0, 1.0);
            return s.from + (s.to - s.from) * s.curve(local);
        }
        start = end;
    }
    return segments[N - 1].to;
}

} // namespace

ConfettiParticle ConfettiParticle::draw(QRandomGenerator &random)
{
    ConfettiParticle p;
    p.x = random.generateDouble();
    // The delay is up to a quarter of the burst, the drift 0.06 to 0.16 of the width, the sway 2
    // to 5 cycles, the spin −5 to 5 half-turns and the size 6 to 12 px. Two generators seeded
    // alike therefore give the same burst.
    p.delay = random.generateDouble() * 0.25;
    p.drift = 0.06 + random.generateDouble() * 0.1;
    p.sway = 2 + random.generateDouble() * 3;
    p.spin = random.generateDouble() * 10 - 5;
    p.size = 6 + random.generateDouble() * 6;
    p.colour = kConfettiColours[random.bounded(int(std::size(kConfettiColours)))];
    // bounded(2) yields 0 or 1, so each particle is a rectangle with even odds.
    p.rectangle = random.bounded(2) == 1;
    return p;
}

namespace celebration {

QList<ConfettiParticle> makeConfetti(QRandomGenerator &random, int count)
{
    QList<ConfettiParticle> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.append(ConfettiParticle::draw(random));
    return out;
}

std::optional<ConfettiPiece> confettiPieceAt(const ConfettiParticle &particle, double t, const QSizeF &area)
{
    // Progress is rescaled into the particle's own span after its delay: with delay 0.2 and t 0.6,
    // p = 0.4/0.8 = 0.5. Before the delay, p is 0 and nothing is drawn.
    const double p = std::clamp((t - particle.delay) / (1 - particle.delay), 0.0, 1.0);
    if (p <= 0) return std::nullopt;
    // Opacity is full up to p = 0.75, then falls linearly: at p = 0.9 it is 0.1/0.25 = 0.4.
    const double opacity = p <= 0.75 ? 1.0 : std::clamp((1 - p) / 0.25, 0.0, 1.0);
    if (opacity <= 0) return std::nullopt;
    const double w = area.width(), h = area.height();
    // Across, the piece sways around its start by a sine of `sway` cycles; down, it falls linearly
    // from the top edge to the bottom edge as p goes from 0 to 1.
    const double x = particle.x * w + std::sin(2 * std::numbers::pi * particle.sway * p) * w * particle.drift;
    // Half-turns become radians by multiplying by π.
    return ConfettiPiece{QPointF(x, h * p), particle.spin * p * std::numbers::pi, opacity};
}

RewardPop rewardPopAt(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Scale rises from 0.3 to 1.18 over the first 40%, settles to 1.0 by 65%, holds until 85%,
    // then shrinks to 0.85. Opacity fades in over 15%, holds, and fades out over the last 25%.
    static const Segment scale[] = {
        {0.40, 0.3, 1.18, easeOutBack}, {0.25, 1.18, 1.0, curves::easeOut}, {0.20, 1.0, 1.0, linear}, {0.15, 1.0, 0.85, easeIn},
    };
    static const Segment opacity[] = {{0.15, 0.0, 1.0, linear}, {0.60, 1.0, 1.0, linear}, {0.25, 1.0, 0.0, linear}};
    // The rise eases from 0 to 0.35 of the card's height over the whole pop.
    return {along(scale, t), std::clamp(along(opacity, t), 0.0, 1.0), 0.35 * curves::easeOut(t)};
}

} // namespace celebration
