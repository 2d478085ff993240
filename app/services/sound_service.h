#pragma once
// The app's sound effects, played from the asset bundle when the user has them on. Every call gets a
// player of its own, so sounds may overlap; each player is released when its sound ends, fails, or has
// not ended after a time-out (a player without an audio device may never report its end).

#include "store/store_engine.h"

#include <QCoroTask>
#include <functional>

class SoundPlayer;

enum class AppSound { correct, wrong, reward, levelUp, gift, pop };

class SoundService {
public:
    static constexpr int kReleaseAfterMs = 10000;

    // The stored "sound_effects_enabled"; on unless it holds false.
    static bool enabled();
    static store::WriteResult setEnabled(bool value);
    // Completes once playback has started or failed; failures are swallowed.
    static QCoro::Task<> play(AppSound sound);
    // Relative to the bundle's "assets/" folder.
    static QString assetPath(AppSound sound);
    // Releases the player after its first completion (or failure, or the time-out); does not wait.
    static void unawaitedOnComplete(SoundPlayer *player);

    // Releases every player still open now; runs by itself when the application object goes.
    static void releaseAll();

    using PlayerFactory = std::function<SoundPlayer *()>;
    static void setPlayerFactoryForTesting(PlayerFactory factory);
    static void setReleaseAfterMsForTesting(int ms);
    static int livePlayers();
    static void resetForTesting();
};
