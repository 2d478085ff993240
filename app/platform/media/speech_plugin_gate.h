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
// end. For the same reason the plugin falls when it is destroyed while it sounds: the gate silences it
// behind the gate before it goes. Qt 6.5 and later spin no event loop there.
//
// The gate stands only where it was measured: Qt 6.4.2 (the running library) with its flite plugin;
// everywhere else requests pass straight through. It finds the plugin's thread as the QTextToSpeech is made:
// the plugin moves its worker object there then, and Qt tells the object so (QEvent::ThreadChange) through
// the application's event filters, where the gate looks for a moment. Nothing of Qt's private data is read.
// Measured with tests/services/tst_narration_stress on Qt 6.4.2: with requests handed over one at a time but
// no gate, 6 runs of 6 fell within 300 quick cycles (the plugin's own teardown inside a say met the next
// request); with the gate, 20 of 20 passed, and 11 of 11 with the thread found as the plugin starts.
// Destroying the plugin 5 to 100 ms into a say, unsilenced, fell 12 times in 12.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTextToSpeech;

class SpeechPluginGate : public QObject {
public:
    // Makes the QTextToSpeech (engineName empty: Qt's default engine) as a child of parent, and the gate
    // beside it.
    SpeechPluginGate(const QString &engineName, QObject *parent);
    // Lets go of a request not yet made.
    ~SpeechPluginGate() override;

    QTextToSpeech *tts() const { return m_tts; }
    // Runs request (a say or stop on the QTextToSpeech) once the plugin thread is parked, or at once where no
    // gate is needed. Requests are expected one at a time; the caller waits for the plugin's answer.
    void pass(std::function<void()> request);
    // A request is waiting at the gate or being handled behind it.
    bool busy() const { return m_ticket != nullptr; }
    // Requests wait for the plugin's thread here.
    bool guards() const { return m_worker != nullptr; }
    // Called on this thread whenever the gate becomes free.
    std::function<void()> onFree;

    // Ends the gate and its QTextToSpeech together, running no events on this thread: what waits at the gate
    // goes, a request being handled behind it is waited for, the plugin is silenced behind the gate (waitMs
    // at most in all) and both are deleted.
    static void close(SpeechPluginGate *gate, int waitMs);

    struct Ticket;

private:
    static void parkOn(QObject *worker, QPointer<SpeechPluginGate> gate, std::shared_ptr<Ticket> ticket);
    static void makeRequest(QPointer<SpeechPluginGate> gate, const std::shared_ptr<Ticket> &ticket);
    void letGo(int waitMs);
    void silence(int waitMs);
    void ticketDone(const std::shared_ptr<Ticket> &ticket);

    QTextToSpeech *m_tts = nullptr;
    QObject *m_worker = nullptr;   // the plugin's object on its own thread; null where no gate is needed
    std::shared_ptr<Ticket> m_ticket;
};
