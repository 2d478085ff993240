#include "platform/backend_http.h"
#include "platform/deferred_library.h"
#include "platform/sound_player.h"
#include "platform/speech_engine.h"
#include "screens/local_exam_screens.h"
#include "support/temp_store.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

// The media and network libraries are not linked here: the application library must find them beside itself,
// and what they provide must replace the stand-ins that only an incomplete installation sees.
class TestDeferredLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backgroundLoadIsWaitedFor()
    {
        DeferredLibrary::preloadAll();
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kWeb));
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kMedia));
    }

    void mediaLoadsFromBesideTheApplicationLibrary()
    {
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kMedia));
        // Asking again neither loads it twice nor fails.
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kMedia));

        std::unique_ptr<SoundPlayer> player(SoundPlayer::createEffectPlayer());
        QCOMPARE(player->metaObject()->className(), "EffectSoundPlayer");
        const std::unique_ptr<SpeechEngine> engine = SpeechEngine::createDefault();
        QCOMPARE(engine->metaObject()->className(), "QtSpeechEngine");
    }

    // The GPU child's library, which the first frame goes without.
    void gpuChildLoadsFromBesideTheApplicationLibrary()
    {
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kGl));
    }

    // The network library loads with the first call or the first offline-exam page that needs it.
    void networkLoadsWithItsFirstUse()
    {
        // Nothing listens on this loopback port: the refusal comes from the real transfer.
        const HttpResponse response = QCoro::waitFor(
            BackendHttp::send("GET", QUrl("http://127.0.0.1:1/"), {}, {}, std::chrono::seconds(5), 1024));
        QCOMPARE(response.status, 0);
        QVERIFY2(response.error.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(response.error));

        TempStore store;
        const std::unique_ptr<QWidget> page(LocalExamScreens::newJoinScreen());
        QVERIFY(page);
        QCOMPARE(page->metaObject()->className(), "JoinLocalExamScreen");
    }

    void missingLibraryIsReportedNotThrown()
    {
        QVERIFY(!DeferredLibrary::load("app_not_installed"));
    }
};

QTEST_MAIN(TestDeferredLibrary)
#include "tst_deferred_library.moc"
