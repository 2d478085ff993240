/*
 * Checks the service that plays the app's short sounds: whether the stored setting lets a player
 * be made, which bundle file each sound uses, when a play call completes and when its player is
 * released. Before each test, init installs a factory of fake players that records every player it
 * makes, so a test can drive start, finish or fail by hand. After each test, cleanup resets the
 * service and the bundle, deletes any fakes still alive and waits for the live count to reach
 * zero. The real player is checked on tones written here, and a helper program checks an exit
 * while sounds still play.
 */
#include "helpers/student_identity.h"
#include "helpers/asset_bundle.h"
#include "services/sound_service.h"
#include "support/fake_sound_player.h"
#include "support/temp_store.h"

#include <QProcess>
#include <QTest>
#include <cmath>

// Registering AppSound lets it be a data column type.
Q_DECLARE_METATYPE(AppSound)

namespace {
const QString kSetting = QString::fromLatin1(StoreKeys::kSoundEffectsEnabled);

// A short mono 16-bit tone, written by us for the real player.
void writeTone(const QString &path)
{
    // At 22050 Hz, 22050 / 20 gives 1102 samples, about 50 ms of sound.
    const int rate = 22050, samples = rate / 20;
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        // A 660 Hz sine with peak 8000, well inside the 16-bit range of 32767.
        const qint16 s = qint16(8000 * std::sin(2 * M_PI * 660 * i / rate));
        // Each sample goes in low byte first, as WAV data is little-endian.
        pcm.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
    }
    // Copies: a view of the parameter would outlive it.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, so 36
    // + 2204 = 2240 here. The format chunk gives PCM (1), one channel, a byte rate of rate * 2 and
    // 2-byte frames of 16 bits.
    QByteArray wav = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                     le32(rate * 2) + le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wav);
}
} // namespace

