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

// The platform's low-latency effect player, meant for short sounds.
class EffectSoundPlayer : public SoundPlayer {
    Q_OBJECT
public:
    explicit EffectSoundPlayer(QObject *parent = nullptr);
    void play(const QUrl &file) override;

private:
    class QSoundEffect *m_effect = nullptr;
    bool m_started = false;
};
