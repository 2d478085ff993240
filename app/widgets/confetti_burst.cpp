/*
 * Plays a one-shot confetti animation over its own area. fire() makes a new particle set, plays a
 * haptic and a sound, and restarts a 0 to 1 animation whose current value is kept in m_t. Each
 * paint asks the celebration helpers where every particle sits at m_t and at the widget's current
 * size, and draws only the pieces that come back.
 */
#include "widgets/confetti_burst.h"

#include "services/sound_service.h"
#include "theme/palette.h"
#include "ui/async.h"
#include "ui/haptics.h"

#include <QPainter>
#include <QVariantAnimation>

ConfettiBurst::ConfettiBurst(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    // Lets clicks reach the widgets under the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(celebration::kConfettiMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

void ConfettiBurst::fire()
{
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    m_particles = celebration::makeConfetti(random);
    Haptics::mediumImpact();
    runWithoutWaiting(SoundService::play(AppSound::levelUp));
    // Stopping first means a second fire during a running burst starts over from zero instead of
    // carrying on.
    m_animation->stop();
    m_t = 0;
    m_animation->start();
    update();
}

QList<ConfettiPiece> ConfettiBurst::visiblePieces() const
{
    QList<ConfettiPiece> out;
    for (const ConfettiParticle &particle : m_particles)
        if (auto piece = celebration::confettiPieceAt(particle, m_t, QSizeF(size()))) out.append(*piece);
    return out;
}

void ConfettiBurst::paintEvent(QPaintEvent *)
{
    if (m_particles.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const ConfettiParticle &particle : m_particles) {
        const auto piece = celebration::confettiPieceAt(particle, m_t, QSizeF(size()));
        if (!piece) continue;
        p.save();
        p.translate(piece->centre);
        p.rotate(qRadiansToDegrees(piece->angle));
        p.setOpacity(piece->opacity);
        p.setBrush(palette::colour(particle.colour));
        // Rectangles are 55% as tall as they are wide and centred on the piece's point: a size of
        // 10 draws a 10 by 5.5 rectangle.
        if (particle.rectangle) p.drawRect(QRectF(-particle.size / 2, -particle.size * 0.55 / 2, particle.size, particle.size * 0.55));
        else p.drawEllipse(QPointF(0, 0), particle.size / 2, particle.size / 2);
        p.restore();
    }
}
