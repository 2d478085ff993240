#include "support/real_speech.h"

#include <QLocalSocket>

bool audioServerReachable()
{
    QString path = qEnvironmentVariable("PULSE_SERVER");
    if (path.startsWith("unix:")) path = path.mid(5);
    if (path.isEmpty()) path = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(1000);
}

RecordingSpeechEngine::RecordingSpeechEngine()
    : QtSpeechEngine(QStringLiteral("flite"))
{
    connect(this, &SpeechEngine::completed, this, [this] { finished.append(asked.value(asked.size() - 1)); });
}

QCoro::Task<SpeechStatus> RecordingSpeechEngine::speak(const QString &text)
{
    asked.append(text);
    return QtSpeechEngine::speak(text);
}
