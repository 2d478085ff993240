// Speaks through the real flite engine into the test script's PulseAudio null sink.
#include "platform/media/speech_engine_qt.h"
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"

#include <QTextToSpeech>
#include <QTest>


class TestNarrationRealEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speaksAndCompletes()
    {
        if (!audioServerReachable()) QSKIP("no PulseAudio server is reachable: start a null sink as scripts/test does");
        QVERIFY2(QTextToSpeech::availableEngines().contains("flite"), "the flite speech plugin is not installed");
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
};

QTEST_MAIN(TestNarrationRealEngine)
#include "tst_narration_real_engine.moc"
