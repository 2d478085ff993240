#pragma once
// The pure motion of the celebration overlays: confetti particles and the reward card's pop.

#include "theme/palette.h"
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QRgb>
#include <QSizeF>

#include <optional>

struct ConfettiParticle {
    double x = 0;      // start across the width, 0..1
    double delay = 0;  // share of the burst before it starts
    double drift = 0;  // sideways sway as a share of the width
    double sway = 0;   // sway cycles during the fall
    double spin = 0;   // half-turns during the fall
    double size = 0;   // pixels
    QRgb colour = 0;
    bool rectangle = false;

    // Draws the fields in order from one generator.
    static ConfettiParticle draw(QRandomGenerator &random);
};

struct ConfettiPiece {
    QPointF centre;
    double angle = 0;   // radians
    double opacity = 1;
};

namespace celebration {
inline constexpr int kConfettiCount = 46;
inline constexpr int kConfettiMs = 1800;
inline constexpr int kRewardMs = 950;
inline constexpr QRgb kRewardGreen = palette::kGreen;

QList<ConfettiParticle> makeConfetti(QRandomGenerator &random, int count = kConfettiCount);
// Where one particle is at burst progress t (0..1) over an area; none when it is not drawn.
std::optional<ConfettiPiece> confettiPieceAt(const ConfettiParticle &particle, double t, const QSizeF &area);

struct RewardPop {
    double scale = 0;
    double opacity = 0;
    double rise = 0; // upwards, as a share of the card's own height
};
RewardPop rewardPopAt(double t);
} // namespace celebration
