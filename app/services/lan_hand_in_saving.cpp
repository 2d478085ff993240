#include "services/lan_hand_in_saving.h"

#include "store/store.h"

#include <QCoreApplication>
#include <QTimer>

void LanHandInSaving::afterSync(Answer answer)
{
    m_waiting.push_back(std::move(answer));
    if (std::exchange(m_posted, true)) return;
    // Posted, so it runs after the requests already read in this turn, and before the deletion (also
    // posted) of any of their connections that closes meanwhile.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { answerSynced(); }, Qt::QueuedConnection);
}

void LanHandInSaving::answerSynced()
{
    m_posted = false;
    if (m_waiting.empty()) return;
    store::StoreEngine *box = Store::box();
    const bool synced = box && box->sync().ok;
    m_handIns->synced(synced);
    {
        // Each answer's way back is finished as it goes (Qt 6.8 ends the response then), before anything
        // told below may close the connections.
        const auto waiting = std::exchange(m_waiting, {});
        for (const Answer &answer : waiting) answer(synced);
    }
    m_changed();
    keepRetrying();
}

bool LanHandInSaving::saveNow()
{
    const bool syncing = !m_waiting.empty();
    answerSynced();
    if (m_handIns->hasUnsaved()) {
        store::StoreEngine *box = Store::box();
        // Nothing new goes onto the file until what is in it is on the disk; one sync a try.
        if (m_handIns->hasUnsynced() && !syncing) m_handIns->synced(box && box->sync().ok);
        if (!m_handIns->hasUnsynced()) m_handIns->persist(store::Durability::Synced);
        m_changed();
    }
    keepRetrying();
    return !m_handIns->hasUnsaved();
}

void LanHandInSaving::keepRetrying()
{
    if (!m_handIns->hasUnsaved()) {
        if (m_retry) m_retry->stop();
        return;
    }
    if (!m_retry) {
        m_retry = new QTimer(QCoreApplication::instance());
        QObject::connect(m_retry, &QTimer::timeout, m_retry, [this] { saveNow(); });
    }
    m_retry->setInterval(m_retryMs);
    if (!m_retry->isActive()) m_retry->start();
}

void LanHandInSaving::reset()
{
    m_waiting.clear();
    delete m_retry.data();
}
