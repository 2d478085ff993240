#pragma once
// The platform's low-latency effect player, meant for short sounds.

#include "platform/sound_player.h"

class QSoundEffect;

class EffectSoundPlayer : public SoundPlayer {
    Q_OBJECT
public:
    explicit EffectSoundPlayer(QObject *parent = nullptr);
    ~EffectSoundPlayer() override;
    void play(const QUrl &file) override;

private:
    QSoundEffect *m_effect = nullptr;
    bool m_started = false;
};
