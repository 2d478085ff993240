#pragma once
// A scripted speech engine: records what it is asked, fails where told, and finishes utterances
// when the test says so (or at once with autoFinish).

#include "platform/speech_engine.h"

#include <optional>

class FakeSpeechEngine : public SpeechEngine {
    Q_OBJECT
public:
    // Failures to report, by operation; empty means success.
    QString failAwaitCompletion, failLanguage, failRate, failPitch, failSelectVoice, failSpeak;
    QList<SpeechVoice> voiceList;
    bool autoFinish = false;

    // What the service asked for.
    bool awaitCompletion = false;
    QString language;
    QList<double> rates;
    QList<double> pitches;
    std::optional<SpeechVoice> selected;
    QStringList spoken;
    int stopCount = 0;
    int isSpeakingCalls = 0;

    SpeechStatus setAwaitCompletion(bool on) override;
    SpeechStatus setLanguage(const QString &bcp47) override;
    SpeechStatus setRate(double rate) override;
    SpeechStatus setPitch(double pitch) override;
    QList<SpeechVoice> voices() override;
    SpeechStatus selectVoice(const SpeechVoice &voice) override;
    QCoro::Task<SpeechStatus> speak(const QString &text) override;
    SpeechStatus stop() override;
    bool isSpeaking() override;

    bool hasUtterance() const { return utteranceActive(); }
    // Ends the current utterance as finished and reports completion.
    void finishUtterance();
    // The engine reports an error; the pending request ends.
    void reportError(const QString &message);
    void reportWord(int start, int end) { emit wordReached(start, end); }
    // The engine says the current text again from its start, as after a cut in its sound.
    void restartUtterance() { emit restarted(); }
    // The engine goes on saying it speaks after an utterance ended or was stopped, until settle().
    bool lingers = false;
    void settle() { m_speaking = false; }
    // An engine that never says it is speaking.
    bool reportsSpeaking = true;
    // The helper every narration test starts with: a fresh service whose engine is a new fake.
    static FakeSpeechEngine *install();

private:
    bool m_speaking = false;
};
