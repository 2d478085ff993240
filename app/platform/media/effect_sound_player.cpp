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
