#pragma once
// A transparent overlay that rains confetti over the area it is given; clicks pass through.

#include "widgets/celebration_motion.h"

#include <QWidget>

class QVariantAnimation;

class ConfettiBurst : public QWidget {
    Q_OBJECT
public:
    explicit ConfettiBurst(QWidget *parent = nullptr);

    // New particles from a fresh system-seeded generator; the burst runs from its start.
    void fire();

    double animationValue() const { return m_t; }
    const QList<ConfettiParticle> &particles() const { return m_particles; }
    // The pieces drawn at the current frame.
    QList<ConfettiPiece> visiblePieces() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_t = 0;
    QList<ConfettiParticle> m_particles;
};