class TestSoundService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The sample pack's own sounds.
        AssetBundle::resetForTesting();
        // The record is cleared so each test counts only its own players.
        FakeSoundPlayer::made().clear();
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
    }
    void cleanup()
    {
        SoundService::resetForTesting();
        AssetBundle::resetForTesting();
        // Entries for players already released are null, and deleting null does nothing; only
        // fakes still alive are freed.
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        // The count is polled, which gives releases queued on the event loop time to run.
        QTRY_COMPARE(SoundService::livePlayers(), 0);
    }

    void theSettingDecidesWhetherAPlayerIsMade_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<bool>("plays");
        QTest::newRow("absent on a fresh store") << Value() << true;
        QTest::newRow("true") << Value(true) << true;
        QTest::newRow("false") << Value(false) << false;
        // A text value is not a boolean, so the default of on still holds.
        QTest::newRow("not a boolean") << Value("false") << true;
    }
    void theSettingDecidesWhetherAPlayerIsMade()
    {
        QFETCH(Value, stored);
        QFETCH(bool, plays);
        TempStore store;
        // A null value means the key is never written.
        if (!stored.isNull()) Store::put(kSetting, stored);
        QCOMPARE(SoundService::enabled(), plays);
        auto playing = SoundService::play(AppSound::pop);
        QCOMPARE(FakeSoundPlayer::made().size(), plays ? 1 : 0);
        // Starting the player lets the play call complete; with no player made, the call is
        // already done.
        if (plays) FakeSoundPlayer::made().first()->start();
        QCoro::waitFor(playing);
    }

    void setEnabledStoresABoolean()
    {
        TempStore store;
        QVERIFY(SoundService::setEnabled(false).ok);
        // The setting is kept as a boolean value, not as text.
        QCOMPARE(Store::get(kSetting), Value(false));
        QVERIFY(!SoundService::enabled());
        QVERIFY(SoundService::setEnabled(true).ok);
        QVERIFY(SoundService::enabled());
    }

    void eachSoundHasItsFile_data()
    {
        QTest::addColumn<AppSound>("sound");
        QTest::addColumn<QString>("path");
        QTest::newRow("correct") << AppSound::correct << "sounds/correct.wav";
        QTest::newRow("wrong") << AppSound::wrong << "sounds/wrong.wav";
        QTest::newRow("reward") << AppSound::reward << "sounds/reward.wav";
        // levelUp's file name is all lower case.
        QTest::newRow("levelUp, all lower case") << AppSound::levelUp << "sounds/levelup.wav";
        QTest::newRow("gift") << AppSound::gift << "sounds/gift.wav";
        QTest::newRow("pop") << AppSound::pop << "sounds/pop.wav";
    }
    void eachSoundHasItsFile()
    {
        QFETCH(AppSound, sound);
        QFETCH(QString, path);
        TempStore store;
        QTemporaryDir bundle;
        // The bundle holds only the one file this sound needs.
        QDir().mkpath(bundle.filePath(QStringLiteral("sounds")));
        writeTone(bundle.filePath(path));
        AssetBundle::setDirectoryForTesting(bundle.path());
        auto playing = SoundService::play(sound);
        QCOMPARE(FakeSoundPlayer::made().size(), 1);
        QCOMPARE(FakeSoundPlayer::made().last()->file(), QUrl::fromLocalFile(bundle.filePath(path)));
        // A failure ends the call as a start would, so the wait returns.
        FakeSoundPlayer::made().last()->fail();
        QCoro::waitFor(playing);
    }

    void playCompletesOnceStartedAndSoundsOverlap()
    {
        TempStore store;
        auto first = SoundService::play(AppSound::correct);
        auto second = SoundService::play(AppSound::reward);
        QCOMPARE(FakeSoundPlayer::made().size(), 2);
        // The call stays pending until its own player starts.
        QVERIFY(!first.isReady());
        FakeSoundPlayer::made().at(0)->start();
        QCoro::waitFor(first);
        QVERIFY(!second.isReady());   // each call has its own player
        FakeSoundPlayer::made().at(1)->start();
        QCoro::waitFor(second);
        // Both players outlive their calls while the sound goes on.
        QCOMPARE(SoundService::livePlayers(), 2);   // still sounding
    }

    void playersAreReleased_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("when the sound ends") << "finish";
        QTest::newRow("when it fails") << "fail";
        QTest::newRow("when it never reports an end") << "none";
    }
    void playersAreReleased()
    {
        QFETCH(QString, end);
        TempStore store;
        // Only the "none" case uses a 50 ms release; the others use 60 s, so their player can only
        // go through finish or fail.
        SoundService::setReleaseAfterMsForTesting(end == "none" ? 50 : 60000);
        auto playing = SoundService::play(AppSound::gift);
        QPointer<FakeSoundPlayer> player = FakeSoundPlayer::made().first();
        player->start();
        QCoro::waitFor(playing);
        if (end == "finish") player->finish();
        if (end == "fail") player->fail();
        // The guarded pointer turns null once the player is deleted.
        QTRY_VERIFY(player.isNull());
        QCOMPARE(SoundService::livePlayers(), 0);
    }

    void aPlayerReleasedBeforeStartingDoesNotLeaveTheCallWaiting()
    {
        TempStore store;
        // The player is never started; after 30 ms the release deletes it and the call must still
        // complete.
        SoundService::setReleaseAfterMsForTesting(30);
        auto playing = SoundService::play(AppSound::wrong);
        QCoro::waitFor(playing);
        QVERIFY(FakeSoundPlayer::made().first().isNull());
    }

    void aSoundMissingFromTheBundleMakesNoPlayer()
    {
        TempStore store;
        QTemporaryDir bundle;
        AssetBundle::setDirectoryForTesting(bundle.path());
        QCoro::waitFor(SoundService::play(AppSound::pop));
        // The bundle directory is empty, so there is no file to play.
        QVERIFY(FakeSoundPlayer::made().isEmpty());
    }

    // The real player, on a tone of our own and on a file that is not a sound.
    void theRealPlayerIsAlwaysReleased_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a short tone") << QStringLiteral("tone");
        QTest::newRow("not a sound") << QStringLiteral("junk");
        // Its header promises more samples than follow: the file never finishes loading.
        QTest::newRow("a tone cut short") << QStringLiteral("cut");
    }
    void theRealPlayerIsAlwaysReleased()
    {
        QFETCH(QString, kind);
        TempStore store;
        QTemporaryDir bundle;
        QDir().mkpath(bundle.filePath(QStringLiteral("sounds")));
        const QString file = bundle.filePath(QStringLiteral("sounds/pop.wav"));
        if (kind == u"junk") {
            QFile junk(file);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a sound at all");
        } else {
            writeTone(file);
        }
        if (kind == u"cut") {
            QFile tone(file);
            QVERIFY(tone.open(QIODevice::ReadWrite));
            // Halving the 2248-byte tone leaves 1124 bytes, while the header still promises 2204
            // data bytes.
            QVERIFY(tone.resize(tone.size() / 2));
        }
        AssetBundle::setDirectoryForTesting(bundle.path());
        // A null factory puts the real player back.
        SoundService::setPlayerFactoryForTesting(nullptr);
        // Without an audio device a sound can stay "playing" for ever; the time-out ends it.
        SoundService::setReleaseAfterMsForTesting(1500);
        auto playing = SoundService::play(AppSound::pop);
        QCoro::waitFor(playing);
        // Five seconds leaves room for the 1500 ms release.
        QTRY_COMPARE_WITH_TIMEOUT(SoundService::livePlayers(), 0, 5000);
    }

    // A program that ends while sounds still play must end cleanly: the audio connection's own clean-up
    // aborted when a player outlived the application object.
    void soundsStillPlayingAtExitGoWithTheApplication()
    {
        const QString helper = qEnvironmentVariable("KORVANI_BUILD_DIR") + QStringLiteral("/tests/helper_sounds_at_exit");
        for (int run = 0; run < 3; ++run) {
            QProcess program;
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(helper);
            // On a time-out, the failure message names the helper's path.
            QVERIFY2(program.waitForFinished(60000), qPrintable(helper));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        }
    }
};

QTEST_MAIN(TestSoundService)
#include "tst_sound_service.moc"
