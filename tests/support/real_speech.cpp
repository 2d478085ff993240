/*
 * Probes for a sound server and the flite plugin, and records what the real engine is asked to say
 * and what it finishes.
 */
#include "support/real_speech.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTextToSpeech>

bool audioServerReachable()
{
    QString path = qEnvironmentVariable("PULSE_SERVER");
    // A "unix:" prefix is stripped, so "unix:/x/native" is probed as "/x/native". An empty result
    // falls back to the runtime directory's pulse socket.
    if (path.startsWith("unix:")) path = path.mid(5);
    if (path.isEmpty()) path = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
    QLocalSocket socket;
    socket.connectToServer(path);
    // Waits at most a second for the socket to connect.
    return socket.waitForConnected(1000);
}

bool audioServerRequired()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

bool flitePluginInstalled()
{
    return QTextToSpeech::availableEngines().contains(QStringLiteral("flite"));
}

RecordingSpeechEngine::RecordingSpeechEngine()
    : QtSpeechEngine(QStringLiteral("flite"))
{
    // Records the latest asked text as finished. `QList::value` gives an empty string if nothing
    // has been asked yet.
    connect(this, &SpeechEngine::completed, this, [this] { finished.append(asked.value(asked.size() - 1)); });
}

QCoro::Task<SpeechStatus> RecordingSpeechEngine::speak(const QString &text)
{
    asked.append(text);
    return QtSpeechEngine::speak(text);
}

quint32 stressSeed()
{
    // A value that is not a number reads as 0. A negative one wraps round when cast to quint32.
    return qEnvironmentVariableIsSet("KORVANI_STRESS_SEED") ? quint32(qEnvironmentVariableIntValue("KORVANI_STRESS_SEED"))
                                                             : QRandomGenerator::system()->generate();
}

std::function<std::unique_ptr<SpeechEngine>()> recordingEngineFactory(QPointer<RecordingSpeechEngine> &engine)
{
    // `engine` is captured by reference, so the pointer must outlive the factory. Each engine made
    // replaces what it points at.
    return [&engine]() -> std::unique_ptr<SpeechEngine> {
        auto made = std::make_unique<RecordingSpeechEngine>();
        engine = made.get();
        return made;
    };
}
