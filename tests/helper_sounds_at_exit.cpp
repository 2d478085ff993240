// Plays the app's sounds and leaves while they still play, as a window closed mid-sound would. Exits with 0
// when every player was released with the application object, 3 when one outlived it, 4 when the media
// library, loaded as the app loads it, closes its sound-server connections past the guard.
#include "platform/sound_player.h"
#include "services/sound_service.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>

#include <cstdio>

#include <dlfcn.h>

namespace {
// Asked of the loaded library itself: the program does not link it.
int guardedConnections()
{
    void *media = dlopen("libapp_media.so", RTLD_NOW | RTLD_NOLOAD);
    using Count = int (*)();
    // PulseContextGuard::watchedContexts()
    const char *name = "_ZN17PulseContextGuard15watchedContextsEv";
    const auto count = media ? reinterpret_cast<Count>(dlsym(media, name)) : nullptr;
    return count ? count() : -1;
}
} // namespace

int main(int argc, char **argv)
{
    QList<QPointer<SoundPlayer>> made;
    {
        QApplication application(argc, argv);
        TempStore store;
        SoundService::setPlayerFactoryForTesting([&made] {
            SoundPlayer *player = SoundPlayer::createEffectPlayer();
            made.append(player);
            return player;
        });
        for (AppSound sound : {AppSound::levelUp, AppSound::reward, AppSound::gift}) QCoro::waitFor(SoundService::play(sound));
        if (made.size() != 3) {
            std::fprintf(stderr, "expected three players, made %d\n", int(made.size()));
            return 2;
        }
        if (guardedConnections() < 1) {
            std::fprintf(stderr, "the media library's sound-server connections are not guarded\n");
            return 4;
        }
    }
    for (const QPointer<SoundPlayer> &player : made)
        if (player) {
            std::fprintf(stderr, "a player outlived the application object\n");
            return 3;
        }
    return 0;
}
