#pragma once
// Plays one short sound file once. Reports, exactly once, that playback started or failed (`settled`),
// and later that it finished.

#include <QObject>
#include <QUrl>

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoundPlayer() override;
    using Factory = SoundPlayer *(*)();

    // The platform's low-latency effect player, meant for short sounds, from the media library
    // (platform/deferred_library.h); without that library (an incomplete installation) a player that fails.
    static SoundPlayer *createEffectPlayer();
    // Called by the media library as it loads.
    static void setEffectPlayerFactory(Factory factory);

    virtual void play(const QUrl &file) = 0;
    bool hasSettled() const { return m_settled; }

signals:
    void settled(bool started);
    void finished();
    void failed();

protected:
    void reportStarted();
    void reportFinished();
    void reportFailed();

private:
    void settle(bool started);
    bool m_settled = false;
};
