/*
 * Tracks a host's earlier session codes so that a student still holding one is refused without
 * counting toward a lock-out. This run's codes sit in m_inRun as plain text, and earlier runs'
 * codes rest in the store as hashes, the latest kKept per exam. started must run at each exam
 * start to set the hashes that wrong codes are checked against. refused ignores known earlier
 * codes, and otherwise has a worker match the code against the hashes while charges pile up per
 * address; only a failed match charges them.
 */
#include "services/lan_earlier_codes.h"

#include "platform/on_worker.h"
#include "services/secret_hash.h"
#include "store/store.h"
#include "ui/async.h"

#include <QRandomGenerator>

namespace {
// Names a check, so one that ends after the host was reset for a test finds nothing of its own.
quint64 g_nextCheck = 1;
} // namespace

QString LanEarlierCodes::storageKey(qint64 examId)
{
    // Exam 42 gives "lan_host_session_codes_42".
    return QStringLiteral("lan_host_session_codes_") + QString::number(examId);
}

QStringList LanEarlierCodes::storedHashes(qint64 examId)
{
    QStringList out;
    for (const Value &item : Store::get(storageKey(examId)).toList())
        if (item.isText() && SecretHash::isHash(item.toText())) out.append(item.toText());
    // Only the newest kKept survive; with 40 valid hashes, mid(8) keeps the last 32.
    return out.mid(std::max<qsizetype>(0, out.size() - kKept));
}

LanEarlierCodes::NewCode LanEarlierCodes::make(const QString &alphabet, int length, const QSet<QString> &inRun, const QStringList &stored)
{
    // The latest stored hash serves as the salt model; with no stored hashes it is empty.
    const QString model = stored.isEmpty() ? QString() : stored.last();
    NewCode made;
    do {
        made.code.clear();
        for (int i = 0; i < length; ++i) made.code += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
        // A code already used this run is redrawn without hashing, which saves a slow hash round;
        // continue jumps to the loop condition, which is true, so the draw repeats.
        if (inRun.contains(made.code)) continue;
        made.hash = SecretHash::hashLike(made.code, model);
    } while (inRun.contains(made.code) || stored.contains(made.hash));
    return made;
}

void LanEarlierCodes::keepLatest(QStringList &codes, const QString &code)
{
    // Removing the code first keeps each one once and moves a repeat to the end as the newest.
    codes.removeAll(code);
    codes.append(code);
    while (codes.size() > kKept) codes.removeFirst();
}

void LanEarlierCodes::started(qint64 examId, const QString &previous, const QStringList &stored, const QString &newHash)
{
    if (!previous.isEmpty()) keepLatest(m_inRun, previous);
    m_stored = stored;
    QStringList kept = stored;
    keepLatest(kept, newHash);
    Store::put(storageKey(examId), Value(kept));
}

QSet<QString> LanEarlierCodes::inRun() const
{
    return QSet<QString>(m_inRun.cbegin(), m_inRun.cend());
}

void LanEarlierCodes::refused(const QString &code, const QString &peer)
{
    if (m_inRun.contains(code) || m_shown.contains(code)) return;
    auto checking = m_checking.find(code);
    if (checking == m_checking.end()) {
        // Charged at once when there is nothing to check against, the code is empty, kMaxChecks
        // checks are running, or this peer already started one.
        if (m_stored.isEmpty() || code.isEmpty() || m_checking.size() >= kMaxChecks || m_starters.contains(peer)) {
            m_charge(peer);
            return;
        }
        const quint64 id = g_nextCheck++;
        checking = m_checking.insert(code, Check{id, peer, {}});
        m_starters.insert(peer);
        runWithoutWaiting(check(code, id));
    }
    // Every refusal of a code under check is counted per address, including refusals from peers
    // other than the starter.
    ++checking->charges[peer];
}

QCoro::Task<> LanEarlierCodes::check(QString code, quint64 id)
{
    const QStringList stored = m_stored;
    auto work = [stored, code] { return SecretHash::matchesAny(stored, code); };   // named: see onWorker
    const bool earlier = co_await onWorker(work);
    const auto it = m_checking.constFind(code);
    // An entry that is gone or carries another id belongs to a different check, so this one ends
    // without charging.
    if (it == m_checking.cend() || it->id != id) co_return;
    const Check done = *it;
    m_checking.erase(it);
    m_starters.remove(done.starter);
    if (earlier) {
        // The code is remembered as shown, so later refusals of it return early without a check,
        // and the pending charges are dropped.
        keepLatest(m_shown, code);
        co_return;
    }
    // Each pending refusal is charged once to its address.
    for (auto c = done.charges.cbegin(); c != done.charges.cend(); ++c)
        for (int i = 0; i < c.value(); ++i) m_charge(c.key());
}
