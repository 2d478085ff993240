#pragma once
// What narration needs of a text-to-speech engine. The Qt adapter is the real one; tests script a fake.

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

struct SpeechStatus {
    bool ok = true;
    QString error;
    static SpeechStatus failure(const QString &error) { return {false, error}; }
};

struct SpeechVoice {
    QString name;
    QString locale;   // BCP 47, such as "en-US"; empty when the engine gives none
    bool operator==(const SpeechVoice &) const = default;
};

#include <memory>

class SpeechEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using Factory = std::unique_ptr<SpeechEngine> (*)();

    // The platform's engine, from the media library (platform/deferred_library.h); without that library
    // (an incomplete installation) an engine whose every request fails.
    static std::unique_ptr<SpeechEngine> createDefault();
    // Called by the media library as it loads.
    static void setDefaultFactory(Factory factory);

    // With completion awaiting on, speak() ends only when the utterance has finished.
    virtual SpeechStatus setAwaitCompletion(bool on) = 0;
    virtual SpeechStatus setLanguage(const QString &bcp47) = 0;
    // 0 to 1, 0.5 being the engine's normal pace.
    virtual SpeechStatus setRate(double rate) = 0;
    // 0.5 to 2, 1 being the voice's own pitch.
    virtual SpeechStatus setPitch(double pitch) = 0;
    virtual QList<SpeechVoice> voices() = 0;
    virtual SpeechStatus selectVoice(const SpeechVoice &voice) = 0;
    virtual QCoro::Task<SpeechStatus> speak(const QString &text) = 0;
    virtual SpeechStatus stop() = 0;
    // A question that fails counts as "not speaking".
    virtual bool isSpeaking() = 0;

Q_SIGNALS:
    void completed();
    void cancelled();
    void errorOccurred(const QString &message);
    // Offsets of the spoken word within the text of the current speak request.
    void wordReached(int start, int end);
    // The text of the current speak request is being said again from its start (its sound was cut).
    void restarted();

protected:
    enum class UtteranceEnd { Completed, Cancelled };
    static constexpr int kRequestPollMs = 10;

    // The utterance in flight, whose speak() request ends when it ends. A request still open is answered
    // first: no speak() may wait for an utterance that was replaced.
    quint64 beginUtterance();
    bool utteranceActive() const { return m_active != 0; }
    // Reports how the utterance in flight ended and answers its request; nothing when there is none.
    void endUtterance(UtteranceEnd end);
    // Reports the engine's error, and answers the request in flight when there is one.
    void failUtterance(const QString &message);
    // Ends when the utterance's request has been answered, even if that came before the wait began.
    QCoro::Task<SpeechStatus> requestDone(quint64 id);

private:
    void finishRequest(quint64 id);

    quint64 m_lastRequest = 0;
    quint64 m_active = 0;
    QHash<quint64, SpeechStatus> m_finished;
};
