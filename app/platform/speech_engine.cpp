/*
 * Numbers speak requests and answers them. beginUtterance hands out increasing ids. The end,
 * failure or replacement of an utterance records its id in m_finished. requestDone polls until
 * that record appears and then removes it. createDefault loads the media library, which registers
 * the real engine's factory, and otherwise falls back to an engine that refuses everything but
 * stop.
 */
#include "platform/speech_engine.h"

#include "platform/deferred_library.h"

#include <QPointer>

#include <QCoroTimer>

quint64 SpeechEngine::beginUtterance()
{
    // The replaced utterance's request is answered before the new id is taken, so its waiter ends
    // rather than waiting on an utterance that will never report.
    finishRequest(std::exchange(m_active, 0));
    m_active = ++m_lastRequest;
    return m_active;
}

void SpeechEngine::endUtterance(UtteranceEnd end)
{
    const quint64 id = std::exchange(m_active, 0);
    // Zero means nothing is in flight, so a late or repeated end emits no signal.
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
    // The error is emitted even with no utterance in flight; finishRequest then ignores the zero
    // id.
    emit errorOccurred(message);
    finishRequest(id);
}

void SpeechEngine::finishRequest(quint64 id)
{
    // An id that is already recorded keeps its first answer.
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
    // Taking the entry removes it, so m_finished holds only answers that nobody has collected yet.
    co_return m_finished.take(id);
}

namespace {

SpeechEngine::Factory defaultFactory = nullptr;

// Stands in when the media library is missing: nothing can be said, and every request says so.
class MissingSpeechEngine : public SpeechEngine {
public:
    SpeechStatus setAwaitCompletion(bool) override { return missing(); }
    SpeechStatus setLanguage(const QString &) override { return missing(); }
    SpeechStatus setRate(double) override { return missing(); }
    SpeechStatus setPitch(double) override { return missing(); }
    QList<SpeechVoice> voices() override { return {}; }
    SpeechStatus selectVoice(const SpeechVoice &) override { return missing(); }
    QCoro::Task<SpeechStatus> speak(const QString &) override { co_return missing(); }
    // Stopping succeeds because there is never anything to stop.
    SpeechStatus stop() override { return {}; }
    bool isSpeaking() override { return false; }

private:
    static SpeechStatus missing() { return SpeechStatus::failure(QStringLiteral("No speech engine is installed.")); }
};

} // namespace

std::unique_ptr<SpeechEngine> SpeechEngine::createDefault()
{
    DeferredLibrary::load(DeferredLibrary::kMedia);
    if (defaultFactory) return defaultFactory();
    return std::make_unique<MissingSpeechEngine>();
}

void SpeechEngine::setDefaultFactory(Factory factory)
{
    defaultFactory = factory;
}
