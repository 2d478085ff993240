// The basic-school "Parts of a computer" activity played as a quick student plays it: each tap of the right
// part has the page ask the app, through the page bridge, to read the next clue, on the real flite engine
// into the test script's null sink. What it measures is that the program survives and that the last text
// the page asked for is the one read to its end. KORVANI_STRESS_SEED repeats a run.
#include "platform/web_view.h"
#include "services/narration_service.h"
#include "support/real_speech.h"
#include "support/temp_store.h"
#include "support/web_fixture.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestActivityNarration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case speaks through the real engine.
    void init()
    {
        REQUIRE_REAL_SPEECH();
    }

    void quickTapsThroughThePageBridge()
    {
        const quint32 seed = stressSeed();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        TempStore store;
        NarrationService::resetForTesting();
        QPointer<RecordingSpeechEngine> engine;
        NarrationService::setEngineFactory(recordingEngineFactory(engine));

        const auto pane = showPane({.file = u"assets/simulations/basic_computer_parts.html"_s});
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();

        // A round finds the four parts, each tap 0.2 to 1 s after the last, and starts again.
        constexpr int kRounds = 50;
        // The clues ask for the parts in this order; the page marks each part found.
        const QString tapCurrentPart = u"(function () { var found = document.querySelectorAll('.part.found').length;"
                                       "document.querySelector('[data-part=' + ['monitor', 'keyboard', 'mouse', 'unit'][found] + ']').click();"
                                       "return document.querySelectorAll('.part.found').length; })()"_s;
        for (int round = 0; round < kRounds; ++round) {
            for (int part = 1; part <= 4; ++part) {
                QTest::qWait(200 + random.bounded(801));
                QCOMPARE(pageValue(view, tapCurrentPart).toInt(), part);
            }
            if (round + 1 == kRounds) break;
            QTest::qWait(200 + random.bounded(801));
            QCOMPARE(pageValue(view, u"document.getElementById('again').click(); document.querySelectorAll('.part.found').length"_s).toInt(), 0);
        }

        // The last text the page asked for is read, to its end.
        const QStringList last{u"Well done! "_s, u"You know the main parts."_s};
        QTRY_VERIFY_WITH_TIMEOUT(engine && engine->finished.size() >= 2 && engine->finished.mid(engine->finished.size() - 2) == last,
                                 30000);
        QCOMPARE(engine->asked.mid(engine->asked.size() - 2), last);
        QTRY_VERIFY(!NarrationService::isSpeaking(u"simulation"_s));
        qInfo("%lld texts given to the engine, %lld read to their end", qint64(engine->asked.size()),
              qint64(engine->finished.size()));
        NarrationService::resetForTesting();
    }
};

QTEST_MAIN(TestActivityNarration)
#include "tst_activity_narration.moc"
