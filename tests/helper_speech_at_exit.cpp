// Reads a text aloud on the real flite engine and ends the program while it speaks, as a window closed
// mid-sentence would: the application quits after the milliseconds given as the first argument, then
// narration is stopped again as the pages go. Exits with 0 when the program ended cleanly.
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"
#include "ui/async.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int quitAfterMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    TempStore store;
    NarrationService::setEngineFactory([] { return std::make_unique<RecordingSpeechEngine>(); });
    runWithoutWaiting(NarrationService::speak(QStringLiteral("exit"),
                                              QStringLiteral("The system unit holds the brain of the computer. It is a box.")));
    // A quick tap before the window closes: a stop and a new text, as the page asks.
    QTimer::singleShot(quitAfterMs / 2, [] {
        NarrationService::stop();
        runWithoutWaiting(NarrationService::speak(QStringLiteral("exit"), QStringLiteral("Speakers play sound.")));
    });
    QTimer::singleShot(quitAfterMs, &application, &QCoreApplication::quit);
    const int status = application.exec();
    NarrationService::stop();
    return status;
}
