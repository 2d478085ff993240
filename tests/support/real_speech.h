#pragma once
// For tests that speak through the real flite engine into the test script's PulseAudio null sink.

#include "platform/media/speech_engine_qt.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// Whether a PulseAudio server answers where this process would look for one.
bool audioServerReachable();
// Under CI=true the test script has started a sound server: a real-engine test that finds none fails there
// instead of skipping, so that a run never passes without having spoken.
bool audioServerRequired();
bool flitePluginInstalled();

// The start of every test that speaks through the real engine: skipped where no sound server answers
// (failed under CI=true), failed where the flite plugin is missing.
#define REQUIRE_REAL_SPEECH()                                                                                     \
    do {                                                                                                          \
        if (!audioServerReachable()) {                                                                            \
            if (audioServerRequired()) QFAIL("no PulseAudio server is reachable, and under CI=true one must be"); \
            QSKIP("no PulseAudio server is reachable: start a null sink as scripts/test does");                   \
        }                                                                                                         \
        QVERIFY2(flitePluginInstalled(), "the flite speech plugin is not installed");                             \
    } while (false)

// The real flite engine, noting each text it is asked to say and each that it finished.
class RecordingSpeechEngine : public QtSpeechEngine {
public:
    RecordingSpeechEngine();
    QCoro::Task<SpeechStatus> speak(const QString &text) override;

    QStringList asked;
    QStringList finished;
};

// The seed of a randomised run: KORVANI_STRESS_SEED when set (to replay a failure), else a fresh one.
quint32 stressSeed();

// Makes a RecordingSpeechEngine and points `engine` at it, for NarrationService::setEngineFactory.
std::function<std::unique_ptr<SpeechEngine>()> recordingEngineFactory(QPointer<RecordingSpeechEngine> &engine);
