#include "platform/media/speech_plugin_gate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <iterator>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define KORVANI_SPEECH_GATE 1
#endif

struct SpeechPluginGate::Ticket {
    // Queued: waits for the plugin thread to park. Parked: the plugin thread waits for the request.
    // Requesting: the request is being made on the gate's thread. Released: made; the parked thread takes it.
    // Handling: the parked thread handles it. Handled: done. LetGo: the parked thread stopped waiting while
    // the request was being made; the plugin takes it as it comes. Dropped: the gate let go of it.
    enum class State { Queued, Parked, Requesting, Released, Handling, Handled, LetGo, Dropped };
    QMutex mutex;
    QWaitCondition changed;
    State state = State::Queued;
    std::function<void()> request;
    bool madeByWaiter = false;   // the gate's thread waits for the park and makes the request itself
};

namespace {

#ifdef KORVANI_SPEECH_GATE
// How long the parked plugin thread waits for this thread before it lets go and tries again later.
constexpr int kParkWaitMs = 2000;
// A gate reached inside a teardown tries again once that teardown has surely ended: a timer started now
// is not due within the same pass of the event loop.
constexpr int kRetryMs = 5;
// The Qt versions, as the running library reports them, on which the gate was measured.
constexpr const char *kMeasuredOn[] = {"6.4.2"};
// The plugin it was measured with.
constexpr char kMeasuredEngine[] = "flite";

// Requests the plugin thread handles behind the gate, nested ones included.
thread_local int handling = 0;

bool measuredQt()
{
    const char *running = qVersion();
    return std::any_of(std::begin(kMeasuredOn), std::end(kMeasuredOn), [running](const char *version) { return qstrcmp(running, version) == 0; });
}

// Notes the first object that Qt tells it is moving to another thread while it looks.
class ThreadChangeWatch : public QObject {
public:
    ThreadChangeWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~ThreadChangeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    QObject *moved() const { return m_moved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ThreadChange && !m_moved && !qobject_cast<QThread *>(watched)) m_moved = watched;
        return false;
    }

private:
    QObject *m_moved = nullptr;
};
#endif

// Waits, holding the ticket's lock, while the ticket is in one of the states, until the deadline at most.
template <typename... States>
void waitWhile(SpeechPluginGate::Ticket &ticket, const QDeadlineTimer &deadline, States... states)
{
    while (((ticket.state == states) || ...))
        if (!ticket.changed.wait(&ticket.mutex, deadline)) return;
}

QTextToSpeech *makeSpeech(const QString &engineName, QObject *parent)
{
    return engineName.isEmpty() ? new QTextToSpeech(parent) : new QTextToSpeech(engineName, parent);
}

} // namespace

SpeechPluginGate::SpeechPluginGate(const QString &engineName, QObject *parent)
    : QObject(parent)
{
#ifdef KORVANI_SPEECH_GATE
    if (measuredQt() && QCoreApplication::instance()) {
        ThreadChangeWatch watch;
        m_tts = makeSpeech(engineName, parent);
        QObject *moved = watch.moved();
        // The flite plugin's worker, on the thread the plugin has just started for it.
        if (m_tts->engine() == QLatin1String(kMeasuredEngine) && moved && moved->thread() != thread()) m_worker = moved;
        return;
    }
#endif
    m_tts = makeSpeech(engineName, parent);
}

SpeechPluginGate::~SpeechPluginGate()
{
    letGo(0);
}

void SpeechPluginGate::pass(std::function<void()> request)
{
    if (!m_worker) {
        request();
        return;
    }
    m_ticket = std::make_shared<Ticket>();
    m_ticket->request = std::move(request);
    // Posts the ticket to the plugin thread, where it parks the thread, has the request made and handled.
    parkOn(m_worker, this, m_ticket);
}

void SpeechPluginGate::letGo(int waitMs)
{
    if (!m_ticket) return;
    QMutexLocker lock(&m_ticket->mutex);
    waitWhile(*m_ticket, QDeadlineTimer(waitMs), Ticket::State::Released, Ticket::State::Handling);
    m_ticket->state = Ticket::State::Dropped;
    m_ticket->changed.wakeAll();
}

