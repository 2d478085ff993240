/*
 * Exercises the narration service against a fake speech engine that a new fixture supplies for
 * each test function. It covers sentence chunking, engine setup from stored preferences,
 * chunk-by-chunk speaking with progress marks, pause, resume and stop, keeping stale loops out,
 * clock-bounded waits, error reporting, voice choice and stored preferences. Each test starts a
 * speak or resume through `start`, which keeps the end reason in a shared slot that the test then
 * polls. The test drives the fake engine by hand with finishUtterance, restartUtterance,
 * reportWord and reportError. Word progress driven by time is moved with Clock::advanceForTesting,
 * so the QTRY macros and short qWait calls only let queued work run.
 */
#include "helpers/student_identity.h"
#include "services/narration_service.h"
#include "support/narration_fixture.h"
#include "ui/clock.h"

#include <QTest>

#include <memory>
#include <optional>

using Result = std::shared_ptr<std::optional<NarrationEndReason>>;
// Registers these types with the meta-type system so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(NarrationSpeed)
Q_DECLARE_METATYPE(NarratorVoice)
Q_DECLARE_METATYPE(Value)

namespace {
// Starts a speak or resume and keeps its result for checking later.
Result start(QCoro::Task<NarrationEndReason> task)
{
    // Shared between the test and the slot, so the slot stays valid however long the task runs; it
    // stays empty until the task ends, which tests check with has_value.
    auto result = std::make_shared<std::optional<NarrationEndReason>>();
    // qApp is the connection context, so the callback lives as long as the application; the
    // captured shared_ptr keeps the slot alive even after the test drops its Result.
    QCoro::connect(std::move(task), qApp, [result](NarrationEndReason reason) { *result = reason; });
    return result;
}

// Reads the current word highlight from the service's progress notifier; nullopt means nothing is
// highlighted.
std::optional<NarrationProgress> progress()
{
    return NarrationService::progress().value();
}

// Builds the expected highlight as the narration id and a half-open range of offsets into the full
// text; for "Hi there" the first word is 0..2 and the second is 3..8.
NarrationProgress word(const QString &id, int start, int end)
{
    return {id, start, end};
}
} // namespace

