#include "platform/deferred_library.h"
#include "platform/sound_player.h"
#include "platform/speech_engine.h"

#include <QTest>

#include <memory>

// The media library is not linked here: the application library must find it beside itself, and what it
// provides must replace the stand-ins that only an incomplete installation sees.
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

    void missingLibraryIsReportedNotThrown()
    {
        QVERIFY(!DeferredLibrary::load("app_not_installed"));
    }
};

QTEST_MAIN(TestDeferredLibrary)
#include "tst_deferred_library.moc"