// The plugin takes stop() behind the parked thread, made from here while that thread waits: nothing of this
// thread's queue runs meanwhile.
void SpeechPluginGate::silence(int waitMs)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->madeByWaiter = true;
    QMutexLocker lock(&ticket->mutex);
    parkOn(m_worker, this, ticket);
    const QDeadlineTimer deadline(waitMs);
    waitWhile(*ticket, deadline, Ticket::State::Queued);
    if (ticket->state == Ticket::State::Parked) {
        ticket->state = Ticket::State::Requesting;
        lock.unlock();
        m_tts->stop();
        lock.relock();
        if (ticket->state == Ticket::State::Requesting) {
            ticket->state = Ticket::State::Released;
            ticket->changed.wakeAll();
        }
        waitWhile(*ticket, deadline, Ticket::State::Released, Ticket::State::Handling);
    }
    ticket->state = Ticket::State::Dropped;
    ticket->changed.wakeAll();
}

void SpeechPluginGate::close(SpeechPluginGate *gate, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    QTextToSpeech *tts = gate->m_tts;
    gate->letGo(int(deadline.remainingTime()));
    if (gate->m_worker) gate->silence(int(deadline.remainingTime()));
    delete gate;
    delete tts;
}

// Every use of gate from the plugin thread holds the ticket's lock with the ticket not dropped: the gate
// drops its ticket under that lock before it goes.
void SpeechPluginGate::parkOn(QObject *worker, QPointer<SpeechPluginGate> gate, std::shared_ptr<Ticket> ticket)
{
#ifdef KORVANI_SPEECH_GATE
    QMetaObject::invokeMethod(worker, [worker, gate, ticket] {
        const auto again = [worker, gate, ticket] { parkOn(worker, gate, ticket); };
        // Inside the teardown of an earlier request: whatever waits in the queue would run inside it too.
        if (handling > 0) {
            QTimer::singleShot(kRetryMs, worker, again);
            return;
        }
        QMutexLocker lock(&ticket->mutex);
        if (ticket->state != Ticket::State::Queued) return;
        ticket->state = Ticket::State::Parked;
        ticket->changed.wakeAll();
        if (!ticket->madeByWaiter) makeRequest(gate, ticket);
        waitWhile(*ticket, QDeadlineTimer(kParkWaitMs), Ticket::State::Parked, Ticket::State::Requesting);
        if (ticket->state == Ticket::State::Parked) {
            // The gate's thread is busy: let the plugin's own events through and come back.
            ticket->state = Ticket::State::Queued;
            lock.unlock();
            QTimer::singleShot(kRetryMs, worker, again);
            return;
        }
        if (ticket->state == Ticket::State::Requesting) {
            // The request is slow to be made (the plugin may wait for this very thread): stop waiting.
            ticket->state = Ticket::State::LetGo;
            return;
        }
        if (ticket->state != Ticket::State::Released) return;
        ticket->state = Ticket::State::Handling;
        lock.unlock();
        ++handling;
        QCoreApplication::sendPostedEvents(worker, QEvent::MetaCall);
        --handling;
        lock.relock();
        if (ticket->state == Ticket::State::Dropped) return;
        ticket->state = Ticket::State::Handled;
        ticket->changed.wakeAll();
        QMetaObject::invokeMethod(gate.data(), [gate, ticket] { gate->ticketDone(ticket); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
#else
    Q_UNUSED(worker)
    Q_UNUSED(gate)
    Q_UNUSED(ticket)
#endif
}

// Made on the gate's thread, where the plugin's engine lives: its request lands in the parked thread's
// queue. The lock is not held while it is made: a plugin that blocked in it would hold up this thread
// only, and the parked thread lets go once its wait is over.
void SpeechPluginGate::makeRequest(QPointer<SpeechPluginGate> gate, const std::shared_ptr<Ticket> &ticket)
{
    QMetaObject::invokeMethod(gate.data(), [gate, ticket] {
        {
            QMutexLocker lock(&ticket->mutex);
            if (ticket->state != Ticket::State::Parked) return;
            ticket->state = Ticket::State::Requesting;
        }
        ticket->request();
        QMutexLocker lock(&ticket->mutex);
        if (ticket->state == Ticket::State::Requesting) {
            ticket->state = Ticket::State::Released;
            ticket->changed.wakeAll();
        } else if (ticket->state == Ticket::State::LetGo && gate) {
            lock.unlock();
            gate->ticketDone(ticket);
        }
    }, Qt::QueuedConnection);
}

void SpeechPluginGate::ticketDone(const std::shared_ptr<Ticket> &ticket)
{
    if (m_ticket != ticket) return;
    m_ticket.reset();
    if (onFree) onFree();
}
