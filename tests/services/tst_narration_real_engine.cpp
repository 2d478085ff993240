// Speaks through the real flite engine into the test script's PulseAudio null sink.
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTextToSpeech>

class TestNarrationRealEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case speaks through the real engine.
    void init()
    {
        if (!audioServerReachable()) QSKIP("no PulseAudio server is reachable: start a null sink as scripts/test does");
        QVERIFY2(QTextToSpeech::availableEngines().contains("flite"), "the flite speech plugin is not installed");
    }

    void speaksAndCompletes()
    {
        TempStore store;
        NarrationService::resetForTesting();
        NarrationService::setEngineFactory([] { return std::make_unique<QtSpeechEngine>("flite"); });

        std::optional<NarrationEndReason> result;
        QCoro::connect(NarrationService::speak("real", "Hello. Good day."), this, [&](NarrationEndReason r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QCOMPARE(*result, NarrationEndReason::Completed);
        QVERIFY2(NarrationService::lastError().isNull(), qPrintable(NarrationService::lastError()));
        NarrationService::resetForTesting();
    }

    // Texts that come faster than the plugin takes them: each newer one ends the older requests, and only the
    // newest is read to its end.
    void fasterTextsAreCoalesced()
    {
        RecordingSpeechEngine engine;
        QVERIFY(engine.setAwaitCompletion(true).ok);
        std::optional<SpeechStatus> first, second, third;
        QCoro::connect(engine.speak("The mouse moves the pointer."), this, [&](SpeechStatus s) { first = s; });
        QCoro::connect(engine.speak("The monitor shows pictures."), this, [&](SpeechStatus s) { second = s; });
        QCoro::connect(engine.speak("Speakers play sound."), this, [&](SpeechStatus s) { third = s; });
        // A newer text answers the older requests, long before the newest ends.
        QTRY_VERIFY(first && second);
        QVERIFY(!third);
        QTRY_VERIFY_WITH_TIMEOUT(third.has_value(), 30000);
        QVERIFY(first->ok && second->ok && third->ok);
        QCOMPARE(engine.finished, QStringList({"Speakers play sound."}));
        QTRY_VERIFY(!engine.isSpeaking());
    }

    // A stop is heard at once: the plugin is silent within a moment of it.
    void stopSilencesAtOnce()
    {
        RecordingSpeechEngine engine;
        QVERIFY(engine.setAwaitCompletion(true).ok);
        QCoro::connect(engine.speak("The system unit holds the brain of the computer. It is a box with many parts inside."),
                       this, [](SpeechStatus) {});
        QTest::qWait(500);
        QVERIFY(engine.isSpeaking());
        QElapsedTimer sinceStop;
        sinceStop.start();
        engine.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isSpeaking(), 5000);
        qInfo("silent %lld ms after the stop", sinceStop.elapsed());
        QVERIFY2(sinceStop.elapsed() < 500, qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(engine.finished.isEmpty());
    }

    // The program ends cleanly however soon after a text it closes, and whatever it still had to say.
    void closingWhileSpeaking()
    {
        const QString helper = qEnvironmentVariable("KORVANI_BUILD_DIR") + QStringLiteral("/tests/helper_speech_at_exit");
        for (int quitAfterMs : {0, 20, 60, 150, 300, 700}) {
            QProcess program;
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(helper, {QString::number(quitAfterMs)});
            QVERIFY2(program.waitForFinished(60000), qPrintable(helper));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        }
    }
};

QTEST_MAIN(TestNarrationRealEngine)
#include "tst_narration_real_engine.moc"
