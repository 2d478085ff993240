/*
 * Holds the clock at a fixed morning and installs a fresh fake engine; teardown stops narration,
 * then resets it.
 */
#include "support/narration_fixture.h"

#include "services/narration_service.h"

NarrationFixture::NarrationFixture()
    : m_clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
    , m_engine(FakeSpeechEngine::install())
{
}

NarrationFixture::~NarrationFixture()
{
    NarrationService::stop();
    NarrationService::resetForTesting();
}
