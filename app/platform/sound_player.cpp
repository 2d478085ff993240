#include "platform/sound_player.h"

#include <QSoundEffect>

SoundPlayer::~SoundPlayer()
{
    // Whoever waits for the start is never left waiting.
    if (!m_settled) {
        m_settled = true;
        emit settled(false);
    }
}

void SoundPlayer::settle(bool started)
{
    if (m_settled) return;
    m_settled = true;
    emit settled(started);
}

void SoundPlayer::reportStarted()
{
    settle(true);
}

void SoundPlayer::reportFinished()
{
    settle(true);
    emit finished();
}

void SoundPlayer::reportFailed()
{
    settle(false);
    emit failed();
}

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
