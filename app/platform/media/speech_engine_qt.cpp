/*
 * Drives QTextToSpeech through a SpeechPluginGate, keeping at most one say or stop outstanding
 * with the plugin. speak and stop only record what is wanted in m_wantedText and m_wantedStop and
 * then call pump. pump sends the next request when nothing is in flight and the gate is not busy.
 * Every state change, error, answer timeout and gate release calls pump again. Utterance ids from
 * beginUtterance are matched against m_sentFor, so events for a replaced text are ignored, and
 * playback errors of the current text are retried with rate nudges before they are reported.
 */
#include "platform/media/speech_engine_qt.h"

#include "platform/media/speech_plugin_gate.h"

#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

#include <algorithm>
#include <cmath>
#include <iterator>

QtSpeechEngine::QtSpeechEngine(const QString &engineName, QObject *parent)
    : SpeechEngine(parent)
    , m_gate(new SpeechPluginGate(engineName, this))
    , m_tts(m_gate->tts())
    , m_answerTimer(new QTimer(this))
{
    // pump returns early while the gate is busy, so the gate's release has to call it again.
    m_gate->onFree = [this] { pump(); };
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerWaitMs);
    // A plugin that never answers holds nothing up: what waits goes once the wait is over, and a text it
    // never took ends with an error.
    connect(m_answerTimer, &QTimer::timeout, this, [this] {
        // Decided before answered() clears m_inFlight: only an unanswered say of the current text
        // fails, while a timed-out stop just lets the queue move on.
        const bool sayUnanswered = m_inFlight == Request::Say && utteranceActive() && m_sentFor == m_current;
        answered();
        if (sayUnanswered) failUtterance(QStringLiteral("The speech engine did not answer."));
        pump();
    });
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) { onStateChanged(state); });
    connect(m_tts, &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason reason, const QString &message) {
                onError(reason == QTextToSpeech::ErrorReason::Playback, message);
            });
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    connect(m_tts, &QTextToSpeech::sayingWord, this,
            [this](const QString &, qsizetype, qsizetype start, qsizetype length) {
                // Word positions are forwarded only while the text last sent is still the current
                // utterance.
                if (m_sentFor == m_current) emit wordReached(int(start), int(start + length));
            });
#endif
}

QtSpeechEngine::~QtSpeechEngine()
{
    endUtterance(UtteranceEnd::Cancelled);
    m_tts->disconnect(this);
    SpeechPluginGate::close(std::exchange(m_gate, nullptr), kCloseWaitMs);
}

void QtSpeechEngine::onStateChanged(int state)
{
    if (state == QTextToSpeech::Speaking) {
        // A say counts as answered once the plugin starts speaking; Ready alone answers only a
        // stop.
        if (m_inFlight == Request::Say) answered();
        if (utteranceActive() && m_sentFor == m_current) m_activeStarted = true;
    } else if (state == QTextToSpeech::Ready) {
        if (m_inFlight == Request::Stop) answered();
        // Ready after Speaking is the end of the utterance; a stop was already answered in stop().
        if (utteranceActive() && m_activeStarted) endUtterance(UtteranceEnd::Completed);
    } else if (state == QTextToSpeech::Error && m_inFlight != Request::None) {
        answered();
    }
    pump();
}

void QtSpeechEngine::onError(bool playback, const QString &message)
{
    if (m_inFlight != Request::None) answered();
    // With three nudges, m_retries goes 0→1→2→3 over three playback errors, and a fourth error of
    // the same text falls through to failUtterance.
    if (playback && utteranceActive() && m_sentFor == m_current && m_retries < int(std::size(kRetryRateNudges))) {
        // Said again, a shade faster or slower: flite then ends on another sample count.
        ++m_retries;
        m_activeStarted = false;
        // The text last sent is queued again; pump stops any sound still playing before saying it.
        m_wantedText = m_sentText;
        emit restarted();
        pump();
        return;
    }
    // An error of a text that a newer one replaced is no error of the newer one.
    if (!utteranceActive() || m_sentFor == m_current) failUtterance(message);
    pump();
}

void QtSpeechEngine::answered()
{
    m_inFlight = Request::None;
    m_answerTimer->stop();
}

bool QtSpeechEngine::pluginSounds() const
{
    return m_tts->state() == QTextToSpeech::Speaking || m_tts->state() == QTextToSpeech::Paused;
}

void QtSpeechEngine::pump()
{
    if (m_inFlight != Request::None || m_gate->busy()) return;
    // The stop flag is cleared even when nothing sounds, so a stop against a silent plugin is
    // dropped rather than sent.
    if (std::exchange(m_wantedStop, false) && pluginSounds()) {
        send(Request::Stop);
    } else if (m_wantedText) {
        // Whatever still sounds is stopped first: the text goes once the plugin has taken the stop.
        if (pluginSounds()) {
            send(Request::Stop);
        } else {
            // Set before sending, so answers and errors arriving later can be matched to this
            // utterance.
            m_sentFor = m_current;
            send(Request::Say, *std::exchange(m_wantedText, std::nullopt));
        }
    }
}

