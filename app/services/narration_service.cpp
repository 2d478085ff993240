/*
 * Reads text aloud through one shared speech engine, chunk by chunk, and publishes which word is
 * being said. One static State holds the engine, the current narration id, its chunks, the pause
 * flag, the preferences and a generation counter. speak and resume bump the generation and start a
 * playFrom loop that drives the engine; a loop whose generation or id no longer matches stops at
 * its next check. The engine is made and configured on first use, and its signals feed end reasons
 * and word positions into State. When the engine sends no word events, a timer-driven estimate of
 * the speaking pace moves the highlight instead.
 */
#include "services/narration_service.h"

#include "helpers/student_identity.h"
#include "platform/speech_engine.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kWordTickMs = 40;
constexpr int kIdlePollMs = 120;
constexpr int kRequestPollMs = 10;
// A speak request gets 3 s to report back, and after it the engine gets up to 30 s to go idle.
constexpr qint64 kSpeakWaitMs = 3000;
constexpr qint64 kIdleWaitMs = 30000;
// The estimated highlight trails the clock: a word lights only 150 ms after its estimated start.
constexpr qint64 kWordLagMs = 150;

// Lowercase name fragments matched against lowercased voice names; the first list serves Dovrel,
// the second the other voice.
const QStringList kMaleHints{"david", "mark", "daniel", "male", "fred", "alex", "tom", "james", "guy"};
const QStringList kFemaleHints{"zira", "samantha", "susan", "anna", "female", "victoria", "karen", "moira", "fiona"};

// The result of a speak request, once it has one.
using SpeakResult = std::shared_ptr<std::optional<SpeechStatus>>;

// words holds [start, end) offsets within the chunk, and due holds each word's estimated start in
// ms after startedAt. generation and id tie this clock to the narration that started it.
struct WordPacing {
    quint64 generation = 0;
    QString id;
    int chunkStart = 0;
    QList<std::pair<int, int>> words;
    QList<qint64> due;
    int lastShown = -1;
    QDateTime startedAt;
};

struct State {
    bool configured = false;
    bool unavailable = false;
    // Set by the first word event and never cleared by resetState, so from then on pacing
    // estimates are skipped for every later chunk.
    bool engineReportsProgress = false;
    std::optional<QString> speakingId;
    QList<NarrationChunk> chunks;
    int chunkIndex = 0;
    // The current chunk's start in the whole text; engine word offsets are relative to the chunk
    // and get this added.
    int chunkOffset = 0;
    bool paused = false;
    NarrationService::ChunkStart onChunkStart;
    std::optional<NarrationEndReason> lastEndReason;
    QString lastError;
    // Every speak and resume gets its own generation: callers reuse identifiers, so the identifier
    // alone cannot tell a stale playback loop from the current one.
    quint64 generation = 0;
    NarratorVoice voice = NarratorVoice::Dovrel;
    NarrationSpeed speed = NarrationSpeed::Normal;
    // Children of the application object, so they go before the plugins are unloaded.
    QPointer<SpeechEngine> engine;
    QPointer<QTimer> pacingTimer;
    WordPacing pacing;
    NarrationService::EngineFactory factory;
};

State &st()
{
    static State state;
    return state;
}

bool engineAvailable()
{
    // engine is a QPointer, so it reads null once the engine object is deleted.
    return st().configured && !st().unavailable && st().engine;
}

QString speedName(NarrationSpeed speed)
{
    switch (speed) {
    case NarrationSpeed::Slow: return QStringLiteral("slow");
    case NarrationSpeed::Fast: return QStringLiteral("fast");
    case NarrationSpeed::Normal: break;
    }
    return QStringLiteral("normal");
}

void cancelPacing()
{
    if (st().pacingTimer) st().pacingTimer->stop();
}

void resetState()
{
    State &s = st();
    // The generation is left alone; a running playFrom loop notices the reset because speakingId
    // no longer matches its id.
    cancelPacing();
    s.speakingId.reset();
    s.paused = false;
    s.chunks.clear();
    s.chunkIndex = 0;
    s.chunkOffset = 0;
    s.onChunkStart = {};
    NarrationService::progress().setValue(std::nullopt);
}

