#include "platform/speech_engine.h"

#include <QPointer>

#include <QCoroTimer>

void SpeechEngine::finishRequest(quint64 id, const SpeechStatus &status)
{
    if (id == 0 || m_finished.contains(id)) return;
    m_finished.insert(id, status);
}

QCoro::Task<SpeechStatus> SpeechEngine::requestDone(quint64 id)
{
    // Polled on a timer of its own: a queued signal could reach this frame after it has gone.
    QPointer<SpeechEngine> self(this);
    while (!m_finished.contains(id)) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kRequestPollMs));
        if (!self) co_return SpeechStatus::failure(QStringLiteral("speech engine closed"));
    }
    co_return m_finished.take(id);
}
