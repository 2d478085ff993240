#pragma once
// Reads texts aloud one at a time, sentence by sentence, and publishes the word being spoken.
// Also keeps the narrator voice, speed and continue-offscreen preferences in the store.

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SpeechEngine;

enum class NarratorVoice { Dovrel, Mireb };
enum class NarrationSpeed { Slow, Normal, Fast };
enum class NarrationEndReason { Completed, Stopped, Paused, Error };

struct NarrationProgress {
    QString id;
    int start = 0;   // offsets in the whole text given to speak, UTF-16 units, end exclusive
    int end = 0;
    bool operator==(const NarrationProgress &) const = default;
};

struct NarrationChunk {
    int start = 0;
    QString text;
    bool operator==(const NarrationChunk &) const = default;
};

// Carries the change signal for NarrationNotifier; templates cannot declare signals.
class NarrationNotifierBase : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// An observable value: changed() fires only when the value really changes.
template <typename T>
class NarrationNotifier : public NarrationNotifierBase {
public:
    explicit NarrationNotifier(T initial = {}) : m_value(std::move(initial)) {}
    const T &value() const { return m_value; }
    void setValue(const T &value)
    {
        if (value == m_value) return;
        m_value = value;
        emit changed();
    }

private:
    T m_value;
};

class NarrationService {
public:
    using ChunkStart = std::function<void(int start, int end)>;
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

    // Ends any current narration, speaks text under id, and ends when that narration ends.
    static QCoro::Task<NarrationEndReason> speak(QString id, QString text, ChunkStart onChunkStart = {});
    static void pause(const QString &id);
    // Speaks the paused narration again from the start of the chunk it was in.
    static QCoro::Task<NarrationEndReason> resume(QString id);
    static void stop();
    static bool isSpeaking(const QString &id);

    static void loadPreferences();
    static void setVoice(NarratorVoice voice);
    static void setSpeed(NarrationSpeed speed);
    static void setContinueOffscreen(bool value);
    static bool continueOffscreen();
    static NarratorVoice voice();
    static NarrationSpeed speed();
    static int estimatedMsPerChar();
    // Null when there is none.
    static QString lastError();

    static NarrationNotifier<std::optional<NarrationProgress>> &progress();
    static NarrationNotifier<NarrationSpeed> &speedNotifier();
    static NarrationNotifier<bool> &continueOffscreenNotifier();

    // Longest chunk given to the engine at once: a stop is heard at the latest after one chunk, and even at
    // the slow speed a chunk ends well within the wait for an idle engine.
    static constexpr int kMaxChunkLength = 240;

    // Sentence chunks: each ends after a run of ".!?" followed by white space or the end of the text. A
    // sentence longer than kMaxChunkLength is cut after the last white space within reach (or at the limit
    // when it has none), so a text without sentence punctuation is never one endless request.
    static QList<NarrationChunk> splitIntoChunks(const QString &text);
    static double platformSpeechRate(NarrationSpeed speed);
    static int msPerChar(NarrationSpeed speed);

    // The engine is made on first use; tests hand in a fake.
    static void setEngineFactory(EngineFactory factory);
    // Forgets every piece of state, the engine, the flags and the notifiers' values.
    static void resetForTesting();
};
