/*
 * Each setter records what it was asked and returns the failure text set for it. speak() starts an
 * utterance through the base class and waits for it to end. The test ends an utterance with
 * finishUtterance(), reportError() or stop(). install() hands a new instance to a freshly reset
 * NarrationService.
 */
#include "support/fake_speech_engine.h"

#include "services/narration_service.h"

#include <QCoreApplication>

namespace {
// An empty text means success; a non-empty one becomes a failure status carrying that text.
SpeechStatus result(const QString &failure)
{
    return failure.isEmpty() ? SpeechStatus{} : SpeechStatus::failure(failure);
}
} // namespace

SpeechStatus FakeSpeechEngine::setAwaitCompletion(bool on)
{
    awaitCompletion = on;
    return result(failAwaitCompletion);
}

SpeechStatus FakeSpeechEngine::setLanguage(const QString &bcp47)
{
    language = bcp47;
    return result(failLanguage);
}

// Rate and pitch are recorded only on success, whereas language and awaitCompletion are stored
// even when told to fail.
SpeechStatus FakeSpeechEngine::setRate(double rate)
{
    if (!failRate.isEmpty()) return result(failRate);
    rates.append(rate);
    return {};
}

SpeechStatus FakeSpeechEngine::setPitch(double pitch)
{
    if (!failPitch.isEmpty()) return result(failPitch);
    pitches.append(pitch);
    return {};
}

QList<SpeechVoice> FakeSpeechEngine::voices()
{
    return voiceList;
}

SpeechStatus FakeSpeechEngine::selectVoice(const SpeechVoice &voice)
{
    if (!failSelectVoice.isEmpty()) return result(failSelectVoice);
    selected = voice;
    return {};
}

// The text is recorded before any scripted failure, so spoken holds failed attempts too; with
// autoFinish the utterance ends before the wait begins.
QCoro::Task<SpeechStatus> FakeSpeechEngine::speak(const QString &text)
{
    spoken.append(text);
    if (!failSpeak.isEmpty()) co_return result(failSpeak);
    const quint64 id = beginUtterance();
    m_speaking = true;
    if (autoFinish) finishUtterance();
    co_return co_await requestDone(id);
}

SpeechStatus FakeSpeechEngine::stop()
{
    ++stopCount;
    m_speaking = m_speaking && lingers;
    endUtterance(UtteranceEnd::Cancelled);
    return {};
}

bool FakeSpeechEngine::isSpeaking()
{
    ++isSpeakingCalls;
    return reportsSpeaking && m_speaking;
}

void FakeSpeechEngine::finishUtterance()
{
    if (!utteranceActive()) return;
    m_speaking = lingers;
    endUtterance(UtteranceEnd::Completed);
}

void FakeSpeechEngine::reportError(const QString &message)
{
    m_speaking = false;
    failUtterance(message);
}

FakeSpeechEngine *FakeSpeechEngine::install()
{
    NarrationService::resetForTesting();
    auto *engine = new FakeSpeechEngine;
    engine->setParent(QCoreApplication::instance());   // freed at exit if the service never takes it
    QPointer<FakeSpeechEngine> handle(engine);
    NarrationService::setEngineFactory([handle]() -> std::unique_ptr<SpeechEngine> {
        return std::unique_ptr<SpeechEngine>(handle.data());
    });
    return engine;
}