class TestNarrationService : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    // Non-owning pointer into m_narration's engine, valid only between init and cleanup.
    FakeSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void init()
    {
        // A new fixture for every test function, so each test sees its own engine and its own
        // recorded calls.
        m_narration = std::make_unique<NarrationFixture>();
        m_engine = m_narration->engine();
    }
    void cleanup()
    {
        // Drops the fixture and the engine m_engine points at; m_engine dangles until the next
        // init reassigns it.
        m_narration.reset();
    }

    void chunks_data()
    {
        // Each row gives the input text, the expected chunk texts, and each chunk's start offset
        // in the input.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("starts");
        // White space after a sentence end stays with that sentence, so the next chunk starts at
        // 13, the length of "Hello world. ".
        QTest::newRow("two sentences") << "Hello world. How are you?" << QStringList{"Hello world. ", "How are you?"} << QList<int>{0, 13};
        // A dot followed directly by a digit does not end a sentence, so the whole text stays one
        // chunk.
        QTest::newRow("decimal point") << "Pi is 3.14 today!" << QStringList{"Pi is 3.14 today!"} << QList<int>{0};
        // A run of punctuation ends a chunk and keeps all the white space after it: "Wait... " is
        // 8 long and "what?!  " is 8 more, which gives starts of 0, 8 and 16.
        QTest::newRow("punctuation runs keep all white space")
            << "Wait... what?!  Yes" << QStringList{"Wait... ", "what?!  ", "Yes"} << QList<int>{0, 8, 16};
        QTest::newRow("no-break space ends a sentence") << u"Hi.\u00A0Go"_qs << QStringList{u"Hi.\u00A0"_qs, "Go"} << QList<int>{0, 4};
        QTest::newRow("no punctuation") << "just words" << QStringList{"just words"} << QList<int>{0};
        // Over-long sentences are cut into pieces the engine can take, each keeping its offset.
        const int max = NarrationService::kMaxChunkLength;
        // The expected pieces are plain left and mid slices at multiples of kMaxChunkLength, so
        // the rows follow the limit if it changes.
        const QString words = QString("word ").repeated(100);
        QTest::newRow("long text without punctuation cuts after words")
            << words << QStringList{words.left(max), words.mid(max, max), words.mid(2 * max)} << QList<int>{0, max, 2 * max};
        // One word longer than the limit has no break point, so it is cut hard at max; the
        // preceding "Go. " is 4 long and shifts both later offsets by 4.
        const QString unbroken(max + 10, 'x');
        QTest::newRow("one endless word cuts at the limit")
            << "Go. " + unbroken << QStringList{"Go. ", unbroken.left(max), unbroken.mid(max)} << QList<int>{0, 4, 4 + max};
        // The emoji is a surrogate pair at offsets max - 1 and max, so a cut at max would split
        // it; the chunk must end at max - 1 and carry the whole pair into the next one.
        const QString shortened = QString(max - 1, 'x') + u"\U0001F600"_qs + "y";
        QTest::newRow("never inside a surrogate pair")
            << shortened << QStringList{shortened.left(max - 1), shortened.mid(max - 1)} << QList<int>{0, max - 1};
        const QString sentence = "A short one. ";
        // "ab " repeated 90 times is 270 code units with no sentence end, so it is cut by the
        // limit counting from its own start, not from 0.
        const QString tail = QString("ab ").repeated(90);
        QTest::newRow("a sentence that fits stays whole")
            << sentence + tail << QStringList{sentence, tail.left(max), tail.mid(max)}
            << QList<int>{0, int(sentence.size()), int(sentence.size()) + max};
    }
    void chunks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, starts);
        QStringList gotTexts;
        QList<int> gotStarts;
        // splitIntoChunks is called directly, without any engine or narration running.
        for (const NarrationChunk &chunk : NarrationService::splitIntoChunks(text)) {
            gotTexts << chunk.text;
            gotStarts << chunk.start;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotStarts, starts);
    }

    void configuresEngineOnceFromPreferences()
    {
        // The stored speed is read before the first speak; after two speaks the engine has been
        // given its rate and pitch once each, so each list holds a single value.
        Store::put(StoreKeys::kNarrationSpeed, "slow");
        // autoFinish lets the fake engine end each utterance without finishUtterance calls.
        m_engine->autoFinish = true;
        auto first = start(NarrationService::speak("a", "One."));
        QTRY_COMPARE(*first, NarrationEndReason::Completed);
        auto second = start(NarrationService::speak("a", "Two."));
        QTRY_COMPARE(*second, NarrationEndReason::Completed);
        QVERIFY(m_engine->awaitCompletion);
        QCOMPARE(m_engine->language, QString("en-US"));
        QCOMPARE(m_engine->rates, QList<double>{0.32});
        // 0.85 is the same pitch that the dovrel profile gives in voiceChoice.
        QCOMPARE(m_engine->pitches, QList<double>{0.85});
        QCOMPARE(m_engine->spoken, (QStringList{"One.", "Two."}));
    }

    void speaksChunksInOrderAndCompletes()
    {
        QList<std::pair<int, int>> chunkStarts;
        // The callback gets each chunk's start and end offsets as that chunk begins: 0..9 for "One
        // two. " and 9..15 for "Three!".
        auto result = start(NarrationService::speak("lesson", "One two. Three!", [&](int s, int e) { chunkStarts.append({s, e}); }));
        // Only the first chunk is sent at first; the next one goes out only after the engine
        // reports the current one finished.
        QCOMPARE(m_engine->spoken, QStringList{"One two. "});
        QVERIFY(NarrationService::isSpeaking("lesson"));
        m_engine->finishUtterance();
        QTRY_COMPARE(m_engine->spoken, (QStringList{"One two. ", "Three!"}));
        // The task is still running between chunks.
        QVERIFY(!result->has_value());
        m_engine->finishUtterance();
        QTRY_COMPARE(*result, NarrationEndReason::Completed);
        QCOMPARE(chunkStarts, (QList<std::pair<int, int>>{{0, 9}, {9, 15}}));
        QVERIFY(!NarrationService::isSpeaking("lesson"));
        // Completing the narration clears the highlight.
        QCOMPARE(progress(), std::nullopt);
    }

    void blankTextLeavesRunningNarrationAlone()
    {
        auto running = start(NarrationService::speak("b", "Still talking."));
        // Text that is only white space, U+00A0 included, already yields Stopped when start
        // returns, and it neither stops nor replaces the running "b".
        auto blank = start(NarrationService::speak("a", u" \n\u00A0\t"_qs));
        QCOMPARE(*blank, NarrationEndReason::Stopped);
        QVERIFY(NarrationService::isSpeaking("b"));
        QCOMPARE(m_engine->stopCount, 1);   // only the one before "b" began
        m_engine->finishUtterance();
        QTRY_COMPARE(*running, NarrationEndReason::Completed);
    }

    void newSpeakReplacesTheRunningOne()
    {
        auto b = start(NarrationService::speak("b", "Bee bee. Second."));
        QVERIFY(progress().has_value());
        QList<std::optional<NarrationProgress>> seen;
        QObject watch;
        // watch is the connection context, so this lambda, which captures locals by reference, is
        // disconnected when watch leaves scope at the end of the test.
        connect(&NarrationService::progress(), &NarrationNotifierBase::changed, &watch, [&] { seen << progress(); });
        auto a = start(NarrationService::speak("a", "Ay one."));
        QTRY_COMPARE(*b, NarrationEndReason::Stopped);
        // The first change that listeners see clears b's highlight, before a's first word 0..2
        // appears.
        QCOMPARE(seen.first(), std::nullopt);
        QCOMPARE(progress(), word("a", 0, 2));
        QCOMPARE(m_engine->spoken, (QStringList{"Bee bee. ", "Ay one."}));
        QVERIFY(NarrationService::isSpeaking("a"));
    }

    void wordClock_data()
    {
        QTest::addColumn<NarrationSpeed>("speed");
        QTest::addColumn<int>("dueMs");
        // Each row is checked one millisecond before the due time and again at it; only the speed
        // differs between rows.
        QTest::newRow("normal") << NarrationSpeed::Normal << 336;   // 62 * 3 + 150
        QTest::newRow("slow") << NarrationSpeed::Slow << 396;
        QTest::newRow("fast") << NarrationSpeed::Fast << 294;
    }
    void wordClock()
    {
        QFETCH(NarrationSpeed, speed);
        QFETCH(int, dueMs);
        NarrationService::setSpeed(speed);
        auto result = start(NarrationService::speak("w", "Hi there"));
        // The first word "Hi" (0..2) is highlighted as soon as the chunk starts, before any clock
        // time passes.
        QCOMPARE(progress(), word("w", 0, 2));
        // One millisecond short of the due time; qWait lets queued timers run, yet the highlight
        // must not move.
        Clock::advanceForTesting(dueMs - 1);
        QTest::qWait(100);
        QCOMPARE(progress(), word("w", 0, 2));
        // The last millisecond moves the highlight to "there" (3..8).
        Clock::advanceForTesting(1);
        QTRY_COMPARE(progress(), word("w", 3, 8));
        QCOMPARE(NarrationService::estimatedMsPerChar(), NarrationService::msPerChar(speed));
    }

    void wordClockCountsFromTheChunkStart()
    {
        // The second chunk "Two three." starts at offset 5; the word clock counts from there, so
        // its words are 5..8 and then 9..15, where the closing dot is part of the word.
        auto result = start(NarrationService::speak("w", "One. Two three."));
        m_engine->finishUtterance();
        QTRY_COMPARE(progress(), word("w", 5, 8));
        Clock::advanceForTesting(62 * 4 + 150);
        QTRY_COMPARE(progress(), word("w", 9, 15));
    }

    // A chunk the engine says again from its start (its sound was cut) has its mark and its word clock
    // start again with it; once the narration has ended, a restart moves nothing.
    void aRestartedChunkRestartsItsMarkAndWordClock()
    {
        QList<std::pair<int, int>> marks;
        auto result = start(NarrationService::speak("r", "One. Two three.", [&marks](int from, int to) { marks.append({from, to}); }));
        m_engine->finishUtterance();
        QTRY_COMPARE(progress(), word("r", 5, 8));
        Clock::advanceForTesting(1000);
        QTRY_COMPARE(progress(), word("r", 9, 15));

        // The engine reports the current chunk starting again: the highlight goes back to the
        // chunk's first word, and the mark callback fires once more with 5..15.
        m_engine->restartUtterance();
        QCOMPARE(progress(), word("r", 5, 8));
        QCOMPARE(marks, (QList<std::pair<int, int>>{{0, 5}, {5, 15}, {5, 15}}));
        // The restart also reset the word clock: the 1000 ms advanced earlier no longer count, and
        // the full due time is needed again.
        Clock::advanceForTesting(62 * 4 + 150 - 1);
        QTest::qWait(100);
        QCOMPARE(progress(), word("r", 5, 8));
        Clock::advanceForTesting(1);
        QTRY_COMPARE(progress(), word("r", 9, 15));

        m_engine->finishUtterance();
        QTRY_COMPARE(*result, NarrationEndReason::Completed);
        // After completion a restart changes nothing: no highlight and no fourth mark.
        m_engine->restartUtterance();
        QCOMPARE(progress(), std::nullopt);
        QCOMPARE(marks.size(), 3);
    }

    void pauseThenResumeReplaysTheChunk()
    {
        auto spoken = start(NarrationService::speak("p", "One. Two three."));
        m_engine->finishUtterance();
        QTRY_COMPARE(m_engine->spoken.size(), 2);
        Clock::advanceForTesting(1000);
        QTRY_COMPARE(progress(), word("p", 9, 15));
        // Pausing ends the speak task with Paused rather than Stopped.
        NarrationService::pause("p");
        QTRY_COMPARE(*spoken, NarrationEndReason::Paused);
        QVERIFY(!NarrationService::isSpeaking("p"));

        // Resuming an id that is not paused ends at once with Stopped and leaves "p" paused.
        auto other = start(NarrationService::resume("q"));
        QCOMPARE(*other, NarrationEndReason::Stopped);
        QVERIFY(!NarrationService::isSpeaking("p"));

        // Resume sends the interrupted chunk again in full rather than from the highlighted word.
        auto resumed = start(NarrationService::resume("p"));
        QCOMPARE(m_engine->spoken, (QStringList{"One. ", "Two three.", "Two three."}));
        QCOMPARE(progress(), word("p", 5, 8));   // from the chunk's first word again
        m_engine->finishUtterance();
        QTRY_COMPARE(*resumed, NarrationEndReason::Completed);
    }

    void stopEndsTheNarration()
    {
        auto result = start(NarrationService::speak("s", "One. Two."));
        // Stop ends the task before the second chunk is sent, and it clears progress.
        NarrationService::stop();
        QTRY_COMPARE(*result, NarrationEndReason::Stopped);
        QCOMPARE(m_engine->spoken, QStringList{"One. "});
        QCOMPARE(progress(), std::nullopt);
    }

    // Restart and paragraph taps reuse one identifier: the old loop must not carry on with the new text.
    void staleLoopWithTheSameIdStaysOut()
    {
        // With lingers set, the fake engine does not go idle on its own, so the old loop could
        // take the new utterance's end for its own.
        m_engine->lingers = true;
        auto old = start(NarrationService::speak("x", "One. Two."));
        auto fresh = start(NarrationService::speak("x", "Alpha. Beta."));
        QCOMPARE(m_engine->spoken, (QStringList{"One. ", "Alpha. "}));
        QTRY_COMPARE(*old, NarrationEndReason::Stopped);   // at once, while "Alpha. " still plays
        // Gives the stale loop time to act; nothing more may be sent before the engine finishes
        // "Alpha. ".
        QTest::qWait(150);
        QCOMPARE(m_engine->spoken, (QStringList{"One. ", "Alpha. "}));
        m_engine->lingers = false;
        // Only the new loop goes on, with "Beta."; the old one never sends "Two.".
        m_engine->finishUtterance();
        QTRY_COMPARE(m_engine->spoken, (QStringList{"One. ", "Alpha. ", "Beta."}));
        m_engine->finishUtterance();
        QTRY_COMPARE(*fresh, NarrationEndReason::Completed);
    }

    void waitsAreBoundedByTheClock()
    {
        // A request that never ends moves on after 3 seconds...
        m_engine->reportsSpeaking = false;
        auto result = start(NarrationService::speak("t", "One. Two."));
        // 2900 ms leaves the wait pending; the extra 100 ms reaches the limit and the second chunk
        // goes out.
        Clock::advanceForTesting(2900);
        QTest::qWait(100);
        QCOMPARE(m_engine->spoken.size(), 1);
        Clock::advanceForTesting(100);
        QTRY_COMPARE(m_engine->spoken.size(), 2);
        // ...and an engine that keeps saying it speaks is given up on after 30 seconds.
        m_engine->reportsSpeaking = true;
        m_engine->lingers = true;
        // A rise in isSpeakingCalls shows the service has started polling the engine for idle, so
        // the clock advances that follow land inside that wait.
        const int asked = m_engine->isSpeakingCalls;
        m_engine->finishUtterance();
        QTRY_VERIFY(m_engine->isSpeakingCalls > asked);   // the idle wait has begun
        // 29000 ms is still under the limit; the final 1000 ms gives up the wait, and the
        // narration ends as Completed, not as an error.
        Clock::advanceForTesting(29000);
        QTest::qWait(300);
        QVERIFY(!result->has_value());
        Clock::advanceForTesting(1000);
        QTRY_COMPARE(*result, NarrationEndReason::Completed);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("speakFailure");
        QTest::addColumn<QString>("engineError");
        QTest::addColumn<QString>("lastError");
        // Columns: the failure text of the speak request, the error the engine reports after
        // accepting it, and the expected lastError; an empty engine error gives a fixed fallback
        // text.
        QTest::newRow("speak request fails") << "device busy" << "" << "Could not play audio (device busy)";
        QTest::newRow("engine reports error") << "" << "synth crashed" << "synth crashed";
        QTest::newRow("engine error without text") << "" << "" << "Unknown text-to-speech error";
    }
    void failures()
    {
        QFETCH(QString, speakFailure);
        QFETCH(QString, engineError);
        QFETCH(QString, lastError);
        m_engine->failSpeak = speakFailure;
        auto result = start(NarrationService::speak("f", "One. Two."));
        // The engine error is reported only when the speak request itself succeeded.
        if (speakFailure.isEmpty()) m_engine->reportError(engineError);
        QTRY_COMPARE(*result, NarrationEndReason::Error);
        QCOMPARE(NarrationService::lastError(), lastError);
        QVERIFY(!NarrationService::isSpeaking("f"));
        // In every row only the first chunk was attempted.
        QCOMPARE(m_engine->spoken.size(), 1);
        QCOMPARE(progress(), std::nullopt);
        // The next speak clears the text.
        m_engine->failSpeak.clear();
        m_engine->autoFinish = true;
        auto next = start(NarrationService::speak("f", "Again."));
        QTRY_COMPARE(*next, NarrationEndReason::Completed);
        // Null, not merely empty, after a successful speak.
        QVERIFY(NarrationService::lastError().isNull());
    }

    void unavailableEngine()
    {
        // A failure to set the language makes the engine unavailable: speak yields Error at once,
        // and lastError includes the engine's reason.
        m_engine->failLanguage = "no synthesiser";
        auto result = start(NarrationService::speak("u", "Hello."));
        QCOMPARE(*result, NarrationEndReason::Error);
        QVERIFY(NarrationService::lastError().startsWith("No voice is available on this device ("));
        QVERIFY(NarrationService::lastError().contains("no synthesiser"));
        // Speed still reaches its notifier and the store while no engine works.
        NarrationService::setSpeed(NarrationSpeed::Fast);
        QCOMPARE(NarrationService::speedNotifier().value(), NarrationSpeed::Fast);
        QCOMPARE(Store::get(StoreKeys::kNarrationSpeed).toText(), QString("fast"));
        // A voice change is not taken: no profile is stored, and voice() stays Dovrel.
        NarrationService::setVoice(NarratorVoice::Mireb);
        QVERIFY(!Store::contains(StoreKeys::kNarratorVoiceProfile));
        QCOMPARE(NarrationService::voice(), NarratorVoice::Dovrel);
        NarrationService::stop();
        // Stop sends nothing to an engine that never spoke.
        QCOMPARE(m_engine->stopCount, 0);
        QVERIFY(m_engine->spoken.isEmpty());
    }

    void engineWordEventsTakeOver()
    {
        auto result = start(NarrationService::speak("e", "One. Two three."));
        // Word events from the engine replace the word clock for good: even 5000 ms of clock time
        // will not move the highlight afterwards.
        m_engine->reportWord(0, 3);
        QCOMPARE(progress(), word("e", 0, 3));
        m_engine->finishUtterance();
        QTRY_COMPARE(m_engine->spoken.size(), 2);
        Clock::advanceForTesting(5000);
        QTest::qWait(100);
        QCOMPARE(progress(), word("e", 0, 3));   // no word clock any more
        // Reported offsets are relative to the chunk: 4..9 in "Two three.", which starts at 5, is
        // shown as 9..14.
        m_engine->reportWord(4, 9);
        QCOMPARE(progress(), word("e", 9, 14));
        m_engine->finishUtterance();
        QTRY_COMPARE(*result, NarrationEndReason::Completed);
        // Engine word mode carries over to the next narration: with no word reported yet, no
        // highlight appears.
        auto later = start(NarrationService::speak("e", "Next one."));
        QTest::qWait(60);
        QCOMPARE(progress(), std::nullopt);
    }

    void voiceChoice_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("pitch");
        // "male" is a whole word: "english female" is no male voice.
        QTest::newRow("male skips female") << "dovrel" << "english male" << "en-US" << 0.85;
        QTest::newRow("female") << "mireb" << "English Female" << "en-GB" << 1.25;
    }
    void voiceChoice()
    {
        QFETCH(QString, profile);
        QFETCH(QString, name);
        QFETCH(QString, locale);
        QFETCH(double, pitch);
        // "english male" has no locale in the list, yet the male row expects en-US, so the
        // selected voice gets en-US filled in; "English Female" keeps its own en-GB.
        m_engine->voiceList = {{"plain", "en-US"}, {"English Female", "en-GB"}, {"english male", ""}};
        Store::put(StoreKeys::kNarratorVoiceProfile, profile);
        m_engine->autoFinish = true;
        auto result = start(NarrationService::speak("v", "Hi."));
        QTRY_COMPARE(*result, NarrationEndReason::Completed);
        QCOMPARE(m_engine->selected, (SpeechVoice{name, locale}));
        // The pitch follows the stored profile, not the chosen voice.
        QCOMPARE(m_engine->pitches.last(), pitch);
    }

    void noMatchingVoiceKeepsTheEngineVoice()
    {
        m_engine->voiceList = {{"robot", "en-US"}};
        // With no matching voice nothing is selected, yet the pitch is still applied and the
        // profile stored; the pitches list holds the setup pitch, then Mireb's.
        NarrationService::setVoice(NarratorVoice::Mireb);
        QCOMPARE(m_engine->selected, std::nullopt);
        QCOMPARE(m_engine->pitches, (QList<double>{0.85, 1.25}));
        QCOMPARE(Store::get(StoreKeys::kNarratorVoiceProfile).toText(), QString("mireb"));
    }

    void settingFailuresAreReported()
    {
        // Setting a speed first makes the engine configured, so the later refusals come from real
        // engine calls.
        NarrationService::setSpeed(NarrationSpeed::Normal);   // configures
        m_engine->failRate = "rate refused";
        NarrationService::setSpeed(NarrationSpeed::Slow);
        QCOMPARE(NarrationService::lastError(), QString("Could not change narration speed (rate refused)"));
        // The store takes the new choice even though the engine refused it.
        QCOMPARE(Store::get(StoreKeys::kNarrationSpeed).toText(), QString("slow"));
        m_engine->failPitch = "pitch refused";
        NarrationService::setVoice(NarratorVoice::Mireb);
        QCOMPARE(NarrationService::lastError(), QString("Could not switch voice (pitch refused)"));
        QCOMPARE(Store::get(StoreKeys::kNarratorVoiceProfile).toText(), QString("mireb"));
    }

    void preferences_data()
    {
        QTest::addColumn<Value>("voice");
        QTest::addColumn<Value>("speed");
        QTest::addColumn<Value>("offscreen");
        QTest::addColumn<NarratorVoice>("wantVoice");
        QTest::addColumn<NarrationSpeed>("wantSpeed");
        QTest::addColumn<bool>("wantOffscreen");
        // A null Value leaves its key unset; a text that is not known, or a non-bool for
        // offscreen, falls back to Dovrel, Normal and false.
        QTest::newRow("unknown values") << Value("") << Value("turbo") << Value("yes") << NarratorVoice::Dovrel << NarrationSpeed::Normal << false;
        QTest::newRow("stored choices") << Value("mireb") << Value("slow") << Value(true) << NarratorVoice::Mireb << NarrationSpeed::Slow << true;
        QTest::newRow("missing") << Value() << Value() << Value() << NarratorVoice::Dovrel << NarrationSpeed::Normal << false;
        QTest::newRow("wrong kinds") << Value(1) << Value(2) << Value(1) << NarratorVoice::Dovrel << NarrationSpeed::Normal << false;
    }
    void preferences()
    {
        QFETCH(Value, voice);
        QFETCH(Value, speed);
        QFETCH(Value, offscreen);
        QFETCH(NarratorVoice, wantVoice);
        QFETCH(NarrationSpeed, wantSpeed);
        QFETCH(bool, wantOffscreen);
        // The notifiers are first set away from the expected values, so the comparisons prove that
        // loadPreferences wrote them.
        NarrationService::speedNotifier().setValue(NarrationSpeed::Fast);
        NarrationService::continueOffscreenNotifier().setValue(!wantOffscreen);
        for (const auto &[key, value] : {std::pair{StoreKeys::kNarratorVoiceProfile, voice}, {StoreKeys::kNarrationSpeed, speed},
                                         {StoreKeys::kNarrationContinueOffscreen, offscreen}})
            if (!value.isNull()) Store::put(key, value);
        NarrationService::loadPreferences();
        QCOMPARE(NarrationService::voice(), wantVoice);
        QCOMPARE(NarrationService::speedNotifier().value(), wantSpeed);
        QCOMPARE(NarrationService::continueOffscreen(), wantOffscreen);
    }

    void settersStoreTheirKeys()
    {
        // Each setter stores its key at once; after the store is reopened and the service reset,
        // loadPreferences brings back all three.
        NarrationService::setContinueOffscreen(true);
        QCOMPARE(Store::get(StoreKeys::kNarrationContinueOffscreen), Value(true));
        QVERIFY(NarrationService::continueOffscreen());
        NarrationService::setSpeed(NarrationSpeed::Fast);
        NarrationService::setVoice(NarratorVoice::Mireb);
        m_narration->store().reopen();
        NarrationService::resetForTesting();
        NarrationService::loadPreferences();
        QCOMPARE(NarrationService::speedNotifier().value(), NarrationSpeed::Fast);
        QCOMPARE(NarrationService::voice(), NarratorVoice::Mireb);
        QVERIFY(NarrationService::continueOffscreen());
    }
};


QTEST_MAIN(TestNarrationService)
#include "tst_narration_service.moc"
