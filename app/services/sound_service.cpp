/*
 * Plays each sound effect on a new player, taken from the test factory when one is set, and tracks
 * every player in one shared state until it is released. play reads the stored switch and resolves
 * the bundled file. It then hands the player to unawaitedOnComplete before starting it, so release
 * is wired up before any signal can fire. The live count follows destruction, while the pointer
 * list lets releaseAll delete leftovers when the application goes.
 */
#include "services/sound_service.h"

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "platform/sound_player.h"
#include "store/store.h"
#include "ui/async.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
// Shared by every call. live counts players not yet destroyed, and players holds guarded pointers,
// so entries already deleted read as null.
struct SoundState {
    SoundService::PlayerFactory factory;
    int releaseAfterMs = SoundService::kReleaseAfterMs;
    int live = 0;
    QList<QPointer<SoundPlayer>> players;
    // The application the post routine was registered for, so the routine is added once per
    // application object.
    QPointer<QCoreApplication> releasesWith;
};
SoundState &soundState()
{
    static SoundState s;
    return s;
}

SoundPlayer *newPlayer()
{
    return soundState().factory ? soundState().factory() : SoundPlayer::createEffectPlayer();
}
} // namespace

bool SoundService::enabled()
{
    const Value stored = Store::get(QString::fromLatin1(StoreKeys::kSoundEffectsEnabled));
    // Anything but a stored false counts as on, a missing or non-bool value included.
    return !(stored.isBool() && !stored.toBool());
}

store::WriteResult SoundService::setEnabled(bool value)
{
    return Store::put(QString::fromLatin1(StoreKeys::kSoundEffectsEnabled), Value(value));
}

QString SoundService::assetPath(AppSound sound)
{
    switch (sound) {
    case AppSound::correct: return QStringLiteral("sounds/correct.wav");
    case AppSound::wrong: return QStringLiteral("sounds/wrong.wav");
    case AppSound::reward: return QStringLiteral("sounds/reward.wav");
    case AppSound::levelUp: return QStringLiteral("sounds/levelup.wav");
    case AppSound::gift: return QStringLiteral("sounds/gift.wav");
    case AppSound::pop: return QStringLiteral("sounds/pop.wav");
    }
    return {};
}

void SoundService::unawaitedOnComplete(SoundPlayer *player)
{
    SoundState &s = soundState();
    // The media library closes its audio connection in its own clean-up after the application object has
    // gone; a player still open then makes it abort, so whatever is left goes with the application.
    if (QCoreApplication *app = QCoreApplication::instance(); app && s.releasesWith != app) {
        s.releasesWith = app;
        qAddPostRoutine(&SoundService::releaseAll);
    }
    // Drops entries already destroyed, so the list does not grow with every sound played.
    s.players.removeAll(nullptr);
    s.players.append(player);
    ++s.live;
    // Runs however the player goes: finished, failed, timed out or deleted by releaseAll.
    QObject::connect(player, &QObject::destroyed, [] { --soundState().live; });
    QObject::connect(player, &SoundPlayer::finished, player, &QObject::deleteLater);
    QObject::connect(player, &SoundPlayer::failed, player, &QObject::deleteLater);
    // The player is the timer's context, so the time-out is dropped if the player is gone first.
    QTimer::singleShot(soundState().releaseAfterMs, player, &QObject::deleteLater);
}

QCoro::Task<> SoundService::play(AppSound sound)
{
    if (!enabled()) co_return;
    try {
        // Only a file the bundle lists is ever opened.
        const QString file = AssetBundle::localFile(QStringLiteral("assets/") + assetPath(sound));
        if (file.isEmpty()) co_return;
        QPointer<SoundPlayer> player = newPlayer();
        if (!player) co_return;
        unawaitedOnComplete(player);
        OneShot started;
        // The flag from settled is ignored: a start and a failure both end the wait.
        QObject::connect(player, &SoundPlayer::settled, [&started](bool) { started.complete(); });
        player->play(QUrl::fromLocalFile(file));
        co_await started;
    } catch (...) {
        // No sound then; nothing to report.
    }
}

void SoundService::releaseAll()
{
    // The shared list is emptied before deleting, so no player is seen twice; QPointer gives null
    // for players already gone, and deleting null does nothing.
    const QList<QPointer<SoundPlayer>> players = std::exchange(soundState().players, {});
    for (const QPointer<SoundPlayer> &player : players) delete player.data();
}

void SoundService::setPlayerFactoryForTesting(PlayerFactory factory)
{
    soundState().factory = std::move(factory);
}

void SoundService::setReleaseAfterMsForTesting(int ms)
{
    soundState().releaseAfterMs = ms;
}

int SoundService::livePlayers()
{
    return soundState().live;
}

void SoundService::resetForTesting()
{
    // Leaves the live count and the player list alone, so players still open stay tracked.
    soundState().factory = nullptr;
    soundState().releaseAfterMs = kReleaseAfterMs;
}