// "male" is also inside "female": it counts only as a word of its own.
bool nameHasHint(const QString &name, const QString &hint)
{
    if (hint != QLatin1String("male")) return name.contains(hint);
    // For "male" each occurrence is checked for letters on either side. In "female" it sits after
    // the letter 'e' and is skipped, while "male voice" matches.
    for (qsizetype at = name.indexOf(hint); at >= 0; at = name.indexOf(hint, at + 1)) {
        const bool letterBefore = at > 0 && name.at(at - 1).isLetter();
        const qsizetype after = at + hint.size();
        const bool letterAfter = after < name.size() && name.at(after).isLetter();
        if (!letterBefore && !letterAfter) return true;
    }
    return false;
}

SpeechStatus applyVoice()
{
    State &s = st();
    // A failed pitch change fails the whole voice choice. A voice that matches no hint only skips
    // selection, and the first matching voice in the engine's list wins.
    const SpeechStatus pitch = s.engine->setPitch(s.voice == NarratorVoice::Dovrel ? 0.85 : 1.25);
    if (!pitch.ok) return pitch;
    const QStringList &hints = s.voice == NarratorVoice::Dovrel ? kMaleHints : kFemaleHints;
    for (const SpeechVoice &voice : s.engine->voices()) {
        const QString name = voice.name.toLower();
        const bool matches = std::any_of(hints.begin(), hints.end(), [&](const QString &h) { return nameHasHint(name, h); });
        if (!matches) continue;
        // A voice that cannot be selected leaves the engine's own voice: only the pitch differs then.
        s.engine->selectVoice({voice.name, voice.locale.isEmpty() ? QStringLiteral("en-US") : voice.locale});
        break;
    }
    return {};
}

void onEngineCompleted()
{
    // Recorded for any request; playFrom treats Completed like no reason and goes on to the next
    // chunk.
    st().lastEndReason = NarrationEndReason::Completed;
}

void onEngineCancelled()
{
    State &s = st();
    // While a narration speaks, a cancel belongs to an earlier request.
    if (!s.speakingId || s.paused) s.lastEndReason = s.paused ? NarrationEndReason::Paused : NarrationEndReason::Stopped;
}

void onEngineError(const QString &message)
{
    State &s = st();
    s.lastError = message.isEmpty() ? QStringLiteral("Unknown text-to-speech error") : message;
    s.lastEndReason = NarrationEndReason::Error;
    // Clearing speakingId ends the narration; playFrom, after its waits, finds Error in
    // lastEndReason and returns it.
    resetState();
}

void onEngineWord(int start, int end)
{
    State &s = st();
    s.engineReportsProgress = true;
    cancelPacing();
    // For a chunk starting at 40 and a reported word 3–8, the published range is 43–48.
    if (s.speakingId) NarrationService::progress().setValue(NarrationProgress{*s.speakingId, s.chunkOffset + start, s.chunkOffset + end});
}

void onEngineRestarted();   // with the word clock, below

