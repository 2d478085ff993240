#include "platform/sound_player.h"

#include "platform/deferred_library.h"

#include <QTimer>

SoundPlayer::~SoundPlayer()
{
    // Whoever waits for the start is never left waiting.
    if (!m_settled) {
        m_settled = true;
        emit settled(false);
    }
}

// The first report wins and later ones emit nothing, so a finish that follows a start does not
// settle twice.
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
    // A finish that had no start report first settles as started.
    settle(true);
    emit finished();
}

void SoundPlayer::reportFailed()
{
    settle(false);
    emit failed();
}

namespace {

SoundPlayer::Factory effectPlayerFactory = nullptr;

// Stands in when the media library is missing: every sound fails.
class MissingSoundPlayer : public SoundPlayer {
public:
    void play(const QUrl &) override
    {
        // Failure waits for the event loop, so play returns before failed is emitted.
        QTimer::singleShot(0, this, [this] { reportFailed(); });
    }
};

} // namespace

SoundPlayer *SoundPlayer::createEffectPlayer()
{
    // Loading comes first because the factory is set only as the library loads.
    DeferredLibrary::load(DeferredLibrary::kMedia);
    if (effectPlayerFactory) return effectPlayerFactory();
    return new MissingSoundPlayer;
}

void SoundPlayer::setEffectPlayerFactory(Factory factory)
{
    effectPlayerFactory = factory;
}
