#include "support/fake_speech_engine.h"

#include "services/narration_service.h"

#include <QCoreApplication>

namespace {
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

QCoro::Task<SpeechStatus> FakeSpeechEngine::speak(const QString &text)
{
    spoken.append(text);
    if (!failSpeak.isEmpty()) co_return result(failSpeak);
    const quint64 id = beginRequest();
    m_active = id;
    m_speaking = true;
    if (autoFinish) finishUtterance();
    co_return co_await requestDone(id);
}

SpeechStatus FakeSpeechEngine::stop()
{
    ++stopCount;
    m_speaking = m_speaking && lingers;
    if (const quint64 id = std::exchange(m_active, 0)) {
        emit cancelled();
        finishRequest(id);
    }
    return {};
}

bool FakeSpeechEngine::isSpeaking()
{
    ++isSpeakingCalls;
    return reportsSpeaking && m_speaking;
}

void FakeSpeechEngine::finishUtterance()
{
    const quint64 id = std::exchange(m_active, 0);
    if (!id) return;
    m_speaking = lingers;
    emit completed();
    finishRequest(id);
}

void FakeSpeechEngine::reportError(const QString &message)
{
    const quint64 id = std::exchange(m_active, 0);
    m_speaking = false;
    emit errorOccurred(message);
    finishRequest(id);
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
