// Drives the real flite engine, through the narration service, faster than anyone can tap: quick speaks and
// stops at random gaps of 0-300 ms, with pages closing and the voice and speed changing among them. What it
// measures is that the process survives and the newest text asked for is the one read, not any time.
// KORVANI_STRESS_SEED repeats a run; KORVANI_STRESS_CYCLES lengthens it.
#include "services/narration_guards.h"
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"
#include "ui/async.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

namespace {
const QStringList kTexts{
    QStringLiteral("The mouse moves the pointer."),
    QStringLiteral("A keyboard types letters. It has many keys."),
    QStringLiteral("The monitor shows pictures!"),
    QStringLiteral("The system unit holds the brain of the computer."),
    QStringLiteral("Speakers play sound."),
};
} // namespace

class TestNarrationStress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case speaks through the real engine.
    void init()
    {
        REQUIRE_REAL_SPEECH();
    }

    void quickStopsAndSpeaksOnTheRealEngine()
    {
        const quint32 seed = stressSeed();
        const int cycles = std::max(300, qEnvironmentVariableIntValue("KORVANI_STRESS_CYCLES"));
        qInfo("seed %u, %d cycles", seed, cycles);
        QRandomGenerator random(seed);

        TempStore store;
        NarrationService::resetForTesting();
        QPointer<RecordingSpeechEngine> engine;
        const auto factory = recordingEngineFactory(engine);
        NarrationService::setEngineFactory(factory);

        // Pages come and go on a real navigator, whose observer stops narration as a page closes.
        Navigator navigator;
        navigator.resize(400, 300);
        NarrationRouteObserver observer;
        navigator.addObserver(&observer);
        navigator.show();
        runWithoutWaiting(navigator.push(new QLabel("practice")));
        navigator.finishTransitions();

        int stops = 0, pageCloses = 0, voiceChanges = 0, engineCloses = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const int action = random.bounded(20);
            if (action < 2) {
                NarrationService::stop();
                ++stops;
            } else if (action == 2) {
                runWithoutWaiting(navigator.push(new QLabel("activity")));
                navigator.finishTransitions();
                QVERIFY(navigator.pop());
                navigator.finishTransitions();
                ++pageCloses;
            } else if (action == 3) {
                NarrationService::setVoice(random.bounded(2) ? NarratorVoice::Mireb : NarratorVoice::Dovrel);
                NarrationService::setSpeed(NarrationSpeed(random.bounded(3)));
                // The plugin's own voices differ in sound format: a new one makes it replace its output.
                if (engine) {
                    const QList<SpeechVoice> voices = engine->voices();
                    if (!voices.isEmpty()) engine->selectVoice(voices.at(random.bounded(voices.size())));
                }
                ++voiceChanges;
            } else if (action == 4 && random.bounded(4) == 0) {
                // As the program closes while it speaks: the engine goes, and a new one comes with the next text.
                NarrationService::resetForTesting();
                NarrationService::setEngineFactory(factory);
                ++engineCloses;
            } else {
                runWithoutWaiting(NarrationService::speak(QStringLiteral("simulation"), kTexts.at(random.bounded(kTexts.size()))));
            }
            QTest::qWait(random.bounded(301));
        }
        qInfo("%d stops, %d page closes, %d voice and speed changes, %d engines closed", stops, pageCloses, voiceChanges,
              engineCloses);

        // The newest request is the one read, to its end.
        const QString last = QStringLiteral("Last of all, the printer.");
        std::optional<NarrationEndReason> result;
        QCoro::connect(NarrationService::speak(QStringLiteral("simulation"), last), this,
                       [&](NarrationEndReason r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QCOMPARE(*result, NarrationEndReason::Completed);
        QVERIFY(engine);
        QCOMPARE(engine->asked.last(), last);
        QCOMPARE(engine->finished.last(), last);
        QVERIFY2(NarrationService::lastError().isNull(), qPrintable(NarrationService::lastError()));

        navigator.removeObserver(&observer);
        NarrationService::resetForTesting();
    }
};

QTEST_MAIN(TestNarrationStress)
#include "tst_narration_stress.moc"
