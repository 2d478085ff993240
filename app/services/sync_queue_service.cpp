/*
 * Keeps a stored list of assessment results waiting for upload and posts them to the backend one
 * at a time. enqueueAssessmentResult appends an entry tagged with the signed-in account. runOnce
 * posts each unsynced entry of the current account, and markSynced or markFailed rewrite its
 * status by client submission id. syncPending keeps one run going at a time: a call made during a
 * run only asks for one more pass.
 */
#include "services/sync_queue_service.h"

#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/backend_reply.h"
#include "services/auth_service.h"
#include "services/device_eviction.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QCoroTimer>
#include <QRandomGenerator>

#include <array>
#include <chrono>

namespace {
const QString kAccount = QStringLiteral("accountId");

QString nowText() { return Clock::now().toString(Qt::ISODateWithMs); }

// The text form of an identifier; empty for none.
QString idText(const Value &id)
{
    if (id.isNull()) return {};
    if (id.isText()) return id.toText();
    // Other values are compared by their JSON text.
    return store::toJsonText(id);
}

QString idOf(const Value &entry) { return idText(entry["clientSubmissionId"]); }

// Rewrites every entry of that identifier; nothing is awaited between the read and the write.
bool rewrite(const QString &id, const std::function<void(ValueMap &)> &change)
{
    ValueList entries = SyncQueueService::pendingItems();
    for (Value &entry : entries) {
        // An empty id matches nothing, so entries without an identifier are never rewritten, yet
        // the whole list is still written back.
        if (id.isEmpty() || idOf(entry) != id) continue;
        ValueMap map = entry.toMap();
        change(map);
        entry = Value(map);
    }
    return Store::put(QString::fromLatin1(SyncQueueService::kQueueKey), Value(entries)).ok;
}

// An entry belongs to this run when it was made by this account or while nobody was signed in.
bool belongsTo(const Value &entry, const QString &uid)
{
    const Value account = entry[kAccount];
    // An entry carrying another account is left for that account's own run.
    return account.isNull() || account.toText() == uid;
}

struct RunState {
    bool running = false;
    bool again = false;
} g_run;

QCoro::Task<bool> runOnce()
{
    const auto user = AuthService::currentUser();
    // True here, because having nothing to send is not a sign-out, so syncPending may still make
    // another pass.
    if (!user || !ApiConfig::isConfigured()) co_return true;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return true;
    // Works on a snapshot; entries queued during the run wait for the next pass.
    const ValueList entries = SyncQueueService::pendingItems();
    for (const Value &entry : entries) {
        if (entry["type"].toText() != u"assessmentResult") continue;
        // Failed entries are tried again on every pass; only synced ones are skipped.
        if (entry["status"].toText() == u"synced") continue;
        const QString id = idOf(entry);
        if (id.isEmpty() || !entry["payload"].isMap() || !belongsTo(entry, user->uid)) continue;
        ValueMap body;
        body.insert(QStringLiteral("submission"), entry["payload"]);
        const HttpResponse response = co_await BackendHttp::send(
            "POST", ApiConfig::endpoint(QStringLiteral("/api/me/assessment-submissions")), *headers,
            store::toJson(Value(body)), SubmissionSyncService::kDeadline, backendreply::kMaxBytes);
        // A device-limit answer ends the whole run at once, leaving the later entries untouched.
        if (DeviceEviction::checkResponse(response)) co_return false;
        // With no answer the transport error is recorded; any status outside 200 to 299 is
        // recorded as "HTTP" and the code.
        if (!response.answered())
            co_await SyncQueueService::markFailed(id, response.error);
        else if (response.status >= 200 && response.status <= 299)
            co_await SyncQueueService::markSynced(id);
        else
            co_await SyncQueueService::markFailed(id, QStringLiteral("HTTP %1").arg(response.status));
    }
    co_return true;
}
} // namespace

