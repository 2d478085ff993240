#include "platform/media/speech_engine_qt.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

QtSpeechEngine::QtSpeechEngine(const QString &engineName, QObject *parent)
    : SpeechEngine(parent)
    , m_tts(engineName.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(engineName, this))
{
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) m_activeStarted = true;
        // Ready after Speaking is the end of the utterance; a stop was already answered in stop().
        if (state == QTextToSpeech::Ready && m_activeStarted) endUtterance(UtteranceEnd::Completed);
    });
    connect(m_tts, &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason, const QString &message) { failUtterance(message); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    connect(m_tts, &QTextToSpeech::sayingWord, this,
            [this](const QString &, qsizetype, qsizetype start, qsizetype length) {
                emit wordReached(int(start), int(start + length));
            });
#endif
}

QtSpeechEngine::~QtSpeechEngine() = default;

double QtSpeechEngine::qtRate(double rate)
{
    return std::clamp(rate * 2.0 - 1.0, -1.0, 1.0);
}

double QtSpeechEngine::qtPitch(double pitch)
{
    return std::clamp(pitch - 1.0, -1.0, 1.0);
}

SpeechStatus QtSpeechEngine::usable() const
{
    if (m_tts->state() == QTextToSpeech::Error && m_tts->errorReason() == QTextToSpeech::ErrorReason::Initialization)
        return SpeechStatus::failure(m_tts->errorString().isEmpty() ? QStringLiteral("speech engine failed to start")
                                                                   : m_tts->errorString());
    if (m_tts->engine().isEmpty() && QTextToSpeech::availableEngines().isEmpty())
        return SpeechStatus::failure(QStringLiteral("no speech engine installed"));
    return {};
}

SpeechStatus QtSpeechEngine::setAwaitCompletion(bool on)
{
    m_awaitCompletion = on;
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
    m_activeStarted = false;
    m_tts->say(text);
    if (!m_awaitCompletion) co_return SpeechStatus{};
    co_return co_await requestDone(id);
}

SpeechStatus QtSpeechEngine::stop()
{
    // Answer the request first: Qt may report Ready from inside stop(), which is no completion.
    endUtterance(UtteranceEnd::Cancelled);
    m_tts->stop();
    return {};
}

bool QtSpeechEngine::isSpeaking()
{
    return m_tts->state() == QTextToSpeech::Speaking;
}

namespace {
// Every program that has this library, linked or loaded, speaks with it by default.
struct DefaultEngineRegistration {
    DefaultEngineRegistration()
    {
        SpeechEngine::setDefaultFactory([]() -> std::unique_ptr<SpeechEngine> { return std::make_unique<QtSpeechEngine>(); });
    }
};
const DefaultEngineRegistration defaultEngineRegistration;
} // namespace