void QtSpeechEngine::send(Request request, const QString &text)
{
    m_inFlight = request;
    m_answerTimer->start();
    // The closure runs later behind the gate; once m_tts is destroyed the QPointer is null and the
    // closure does nothing.
    QPointer<QTextToSpeech> tts(m_tts);
    if (request == Request::Say) {
        m_sentText = text;
        // The index is one behind m_retries: retry 1 uses 0.01, retry 2 uses -0.01, retry 3 uses
        // 0.02.
        const double nudge = m_retries > 0 ? kRetryRateNudges[m_retries - 1] : 0.0;
        m_gate->pass([tts, text, nudge] {
            if (!tts) return;
            // The plugin reads the rate as the say is made: the speed chosen last, nudged for this say only.
            const double rate = tts->rate();
            // At rate 1.0 with nudge 0.01, 1.01 is out of range, so 0.99 is used; the rate is put
            // back right after say.
            if (nudge != 0.0) tts->setRate(std::abs(rate + nudge) <= 1.0 ? rate + nudge : rate - nudge);
            tts->say(text);
            if (nudge != 0.0) tts->setRate(rate);
        });
    } else {
        m_gate->pass([tts] {
            if (tts) tts->stop();
        });
    }
}

double QtSpeechEngine::qtRate(double rate)
{
    // Maps 0..1 onto -1..1: 0.5 gives 0, 0.25 gives -0.5, and 1.5 clamps to 1.
    return std::clamp(rate * 2.0 - 1.0, -1.0, 1.0);
}

double QtSpeechEngine::qtPitch(double pitch)
{
    // Pitch 1 is Qt's 0: 1.5 gives 0.5, and 0 gives -1.
    return std::clamp(pitch - 1.0, -1.0, 1.0);
}

SpeechStatus QtSpeechEngine::usable() const
{
    // Only an initialization error makes the engine unusable; a later playback error leaves it
    // usable.
    if (m_tts->state() == QTextToSpeech::Error && m_tts->errorReason() == QTextToSpeech::ErrorReason::Initialization)
        return SpeechStatus::failure(m_tts->errorString().isEmpty() ? QStringLiteral("speech engine failed to start")
                                                                   : m_tts->errorString());
    // An empty engine name with nothing installed means no engine exists to speak.
    if (m_tts->engine().isEmpty() && QTextToSpeech::availableEngines().isEmpty())
        return SpeechStatus::failure(QStringLiteral("no speech engine installed"));
    return {};
}

SpeechStatus QtSpeechEngine::setAwaitCompletion(bool on)
{
    m_awaitCompletion = on;
    // The flag is stored even when the engine is unusable, and it applies to the next speak.
    return usable();
}

SpeechStatus QtSpeechEngine::setLanguage(const QString &bcp47)
{
    if (auto status = usable(); !status.ok) return status;
    m_tts->setLocale(QLocale(bcp47));
    return {};
}

SpeechStatus QtSpeechEngine::setRate(double rate)
{
    if (auto status = usable(); !status.ok) return status;
    m_tts->setRate(qtRate(rate));
    return {};
}

SpeechStatus QtSpeechEngine::setPitch(double pitch)
{
    if (auto status = usable(); !status.ok) return status;
    m_tts->setPitch(qtPitch(pitch));
    return {};
}

QList<SpeechVoice> QtSpeechEngine::voices()
{
    QList<SpeechVoice> result;
    for (const QVoice &voice : m_tts->availableVoices()) result.append({voice.name(), voice.locale().bcp47Name()});
    return result;
}

SpeechStatus QtSpeechEngine::selectVoice(const SpeechVoice &wanted)
{
    // Voices are matched by name only, and the first match wins.
    for (const QVoice &voice : m_tts->availableVoices()) {
        if (voice.name() == wanted.name) {
            m_tts->setVoice(voice);
            return {};
        }
    }
    return SpeechStatus::failure(QStringLiteral("no voice named %1").arg(wanted.name));
}

QCoro::Task<SpeechStatus> QtSpeechEngine::speak(const QString &text)
{
    if (auto status = usable(); !status.ok) co_return status;
    const quint64 id = beginUtterance();
    // Starts a fresh utterance: a text waiting from an earlier speak is replaced, and the retry
    // count restarts.
    m_current = id;
    m_activeStarted = false;
    m_retries = 0;
    m_wantedText = text;
    pump();
    // Without awaiting, this returns once the text is queued; otherwise it waits on requestDone
    // for this id.
    if (!m_awaitCompletion) co_return SpeechStatus{};
    co_return co_await requestDone(id);
}

SpeechStatus QtSpeechEngine::stop()
{
    // Answered at once: what the plugin reports about the stopped utterance is no completion.
    endUtterance(UtteranceEnd::Cancelled);
    m_wantedText.reset();
    // A stop is queued only when something sounds or a say is outstanding that could still start
    // sounding.
    if (pluginSounds() || m_inFlight == Request::Say) m_wantedStop = true;
    pump();
    return {};
}

bool QtSpeechEngine::isSpeaking()
{
    // Counts as speaking while the text waits or its say is unanswered, before the plugin reports
    // Speaking.
    const bool waiting = utteranceActive() && (m_wantedText || (m_inFlight == Request::Say && m_sentFor == m_current));
    return waiting || m_tts->state() == QTextToSpeech::Speaking;
}

namespace {
// Every program that has this library, linked or loaded, speaks with it by default.
struct DefaultEngineRegistration {
    DefaultEngineRegistration()
    {
        // Runs during static initialization, when the library is linked or loaded.
        SpeechEngine::setDefaultFactory([]() -> std::unique_ptr<SpeechEngine> { return std::make_unique<QtSpeechEngine>(); });
    }
};
const DefaultEngineRegistration defaultEngineRegistration;
} // namespace