ValueList SyncQueueService::pendingItems()
{
    ValueList out;
    // Non-map items are left out, so enqueueing and rewriting store the list without them.
    for (const Value &v : Store::get(QString::fromLatin1(kQueueKey)).toList())
        if (v.isMap()) out.append(v);
    return out;
}

QCoro::Task<bool> SyncQueueService::enqueueAssessmentResult(ValueMap record)
{
    ValueList entries = pendingItems();
    const Value *rawId = record.find(QStringLiteral("clientSubmissionId"));
    const QString id = rawId ? idText(*rawId) : QString();
    // A known id makes enqueueing report success without adding anything, whatever that entry's
    // status.
    if (!id.isEmpty())
        for (const Value &entry : entries)
            if (idOf(entry) == id) co_return true;
    const auto user = AuthService::currentUser();
    ValueMap entry;
    entry.insert(QStringLiteral("type"), QStringLiteral("assessmentResult"));
    entry.insert(QStringLiteral("clientSubmissionId"), id.isEmpty() ? Value() : Value(id));
    entry.insert(QStringLiteral("queuedAt"), nowText());
    entry.insert(QStringLiteral("status"), QStringLiteral("pending"));
    entry.insert(QStringLiteral("payload"), Value(record));
    // Set at queue time, so only that account uploads the entry, or any account if it was queued
    // while signed out.
    entry.insert(kAccount, user ? Value(user->uid) : Value());
    entries.append(Value(entry));
    co_return Store::put(QString::fromLatin1(kQueueKey), Value(entries)).ok;
}

QCoro::Task<bool> SyncQueueService::markSynced(QString clientSubmissionId)
{
    co_return rewrite(clientSubmissionId, [](ValueMap &m) {
        m.insert(QStringLiteral("status"), QStringLiteral("synced"));
        m.insert(QStringLiteral("syncedAt"), nowText());
    });
}

QCoro::Task<bool> SyncQueueService::markFailed(QString clientSubmissionId, QString error)
{
    co_return rewrite(clientSubmissionId, [error](ValueMap &m) {
        m.insert(QStringLiteral("status"), QStringLiteral("failed"));
        m.insert(QStringLiteral("lastError"), error);
        m.insert(QStringLiteral("lastTriedAt"), nowText());
    });
}

QString SyncQueueService::newClientSubmissionId(const QString &prefix)
{
    using namespace std::chrono;
    // Adds the microsecond within the current millisecond: 1700000000123 ms and 456 µs give
    // 1700000000123456.
    const qint64 subMillis = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() % 1000;
    return newClientSubmissionId(prefix, Clock::now().toMSecsSinceEpoch() * 1000 + subMillis);
}

QString SyncQueueService::newClientSubmissionId(const QString &prefix, qint64 microsSinceEpoch)
{
    // Base 36 keeps the suffix short; for example, 35 microseconds give "prefix_z".
    return prefix + u'_' + QString::number(microsSinceEpoch, 36);
}

QString SyncQueueService::newRandomSubmissionId(const QString &prefix)
{
    std::array<quint32, 4> bits{};
    // 128 random bits, written as 32 hex characters.
    QRandomGenerator::system()->fillRange(bits.data(), qsizetype(bits.size()));
    const QByteArray raw(reinterpret_cast<const char *>(bits.data()), qsizetype(sizeof bits));
    return prefix + u'_' + QString::fromLatin1(raw.toHex());
}

QCoro::Task<> SubmissionSyncService::syncPending()
{
    // The caller returns without waiting; the running loop sees again when its pass ends and makes
    // one more pass.
    if (g_run.running) {
        g_run.again = true;
        co_return;
    }
    g_run.running = true;
    for (;;) {
        g_run.again = false;
        const bool carryOn = co_await runOnce();   // named: a co_await in a condition miscompiles with GCC 12
        if (!carryOn || !g_run.again) break;       // false: this device was signed out
    }
    g_run.running = false;
}

void SubmissionSyncService::resetForTesting() { g_run = RunState{}; }
