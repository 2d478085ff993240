#pragma once
// For tests that speak through the real flite engine into the test script's PulseAudio null sink.

#include "platform/media/speech_engine_qt.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// Whether a PulseAudio server answers where this process would look for one.
bool audioServerReachable();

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
