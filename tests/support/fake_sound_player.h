#pragma once
// A sound player at the edge of the app: it plays nothing and lets the test say when it starts, ends or fails.

#include "platform/sound_player.h"

#include <QList>
#include <QPointer>

class FakeSoundPlayer : public SoundPlayer {
    Q_OBJECT
public:
    // Every player made since the last clear, in order; deleted ones read as null.
    static QList<QPointer<FakeSoundPlayer>> &made();

    FakeSoundPlayer() { made().append(this); }
    void play(const QUrl &file) override { m_file = file; }
    QUrl file() const { return m_file; }
    void start() { reportStarted(); }
    void finish() { reportFinished(); }
    void fail() { reportFailed(); }

private:
    QUrl m_file;
};
