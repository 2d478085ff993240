#pragma once
// The speech engine on QtTextToSpeech. Qt 6.4 reports only state changes, so the adapter tells a
// finished utterance from a stopped one by its own stop requests, and has no word events before 6.6.

#include "platform/speech_engine.h"

class QTextToSpeech;

class QtSpeechEngine : public SpeechEngine {
    Q_OBJECT
public:
    // An empty name takes Qt's default engine.
    explicit QtSpeechEngine(const QString &engineName = {}, QObject *parent = nullptr);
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

private:
    SpeechStatus usable() const;

    QTextToSpeech *m_tts = nullptr;
    bool m_awaitCompletion = false;
    bool m_activeStarted = false;   // the utterance in flight has reached Speaking
};