void ensureConfigured()
{
    State &s = st();
    // A failed setup is never retried in this run.
    if (s.configured || s.unavailable) return;
    NarrationService::loadPreferences();
    if (!s.engine) {
        std::unique_ptr<SpeechEngine> made = s.factory ? s.factory() : SpeechEngine::createDefault();
        // Parented to the application object so it is destroyed with it if nothing deletes it
        // first.
        if (made) made->setParent(QCoreApplication::instance());
        s.engine = made.release();
    }
    // Each step runs only if the one before succeeded; the first failure's error goes into
    // lastError.
    SpeechStatus status = s.engine ? SpeechStatus{} : SpeechStatus::failure(QStringLiteral("no speech engine"));
    if (status.ok) status = s.engine->setAwaitCompletion(true);
    if (status.ok) status = s.engine->setLanguage(QStringLiteral("en-US"));
    if (status.ok) status = s.engine->setRate(NarrationService::platformSpeechRate(s.speed));
    if (status.ok) status = applyVoice();
    if (!status.ok) {
        s.unavailable = true;
        s.lastError = QStringLiteral("No voice is available on this device (%1)").arg(status.error);
        return;
    }
    // The engine is the context object, so these connections go away with the engine.
    QObject::connect(s.engine, &SpeechEngine::completed, s.engine, &onEngineCompleted);
    QObject::connect(s.engine, &SpeechEngine::cancelled, s.engine, &onEngineCancelled);
    QObject::connect(s.engine, &SpeechEngine::errorOccurred, s.engine, &onEngineError);
    QObject::connect(s.engine, &SpeechEngine::wordReached, s.engine, &onEngineWord);
    QObject::connect(s.engine, &SpeechEngine::restarted, s.engine, &onEngineRestarted);
    // The engine goes before the application object: it silences its plugin as it goes.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, s.engine, [] {
        resetState();
        // After this delete the QPointer reads null, so engineAvailable turns false.
        delete st().engine.data();
    });
    s.configured = true;
}

QList<std::pair<int, int>> wordsOf(const QString &text)
{
    QList<std::pair<int, int>> words;
    int i = 0;
    // Splits into [start, end) runs of non-space characters: "Hi  there" gives (0,2) and (4,9).
    while (i < text.size()) {
        while (i < text.size() && ecma::isSpace(text.at(i))) ++i;
        const int start = i;
        while (i < text.size() && !ecma::isSpace(text.at(i))) ++i;
        if (i > start) words.append({start, i});
    }
    return words;
}

void paceTick()
{
    State &s = st();
    WordPacing &p = s.pacing;
    // The clock stops for a newer narration, another id, or a pause.
    if (s.generation != p.generation || s.speakingId != p.id || s.paused) {
        cancelPacing();
        return;
    }
    const qint64 elapsed = p.startedAt.msecsTo(Clock::now());
    int current = 0;
    for (int k = 0; k < p.due.size(); ++k)
        if (p.due.at(k) <= elapsed - kWordLagMs) current = k;
    // No new value while the same word is still current, so listeners are not woken each tick.
    if (current == p.lastShown) return;
    p.lastShown = current;
    const auto [start, end] = p.words.at(current);
    NarrationService::progress().setValue(NarrationProgress{p.id, p.chunkStart + start, p.chunkStart + end});
    // After the last word is shown the timer stops; the highlight stays there.
    if (current == p.words.size() - 1) cancelPacing();
}

// Without word events from the engine, the highlight follows an estimate of the speaking pace.
void paceWords(quint64 generation, const QString &id, const NarrationChunk &chunk)
{
    State &s = st();
    cancelPacing();
    if (s.engineReportsProgress) return;
    const auto words = wordsOf(chunk.text);
    if (words.isEmpty()) return;
    const int perChar = NarrationService::msPerChar(s.speed);
    QList<qint64> due;
    qint64 at = 0;
    for (const auto &[start, end] : words) {
        due.append(at);
        // Each word is given perChar × (length + 1), the extra character standing for the gap
        // after it. At Normal speed (62) "Hi there" gives due times 0 and 186.
        at += qint64(perChar) * (end - start + 1);
    }
    s.pacing = WordPacing{generation, id, chunk.start, words, due, -1, Clock::now()};
    if (!s.pacingTimer) {
        s.pacingTimer = new QTimer(QCoreApplication::instance());
        s.pacingTimer->setInterval(kWordTickMs);
        QObject::connect(s.pacingTimer, &QTimer::timeout, s.pacingTimer, &paceTick);
    }
    s.pacingTimer->start();
    // The first tick runs at once, so the highlight does not wait for the timer's first 40 ms
    // interval.
    paceTick();
}

// What follows a chunk as it is said: the caller's mark and the word clock, from the chunk's first word.
void followChunk(quint64 generation, const QString &id, const NarrationChunk &chunk)
{
    State &s = st();
    // The callback gets the chunk's [start, end) range in the whole text.
    if (s.onChunkStart) s.onChunkStart(chunk.start, chunk.start + int(chunk.text.size()));
    paceWords(generation, id, chunk);
}

