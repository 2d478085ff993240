#include "platform/speech_engine.h"

#include <QPointer>

#include <QCoroTimer>

quint64 SpeechEngine::beginUtterance()
{
    finishRequest(std::exchange(m_active, 0));
    m_active = ++m_lastRequest;
    return m_active;
}

void SpeechEngine::endUtterance(UtteranceEnd end)
{
    const quint64 id = std::exchange(m_active, 0);
    if (!id) return;
    if (end == UtteranceEnd::Completed)
        emit completed();
    else
        emit cancelled();
    finishRequest(id);
}

void SpeechEngine::failUtterance(const QString &message)
{
    const quint64 id = std::exchange(m_active, 0);
    emit errorOccurred(message);
    finishRequest(id);
}

void SpeechEngine::finishRequest(quint64 id)
{
    if (id == 0 || m_finished.contains(id)) return;
    m_finished.insert(id, SpeechStatus{});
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
