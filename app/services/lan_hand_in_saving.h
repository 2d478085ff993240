#pragma once
// When an exam host's hand-ins reach the disk. A hand-in is answered once the store's sync after its write
// is done, and one sync, in a later turn of the event loop, serves every hand-in written meanwhile. What
// the store has not taken waits for the paced retry, every few seconds, running or not, until it is
// stored: each try syncs what was written and, once that holds, writes what was not, each waiting hand-in
// at most once. A student's request never writes another student's hand-in, so a disk that keeps failing
// is not handed the same hand-ins again with every request.

#include "services/lan_hand_ins.h"

#include <QPointer>

#include <functional>
#include <vector>

class QTimer;

class LanHandInSaving {
public:
    // Told whether the sync that covers the hand-in held.
    using Answer = std::function<void(bool stored)>;

    // `changed` is told after every sync or try, when what is saved may have changed.
    LanHandInSaving(LanHandIns *handIns, std::function<void()> changed) : m_handIns(handIns), m_changed(std::move(changed)) {}

    // For a hand-in whose buffered write went to the store: `answer` is called once the sync is done.
    void afterSync(Answer answer);
    // Settles what waits on a sync now, then tries once what the store has not taken; true when nothing
    // waits any more.
    bool saveNow();
    // Runs the retry while anything waits, and stops it once nothing does.
    void keepRetrying();
    void setRetryMs(int ms) { m_retryMs = ms; }
    // Drops the answers not given yet and the retry (tests, before the connections they answer go).
    void reset();

private:
    void answerSynced();

    LanHandIns *m_handIns;
    std::function<void()> m_changed;
    std::vector<Answer> m_waiting;
    bool m_posted = false;
    int m_retryMs = 3000;
    QPointer<QTimer> m_retry;
};
