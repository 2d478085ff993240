#include "platform/media/effect_sound_player.h"

#include <QSoundEffect>

EffectSoundPlayer::EffectSoundPlayer(QObject *parent)
    : SoundPlayer(parent)
    , m_effect(new QSoundEffect(this))
{
    connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
        if (m_effect->status() == QSoundEffect::Ready && !m_started) m_effect->play();
        if (m_effect->status() == QSoundEffect::Error) reportFailed();
    });
    connect(m_effect, &QSoundEffect::playingChanged, this, [this] {
        if (m_effect->isPlaying()) {
            m_started = true;
            reportStarted();
        } else if (m_started) {
            reportFinished();
        }
    });
}

// Qt 6.8 lets a sound go only once its file has finished loading, and a file that promises more than it
// holds never does: the effect is left to finish on its own rather than freezing the program now.
EffectSoundPlayer::~EffectSoundPlayer()
{
    if (m_effect->status() != QSoundEffect::Loading) return;
    QSoundEffect *effect = m_effect;
    effect->setParent(nullptr);
    effect->disconnect(this);
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() != QSoundEffect::Loading) effect->deleteLater();
    });
}

void EffectSoundPlayer::play(const QUrl &file)
{
    m_effect->setSource(file);
    if (m_effect->status() == QSoundEffect::Ready) m_effect->play();
}

namespace {
// Every program that has this library, linked or loaded, plays its effects with it.
struct EffectPlayerRegistration {
    EffectPlayerRegistration()
    {
        SoundPlayer::setEffectPlayerFactory([]() -> SoundPlayer * { return new EffectSoundPlayer; });
    }
};
const EffectPlayerRegistration effectPlayerRegistration;
} // namespace
