// Speaks through the real flite engine into the test script's PulseAudio null sink.
#include "platform/media/speech_plugin_gate.h"
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QSignalSpy>
#include <QTextToSpeech>
#include <QTimer>

class TestNarrationRealEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case speaks through the real engine.
    void init()
    {
        REQUIRE_REAL_SPEECH();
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

    // The gate between the adapter and the plugin stands only where it was measured, Qt 6.4.2 with flite:
    // there it has found the plugin's thread as the plugin started, and every request waits for it.
    void theGateStandsOnlyWhereItWasMeasured()
    {
        const bool measured = QT_VERSION < QT_VERSION_CHECK(6, 5, 0) && QLatin1String(qVersion()) == QLatin1String("6.4.2");
        QObject owner;
        auto *gate = new SpeechPluginGate(QStringLiteral("flite"), &owner);
        QTextToSpeech *tts = gate->tts();
        QCOMPARE(gate->guards(), measured);
        QSignalSpy states(tts, &QTextToSpeech::stateChanged);
        bool freed = false;
        gate->onFree = [&freed] { freed = true; };
        gate->pass([tts] { tts->say(QStringLiteral("The mouse moves the pointer.")); });
        QCOMPARE(gate->busy(), measured);
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QVariantList{QVariant::fromValue(QTextToSpeech::Speaking)}), 10000);
        QTRY_VERIFY(!gate->busy());
        QCOMPARE(freed, measured);
        // Going away silences the plugin behind the gate first.
        SpeechPluginGate::close(gate, QtSpeechEngine::kCloseWaitMs);
    }

    // Going away while the plugin speaks, or before it has answered at all, runs no events and leaves the
    // program standing.
    void goingAwayMidSpeechRunsNoEvents_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("speaking") << true;
        QTest::newRow("not answered yet") << false;
    }
    void goingAwayMidSpeechRunsNoEvents()
    {
        QFETCH(bool, answered);
        auto engine = std::make_unique<RecordingSpeechEngine>();
        QVERIFY(engine->setAwaitCompletion(true).ok);
        QCoro::connect(engine->speak("The system unit holds the brain of the computer. It is a box with many parts inside."),
                       this, [](SpeechStatus) {});
        if (answered) {
            QTest::qWait(500);
            QVERIFY(engine->isSpeaking());
        }
        bool ranInside = false;
        QTimer::singleShot(0, this, [&ranInside] { ranInside = true; });
        QElapsedTimer closing;
        closing.start();
        engine.reset();
        QVERIFY(!ranInside);
        QVERIFY2(closing.elapsed() < QtSpeechEngine::kCloseWaitMs, qPrintable(QString::number(closing.elapsed())));
        QTRY_VERIFY(ranInside);
        QTest::qWait(QtSpeechEngine::kCloseWaitMs + 500);   // whatever was left closes meanwhile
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
