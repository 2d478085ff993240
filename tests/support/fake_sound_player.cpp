/*
 * Keeps the static registry each FakeSoundPlayer adds itself to.
 */
#include "support/fake_sound_player.h"

QList<QPointer<FakeSoundPlayer>> &FakeSoundPlayer::made()
{
    static QList<QPointer<FakeSoundPlayer>> players;
    return players;
}
