#include "platform/speech_engine.h"

#include <QCoroSignal>

void SpeechEngine::finishRequest(quint64 id, const SpeechStatus &status)
{
    if (id == 0 || m_finished.contains(id)) return;
    m_finished.insert(id, status);
    emit requestFinished();
}

QCoro::Task<SpeechStatus> SpeechEngine::requestDone(quint64 id)
{
    while (!m_finished.contains(id)) co_await qCoro(this, &SpeechEngine::requestFinished);
    co_return m_finished.take(id);
}
