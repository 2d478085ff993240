#pragma once
// The speech engine on QtTextToSpeech. Qt 6.4 reports only state changes, so the adapter tells a
// finished utterance from a stopped one by its own stop requests, and has no word events before 6.6.
//
// The speech plugin runs each say and stop on a thread of its own, in order. On Qt 6.4 a stop (and a say
// whose voice needs another sound format) tears the sound output down, and that teardown runs the plugin
// thread's queued events inside itself: a second request already waiting there then runs in the middle of
// it, and the output is destroyed twice. So the adapter hands the plugin one request at a time and the next
// only once the plugin has answered the last (speaking, ready or an error); requests that come faster wait
// here, where the newest text replaces an older one and a stop drops them.

#include "platform/speech_engine.h"

#include <optional>

class SpeechPluginGate;
class QTextToSpeech;
class QTimer;

class QtSpeechEngine : public SpeechEngine {
    Q_OBJECT
public:
    // An empty name takes Qt's default engine.
    explicit QtSpeechEngine(const QString &engineName = {}, QObject *parent = nullptr);
    // Lets go of what waits; the gate silences the plugin and closes it, running no events (see
    // SpeechPluginGate::close).
    ~QtSpeechEngine() override;

    SpeechStatus setAwaitCompletion(bool on) override;
    SpeechStatus setLanguage(const QString &bcp47) override;
    SpeechStatus setRate(double rate) override;
    SpeechStatus setPitch(double pitch) override;
    QList<SpeechVoice> voices() override;
    SpeechStatus selectVoice(const SpeechVoice &voice) override;
    QCoro::Task<SpeechStatus> speak(const QString &text) override;
    SpeechStatus stop() override;
    bool isSpeaking() override;

    // The Part-facing scales mapped onto Qt's -1..1.
    static double qtRate(double rate);
    static double qtPitch(double pitch);

    // A request the plugin never answers counts as taken after this long; a text it never answers ends then
    // with an error.
    static constexpr int kAnswerWaitMs = 5000;
    // How long going away waits for the plugin to be silenced behind the gate.
    static constexpr int kCloseWaitMs = 2000;
    // Qt 6.4's flite plugin takes an empty last piece of sound for "Audio streaming error." and stops: about
    // one sentence and speed in four ends on one, always the same ones (at the normal speed, "You know the
    // main parts."). A text that fails so is said again at a rate this much apart (on Qt's -1..1 scale, a
    // change nobody hears), which ends on another sample count, before the error is reported.
    static constexpr double kRetryRateNudges[] = {0.01, -0.01, 0.02};

private:
    enum class Request { None, Say, Stop };

    SpeechStatus usable() const;
    void onStateChanged(int state);
    void onError(bool playback, const QString &message);
    // Hands the plugin what is wanted now, once it has answered the last request.
    void pump();
    void send(Request request, const QString &text = {});
    void answered();
    bool pluginSounds() const;

    SpeechPluginGate *m_gate = nullptr;   // makes m_tts
    QTextToSpeech *m_tts = nullptr;
    QTimer *m_answerTimer = nullptr;
    bool m_awaitCompletion = false;
    Request m_inFlight = Request::None;
    std::optional<QString> m_wantedText;   // the newest text not yet handed to the plugin
    bool m_wantedStop = false;
    quint64 m_current = 0;                 // the utterance in flight, whose text m_wantedText is
    quint64 m_sentFor = 0;                 // whose text the plugin was last given
    bool m_activeStarted = false;          // the plugin reported Speaking for the current utterance
    QString m_sentText;                    // the text the plugin was last given
    int m_retries = 0;                     // times the current text was said again after a sound error
};
