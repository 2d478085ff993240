// What callers get when the libraries loaded after the first frame are not beside the application library,
// as in an incomplete installation. tst_deferred_library runs this in a process whose application library
// is a link in a folder of its own, with beside it only the libraries KORVANI_BESIDE names.

#include "helpers/asset_bundle.h"
#include "platform/backend_http.h"
#include "platform/deferred_library.h"
#include "platform/sound_player.h"
#include "platform/speech_engine.h"
#include "platform/web_view.h"
#include "screens/local_exam_screens.h"
#include "screens/simulation_screen.h"
#include "services/narration_service.h"
#include "services/sound_service.h"
#include "support/page_host.h"
#include "support/temp_store.h"
#include "theme/theme_preferences.h"
#include "ui/async.h"
#include "ui/snack_bar.h"
#include "widgets/listen_controls.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

class TestIncompleteInstall : public QObject {
    Q_OBJECT
    std::unique_ptr<TempStore> m_store;

    static bool beside(const char *library)
    {
        return qEnvironmentVariable("KORVANI_BESIDE").split(u' ', Qt::SkipEmptyParts).contains(QLatin1String(library));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
    }
    void cleanup()
    {
        NarrationService::resetForTesting();
        SoundService::resetForTesting();
        m_store.reset();
    }

    // First, with nothing loaded yet: a call to the backend loads the network library itself when it is there,
    // and otherwise answers with why it failed.
    void backendCallLoadsTheNetworkLibrary()
    {
        const HttpResponse response = QCoro::waitFor(
            BackendHttp::send("GET", QUrl(u"http://127.0.0.1:1/"_s), {}, {}, std::chrono::seconds(5), 1024));
        QCOMPARE(response.status, 0);
        if (beside(DeferredLibrary::kNet))   // nothing listens on that port: the refusal comes from the real transfer
            QVERIFY2(response.error.contains(u"refused"_s, Qt::CaseInsensitive), qPrintable(response.error));
        else
            QCOMPARE(response.error, u"The network library could not be loaded."_s);
    }

    // Each library loads exactly when it is there, whatever the others do, in the background or not.
    void onlyWhatIsBesideLoads()
    {
        DeferredLibrary::preloadAll();
        DeferredLibrary::finishPreloading();
        QCOMPARE(DeferredLibrary::load(DeferredLibrary::kWeb), beside(DeferredLibrary::kWeb));
        QCOMPARE(DeferredLibrary::load(DeferredLibrary::kMedia), beside(DeferredLibrary::kMedia));
        QCOMPARE(DeferredLibrary::load(DeferredLibrary::kNet), beside(DeferredLibrary::kNet));
    }

    // Without it, the offline exam's pages are not made.
    void offlineExamPagesWithoutTheNetworkLibrary()
    {
        if (beside(DeferredLibrary::kNet)) QSKIP("the network library is installed");
        QVERIFY(!std::unique_ptr<QWidget>(LocalExamScreens::newJoinScreen()));
        QVERIFY(!std::unique_ptr<QWidget>(LocalExamScreens::newHostScreen()));
    }

    // An activity's page still opens and closes; its view's one load fails, and nothing waits on it for ever.
    void activityWithoutTheWebEngine()
    {
        if (beside(DeferredLibrary::kWeb)) QSKIP("the web engine's library is installed");
        resetThemePreferencesForTesting();
        toggleThemeMode();   // the dark look lays a cover over the view until its page is ready
        PageHost host(QSize(800, 600));
        Navigator &navigator = *host.navigator();
        runWithoutWaiting(navigator.push(new QWidget));
        auto *screen = new SimulationScreen(u"assets/simulations/packet_journey.html"_s, u"A packet's journey"_s);
        auto *view = screen->findChild<WebView *>();
        QVERIFY(view);
        QSignalSpy stopped(view, &WebView::loadStopped);
        runWithoutWaiting(navigator.push(screen));
        navigator.finishTransitions();

        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first().first().toBool(), false);
        QCOMPARE(view->loadsStopped(), 1);
        QTRY_VERIFY(!screen->findChild<QWidget *>(u"webCover"_s));
        QVERIFY(!QCoro::waitFor(view->runJavaScript(u"1 + 1"_s)).isValid());

        QTest::mouseClick(screen->findChild<QToolButton *>(u"closeActivity"_s), Qt::LeftButton);
        navigator.finishTransitions();
        QTRY_VERIFY(!navigator.isCurrent(screen));
        resetThemePreferencesForTesting();
    }

    // Sound effects fail at once, so nothing is heard and no player is kept waiting for its release.
    void effectsWithoutTheMediaLibrary()
    {
        if (beside(DeferredLibrary::kMedia)) QSKIP("the media library is installed");
        std::unique_ptr<SoundPlayer> player(SoundPlayer::createEffectPlayer());
        QVERIFY(player);
        QSignalSpy settled(player.get(), &SoundPlayer::settled);
        QSignalSpy failed(player.get(), &SoundPlayer::failed);
        player->play(QUrl::fromLocalFile(AssetBundle::localFile(u"assets/sounds/pop.wav"_s)));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(settled.count(), 1);
        QCOMPARE(settled.first().first().toBool(), false);

        QVERIFY(SoundService::enabled());
        auto playing = SoundService::play(AppSound::correct);
        QTRY_VERIFY(playing.isReady());
        QTRY_COMPARE(SoundService::livePlayers(), 0);   // well before the players' time-out
    }

    // The listen button says why nothing is read and is ready again.
    void narrationWithoutTheMediaLibrary()
    {
        if (beside(DeferredLibrary::kMedia)) QSKIP("the media library is installed");
        PageHost host;
        auto *page = new QWidget;
        auto *listen = new InlineListenIcon(u"quiz_Q1"_s, u"What is a CPU?"_s, page);
        runWithoutWaiting(host.navigator()->push(page));
        host.settle();
        QTest::mouseClick(listen, Qt::LeftButton);
        QTRY_COMPARE(host.navigator()->snackBars()->currentText(),
                     u"Could not play audio: No voice is available on this device (No speech engine is installed.)"_s);
        QCOMPARE(listen->toolTip(), u"Listen"_s);
        QVERIFY(!NarrationService::isSpeaking(u"quiz_Q1"_s));
    }

    // Found beside the application library, the media library puts its own players in place of the stand-ins.
    void mediaFromBesideTheApplicationLibrary()
    {
        if (!beside(DeferredLibrary::kMedia)) QSKIP("the media library is missing");
        std::unique_ptr<SoundPlayer> player(SoundPlayer::createEffectPlayer());
        QCOMPARE(player->metaObject()->className(), "EffectSoundPlayer");
        QCOMPARE(SpeechEngine::createDefault()->metaObject()->className(), "QtSpeechEngine");
    }
};

QTEST_MAIN(TestIncompleteInstall)
#include "helper_incomplete_install.moc"
