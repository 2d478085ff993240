#pragma once
// What every narration test starts from: a fresh store on a temporary directory, a held clock, and a
// narration service whose engine is a new scripted fake. Going away stops narration and resets it all.

#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/temp_store.h"

class NarrationFixture {
public:
    NarrationFixture();
    ~NarrationFixture();
    NarrationFixture(const NarrationFixture &) = delete;
    NarrationFixture &operator=(const NarrationFixture &) = delete;

    FakeSpeechEngine *engine() const { return m_engine; }
    TempStore &store() { return m_store; }

private:
    TempStore m_store;
    FakeClock m_clock;
    FakeSpeechEngine *m_engine;
};
