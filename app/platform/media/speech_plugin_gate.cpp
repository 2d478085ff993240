#include "platform/media/speech_plugin_gate.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QTextToSpeech>
#include <QTextToSpeechEngine>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <private/qobject_p_p.h>
#define KORVANI_SPEECH_GATE 1
#endif

struct SpeechPluginGate::Ticket {
    enum class State { Queued, Parked, Released, Dropped };
    QMutex mutex;
    QWaitCondition changed;
    State state = State::Queued;
    std::function<void()> request;
};

namespace {

#ifdef KORVANI_SPEECH_GATE
// How long the parked plugin thread waits for this thread before it lets go and tries again later.
constexpr int kParkWaitMs = 2000;
// A gate reached inside a teardown tries again once that teardown has surely ended: a timer started now
// is not due within the same pass of the event loop.
constexpr int kRetryMs = 5;

// Requests the plugin thread handles behind the gate, nested ones included.
thread_local int handling = 0;

// The first object sending signals to receiver that satisfies wanted.
template <typename Wanted>
QObject *senderOf(QObject *receiver, Wanted wanted)
{
    const auto *connections = QObjectPrivate::get(receiver)->connections.loadAcquire();
    for (auto *c = connections ? connections->senders : nullptr; c; c = c->next)
        if (c->sender && wanted(c->sender)) return c->sender;
    return nullptr;
}

// The plugin's engine reports to the QTextToSpeech; its worker reports to the engine from the plugin thread.
QObject *pluginWorker(QTextToSpeech *tts)
{
    QObject *engine = senderOf(tts, [](QObject *o) { return qobject_cast<QTextToSpeechEngine *>(o) != nullptr; });
    if (!engine) return nullptr;
    return senderOf(engine, [engine](QObject *o) { return o->thread() != engine->thread() && !qobject_cast<QThread *>(o); });
}
#endif

} // namespace

SpeechPluginGate::SpeechPluginGate(QTextToSpeech *tts, QObject *parent)
    : QObject(parent)
{
#ifdef KORVANI_SPEECH_GATE
    m_worker = pluginWorker(tts);
#else
    Q_UNUSED(tts)
#endif
}

SpeechPluginGate::~SpeechPluginGate()
{
    if (!m_ticket) return;
    QMutexLocker lock(&m_ticket->mutex);
    m_ticket->state = Ticket::State::Dropped;
    m_ticket->changed.wakeAll();
}

void SpeechPluginGate::pass(std::function<void()> request)
{
    if (!m_worker) {
        request();
        return;
    }
    m_ticket = std::make_shared<Ticket>();
    m_ticket->request = std::move(request);
#ifdef KORVANI_SPEECH_GATE
    // Posts the ticket to the plugin thread, where it parks the thread, has the request made and handled.
    parkOn(m_worker, QPointer<SpeechPluginGate>(this), m_ticket);
#endif
}

#ifdef KORVANI_SPEECH_GATE
// Every use of gate from the plugin thread holds the ticket's lock with the ticket not dropped: the gate
// drops its ticket under that lock before it goes.
void SpeechPluginGate::parkOn(QObject *worker, QPointer<SpeechPluginGate> gate, std::shared_ptr<Ticket> ticket)
{
    QMetaObject::invokeMethod(worker, [worker, gate, ticket] {
        const auto again = [worker, gate, ticket] { parkOn(worker, gate, ticket); };
        // Inside the teardown of an earlier request: whatever waits in the queue would run inside it too.
        if (handling > 0) {
            QTimer::singleShot(kRetryMs, worker, again);
            return;
        }
        QMutexLocker lock(&ticket->mutex);
        if (ticket->state == Ticket::State::Dropped) return;
        ticket->state = Ticket::State::Parked;
        // Made on the gate's thread, where the plugin's engine lives; its request lands in the queue here.
        QMetaObject::invokeMethod(gate.data(), [ticket] {
            QMutexLocker lock(&ticket->mutex);
            if (ticket->state != Ticket::State::Parked) return;
            ticket->request();
            ticket->state = Ticket::State::Released;
            ticket->changed.wakeAll();
        }, Qt::QueuedConnection);
        while (ticket->state == Ticket::State::Parked)
            if (!ticket->changed.wait(&ticket->mutex, kParkWaitMs)) break;
        if (ticket->state == Ticket::State::Parked) {
            // The gate's thread is busy: let the plugin's own events through and come back.
            ticket->state = Ticket::State::Queued;
            lock.unlock();
            QTimer::singleShot(kRetryMs, worker, again);
            return;
        }
        if (ticket->state != Ticket::State::Released) return;
        lock.unlock();
        ++handling;
        QCoreApplication::sendPostedEvents(worker, QEvent::MetaCall);
        --handling;
        lock.relock();
        if (ticket->state == Ticket::State::Dropped) return;
        QMetaObject::invokeMethod(gate.data(), [gate, ticket] { gate->ticketDone(ticket); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}
#endif

void SpeechPluginGate::ticketDone(const std::shared_ptr<Ticket> &ticket)
{
    if (m_ticket != ticket) return;
    m_ticket.reset();
    if (onFree) onFree();
}