// The engine says the current chunk again from its start: the mark and the word clock start again with it.
void onEngineRestarted()
{
    State &s = st();
    if (!s.speakingId || s.paused || s.chunkIndex >= s.chunks.size()) return;
    followChunk(s.generation, *s.speakingId, s.chunks.at(s.chunkIndex));
}

QCoro::Task<> runSpeak(QPointer<SpeechEngine> engine, QString text, SpeakResult result)
{
    if (!engine) co_return;
    *result = co_await engine->speak(text);
}

bool superseded(quint64 generation)
{
    return st().generation != generation;
}

// The speak request, waited for until the deadline on the Clock; nullopt when it did not end in time.
// A loop that a newer narration replaced stops waiting at once.
QCoro::Task<std::optional<SpeechStatus>> speakWithin(quint64 generation, QPointer<SpeechEngine> engine, QString text, qint64 ms)
{
    auto result = std::make_shared<std::optional<SpeechStatus>>();
    const QDateTime deadline = Clock::now().addMSecs(ms);
    // Not awaited: runSpeak writes into the shared result, which outlives this wait if the wait
    // gives up first.
    runSpeak(engine, text, result);   // runs on by itself when the wait gives up
    // Ends when a result has come, the engine is gone, a newer narration took over or the deadline
    // passed; in the last three cases the result may still be empty.
    while (!*result && engine && !superseded(generation) && Clock::now() < deadline)
        co_await QCoro::sleepFor(std::chrono::milliseconds(kRequestPollMs));
    co_return *result;
}

QCoro::Task<> waitUntilIdle(quint64 generation, QPointer<SpeechEngine> engine)
{
    const QDateTime deadline = Clock::now().addMSecs(kIdleWaitMs);
    // The deadline is checked only after a sleep, so a speaking engine is always polled at least
    // once.
    while (engine && !superseded(generation) && engine->isSpeaking()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kIdlePollMs));
        if (Clock::now() >= deadline) break;
    }
}

bool isCurrent(quint64 generation, const QString &id)
{
    return st().generation == generation && st().speakingId == id;
}

QCoro::Task<NarrationEndReason> playFrom(quint64 generation, QString id, int first)
{
    State &s = st();
    for (int i = first;; ++i) {
        // Either stop or an error cleared speakingId, or a newer speak or resume bumped the
        // generation.
        if (!isCurrent(generation, id)) co_return NarrationEndReason::Stopped;
        if (i >= s.chunks.size()) break;
        const NarrationChunk chunk = s.chunks.at(i);
        s.chunkIndex = i;
        s.chunkOffset = chunk.start;
        // Cleared before each chunk so that an end reason seen after it was set during this
        // chunk's request.
        s.lastEndReason.reset();
        followChunk(generation, id, chunk);

        const std::optional<SpeechStatus> request = co_await speakWithin(generation, s.engine, chunk.text, kSpeakWaitMs);
        co_await waitUntilIdle(generation, s.engine);

        // A newer speak or resume owns the engine now: this loop must neither drive it nor end it.
        if (superseded(generation)) co_return NarrationEndReason::Stopped;
        // A request that did not answer in time is no error; the loop carries on from the checks
        // below.
        if (request && !request->ok) {
            s.lastError = QStringLiteral("Could not play audio (%1)").arg(request->error);
            resetState();
            co_return NarrationEndReason::Error;
        }
        if (s.speakingId == id && s.paused) co_return NarrationEndReason::Paused;
        // With Completed or no reason at all, the loop moves on to the next chunk.
        if (s.lastEndReason && *s.lastEndReason != NarrationEndReason::Completed) co_return *s.lastEndReason;
    }
    resetState();
    co_return NarrationEndReason::Completed;
}

} // namespace

