#include "platform/backend_http.h"
#include "platform/deferred_library.h"
#include "platform/sound_player.h"
#include "platform/speech_engine.h"
#include "platform/web_view.h"
#include "screens/local_exam_screens.h"
#include "support/temp_store.h"
#include "support/web_fixture.h"

#include <QCoroTask>
#include <QLibrary>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

// The libraries loaded after the first frame are not linked here: the application library must find them
// beside itself, and what they provide must replace the stand-ins that only an incomplete installation sees.
class TestDeferredLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backgroundLoadIsWaitedFor()
    {
        DeferredLibrary::preloadAll();
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kWeb));
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kMedia));
        QVERIFY(DeferredLibrary::load(DeferredLibrary::kNet));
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

    void webEngineLoadsFromBesideTheApplicationLibrary()
    {
        std::unique_ptr<WebView> view(WebView::create(QStringLiteral("assets/simulations/packet_journey.html"), {}));
        QCOMPARE(view->metaObject()->className(), "EngineWebView");
        QSignalSpy stopped(view.get(), &WebView::loadStopped);
        QVERIFY(waitForLoads(view.get(), 1));
        QCOMPARE(stopped.first().first().toBool(), true);
    }

    // The network library's transfer and the offline exam's pages replace the stand-ins. (That a first call
    // loads the library itself is helper_incomplete_install's to show, in a process where nothing loaded it.)
    void networkFromBesideTheApplicationLibrary()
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

    // A library whose own start-up loads another: the loader's lock is not held while a library loads, or
    // this waits for ever. Run on a thread of its own so that a hang fails the test instead of ending it.
    void aLibraryMayLoadAnotherAsItLoads()
    {
        auto loaded = std::make_shared<std::promise<bool>>();
        std::future<bool> done = loaded->get_future();
        std::thread([loaded] { loaded->set_value(DeferredLibrary::load("app_test_loads_on_start")); }).detach();
        QVERIFY2(done.wait_for(std::chrono::seconds(20)) == std::future_status::ready, "the load never ended");
        QVERIFY(done.get());
        QLibrary library(qEnvironmentVariable("KORVANI_BUILD_DIR") + QStringLiteral("/app_test_loads_on_start"));
        const auto ran = reinterpret_cast<bool (*)()>(library.resolve("korvaniLoadsOnStartRan"));
        QVERIFY(ran);
        QVERIFY(ran());
    }

    // The checks themselves are helper_incomplete_install's, run in a process of its own: a library once
    // loaded stays for the life of the process.
    void incompleteInstallation_data()
    {
        QTest::addColumn<QStringList>("beside");
        QTest::newRow("none of them") << QStringList{};
        QTest::newRow("the media library alone") << QStringList{QLatin1String(DeferredLibrary::kMedia)};
        QTest::newRow("the network library alone") << QStringList{QLatin1String(DeferredLibrary::kNet)};
    }
    void incompleteInstallation()
    {
        QFETCH(QStringList, beside);
        const QString build = qEnvironmentVariable("KORVANI_BUILD_DIR");
        QTemporaryDir folder;
        auto link = [&](const QString &library) {
            const QString file = QStringLiteral("lib%1.so").arg(library);
            return QFile::link(build + u'/' + file, folder.filePath(file));
        };
        QVERIFY(link(QStringLiteral("app")));
        for (const QString &library : beside) QVERIFY(link(library));

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Found ahead of the helper's own search path, so the application library looks beside the link.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
        environment.insert(QStringLiteral("KORVANI_BESIDE"), beside.join(u' '));
        helper.setProcessEnvironment(environment);
        helper.start(build + QStringLiteral("/tests/helper_incomplete_install"));
        QVERIFY2(helper.waitForFinished(120000), "the helper did not end");
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
    }
};

QTEST_MAIN(TestDeferredLibrary)
#include "tst_deferred_library.moc"
