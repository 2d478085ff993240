#pragma once
// Hands Qt's speech plugin each request only while the plugin's own thread is free to take it.
//
// Qt 6.4's speech plugin runs say and stop on a thread of its own, and now and then destroys its sound output
// there from inside a request: a stop, a say whose voice needs another sound format, a say whose output
// reported "Audio streaming error." Qt 6.4's PulseAudio output runs the thread's queued events inside its
// own destructor, so a request queued by then runs in the middle of that teardown and destroys the same
// output a second time (the program then falls in QObject::~QObject under QAudioSink::~QAudioSink). The
// gate parks the plugin thread at the top of its event loop, makes the request while it waits, and has the
// plugin handle it there at once; a gate reached inside the teardown of an earlier request waits for it to
// end. Qt 6.5 and later spin no event loop there, and the gate passes every request straight through.
//
// Finding the plugin's thread takes Qt's private object data (there is no public way to it). Measured with
// tests/services/tst_narration_stress on Qt 6.4.2: with requests handed over one at a time but no gate, 6
// runs of 6 fell within 300 quick cycles (the plugin's own teardown inside a say met the next request);
// with the gate, 20 of 20 passed.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTextToSpeech;

class SpeechPluginGate : public QObject {
public:
    explicit SpeechPluginGate(QTextToSpeech *tts, QObject *parent = nullptr);
    ~SpeechPluginGate() override;

    // Runs request (a say or stop on the QTextToSpeech) once the plugin thread is parked, or at once where no
    // gate is needed. Requests are expected one at a time; the caller waits for the plugin's answer.
    void pass(std::function<void()> request);
    // A request is waiting at the gate or being handled behind it.
    bool busy() const { return m_ticket != nullptr; }
    // Called on this thread whenever the gate becomes free.
    std::function<void()> onFree;

    struct Ticket;

private:
    static void parkOn(QObject *worker, QPointer<SpeechPluginGate> gate, std::shared_ptr<Ticket> ticket);
    void ticketDone(const std::shared_ptr<Ticket> &ticket);

    QObject *m_worker = nullptr;   // the plugin's object on its own thread; null where no gate is needed
    std::shared_ptr<Ticket> m_ticket;
};