QCoro::Task<NarrationEndReason> NarrationService::speak(QString id, QString text, ChunkStart onChunkStart)
{
    State &s = st();
    ensureConfigured();
    // Blank text returns without touching a narration that is already playing.
    if (ecma::trimmed(text).isEmpty()) co_return NarrationEndReason::Stopped;
    if (s.unavailable) co_return NarrationEndReason::Error;
    // Ends any earlier narration and silences the engine before the new one's state is set.
    stop();
    s.lastError = QString();
    s.speakingId = id;
    s.chunks = splitIntoChunks(text);
    s.chunkIndex = 0;
    s.paused = false;
    s.onChunkStart = std::move(onChunkStart);
    progress().setValue(std::nullopt);
    // The generation is bumped only after the new state is in place, and the old loop then reads
    // itself as superseded.
    const quint64 generation = ++s.generation;
    co_return co_await playFrom(generation, id, 0);
}

void NarrationService::pause(const QString &id)
{
    State &s = st();
    if (s.speakingId != id || s.paused || !engineAvailable()) return;
    // paused is set before the engine stops, so the cancel that follows is recorded as Paused and
    // not Stopped.
    s.paused = true;
    cancelPacing();
    s.engine->stop();
}

QCoro::Task<NarrationEndReason> NarrationService::resume(QString id)
{
    State &s = st();
    if (s.speakingId != id || !s.paused || s.chunks.isEmpty()) co_return NarrationEndReason::Stopped;
    s.paused = false;
    const quint64 generation = ++s.generation;
    // Playback restarts from the start of the chunk it paused in, so that chunk is heard again in
    // full.
    co_return co_await playFrom(generation, id, s.chunkIndex);
}

void NarrationService::stop()
{
    resetState();
    if (engineAvailable()) st().engine->stop();
}

bool NarrationService::isSpeaking(const QString &id)
{
    return st().speakingId == id && !st().paused;
}

void NarrationService::loadPreferences()
{
    State &s = st();
    // Any stored value other than "mireb", or none at all, gives Dovrel.
    s.voice = Store::get(StoreKeys::kNarratorVoiceProfile).toText() == QLatin1String("mireb") ? NarratorVoice::Mireb
                                                                                              : NarratorVoice::Dovrel;
    const QString speed = Store::get(StoreKeys::kNarrationSpeed).toText();
    s.speed = speed == QLatin1String("slow")   ? NarrationSpeed::Slow
              : speed == QLatin1String("fast") ? NarrationSpeed::Fast
                                               : NarrationSpeed::Normal;
    speedNotifier().setValue(s.speed);
    continueOffscreenNotifier().setValue(Store::get(StoreKeys::kNarrationContinueOffscreen).toBool(false));
}

void NarrationService::setVoice(NarratorVoice voice)
{
    State &s = st();
    ensureConfigured();
    // With no working engine the voice choice is neither kept nor stored, unlike the speed below.
    if (s.unavailable) return;
    s.voice = voice;
    Store::put(StoreKeys::kNarratorVoiceProfile, voice == NarratorVoice::Mireb ? "mireb" : "dovrel");
    const SpeechStatus status = applyVoice();
    if (!status.ok) s.lastError = QStringLiteral("Could not switch voice (%1)").arg(status.error);
}

void NarrationService::setSpeed(NarrationSpeed speed)
{
    State &s = st();
    ensureConfigured();
    s.speed = speed;
    speedNotifier().setValue(speed);
    Store::put(StoreKeys::kNarrationSpeed, speedName(speed));
    // The speed is stored and published even when no engine works, so the estimate uses it later.
    if (!engineAvailable()) return;
    const SpeechStatus status = s.engine->setRate(platformSpeechRate(speed));
    if (!status.ok) s.lastError = QStringLiteral("Could not change narration speed (%1)").arg(status.error);
}

void NarrationService::setContinueOffscreen(bool value)
{
    continueOffscreenNotifier().setValue(value);
    Store::put(StoreKeys::kNarrationContinueOffscreen, value);
}

bool NarrationService::continueOffscreen()
{
    return continueOffscreenNotifier().value();
}

NarratorVoice NarrationService::voice()
{
    return st().voice;
}

NarrationSpeed NarrationService::speed()
{
    return st().speed;
}

int NarrationService::estimatedMsPerChar()
{
    return msPerChar(st().speed);
}

QString NarrationService::lastError()
{
    return st().lastError;
}

NarrationNotifier<std::optional<NarrationProgress>> &NarrationService::progress()
{
    static NarrationNotifier<std::optional<NarrationProgress>> notifier;
    return notifier;
}

NarrationNotifier<NarrationSpeed> &NarrationService::speedNotifier()
{
    static NarrationNotifier<NarrationSpeed> notifier(NarrationSpeed::Normal);
    return notifier;
}

NarrationNotifier<bool> &NarrationService::continueOffscreenNotifier()
{
    static NarrationNotifier<bool> notifier(false);
    return notifier;
}

namespace {

// The length of the piece of text[from, end) that starts at from: all of it when it fits in max characters,
// else up to the last white space within reach, else cut at max (never inside a surrogate pair).
qsizetype pieceLength(const QString &text, qsizetype from, qsizetype end, qsizetype max)
{
    if (end - from <= max) return end - from;
    qsizetype cut = from + max;
    qsizetype at = cut;
    while (at > from && !ecma::isSpace(text.at(at - 1))) --at;
    if (at > from) return at - from;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return cut - from;
}

// Sentence chunks longer than the engine should get in one request are cut into pieces, each keeping its
// place in the whole text for the highlight.
void appendInPieces(QList<NarrationChunk> &chunks, const QString &text, qsizetype start, qsizetype end)
{
    for (qsizetype at = start; at < end;) {
        const qsizetype length = pieceLength(text, at, end, NarrationService::kMaxChunkLength);
        // The piece keeps its start offset in the whole text.
        chunks.append({int(at), text.mid(at, length)});
        at += length;
    }
}

} // namespace

QList<NarrationChunk> NarrationService::splitIntoChunks(const QString &text)
{
    // A run of sentence punctuation closes a chunk only when white space or the end follows it;
    // the chunk keeps the punctuation and all of that white space.
    auto isStop = [](QChar c) { return c == u'.' || c == u'!' || c == u'?'; };
    QList<NarrationChunk> chunks;
    int chunkStart = 0;
    int i = 0;
    while (i < text.size()) {
        if (!isStop(text.at(i))) {
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && isStop(text.at(j))) ++j;
        int k = j;
        while (k < text.size() && ecma::isSpace(text.at(k))) ++k;
        // "Wait... what?! Yes" gives "Wait... ", "what?! " and "Yes". In "3.14" the dot is
        // followed by '1', so it closes nothing and the scan goes on past it.
        if (k > j || j == text.size()) {
            appendInPieces(chunks, text, chunkStart, k);
            chunkStart = k;
        }
        i = k;
    }
    // Text after the last closing stop becomes the final chunk or chunks.
    if (chunkStart < text.size()) appendInPieces(chunks, text, chunkStart, text.size());
    return chunks;
}

double NarrationService::platformSpeechRate(NarrationSpeed speed)
{
    switch (speed) {
    case NarrationSpeed::Slow: return 0.32;
    case NarrationSpeed::Fast: return 0.58;
    case NarrationSpeed::Normal: break;
    }
    return 0.45;
}

int NarrationService::msPerChar(NarrationSpeed speed)
{
    switch (speed) {
    // A slower speed gets more estimated milliseconds per character.
    case NarrationSpeed::Slow: return 82;
    case NarrationSpeed::Fast: return 48;
    case NarrationSpeed::Normal: break;
    }
    return 62;
}

void NarrationService::setEngineFactory(EngineFactory factory)
{
    st().factory = std::move(factory);
}

void NarrationService::resetForTesting()
{
    State &s = st();
    delete s.pacingTimer.data();
    // Both are deleted here, so their QPointers read null and the next use makes fresh ones.
    delete s.engine.data();
    // Loops of earlier narrations may still wake up: their generations must never come round again.
    const quint64 generation = s.generation;
    s = State{};
    s.generation = generation + 1;
    progress().setValue(std::nullopt);
    speedNotifier().setValue(NarrationSpeed::Normal);
    continueOffscreenNotifier().setValue(false);
}

