/*
 * Drives the queue of assessment hand-ins and the run that posts them, against a fake backend
 * whose replies each test scripts. Entries are added through SyncQueueService, a run is started
 * with SubmissionSyncService::syncPending and awaited with QCoro::waitFor, and the outcome is read
 * from the requests the backend saw and from each entry's stored status and lastError. Tests cover
 * which entries a run sends and in what order, how errors and a device sign-out stop or mark them,
 * the request deadline, account ownership, and entries that are malformed or were written before
 * the account field existed.
 */
#include "services/sync_queue_service.h"
#include "services/auth_service.h"
#include "services/root_reset.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"
#include "ui/clock.h"

#include <QSet>
#include <QTest>

#include <array>

namespace {
const QString kPath = QStringLiteral("/api/me/assessment-submissions");
ValueMap result(const QString &id) { return ValueMap{{"clientSubmissionId", id}, {"score", 3}}; }
// Reads every POST to the submissions path back as JSON and takes submission.clientSubmissionId,
// giving the ids in the order they reached the backend.
QStringList postedIds(const FakeBackend &backend)
{
    QStringList ids;
    for (const auto &r : backend.requests("POST", kPath))
        ids << store::parseJson(r.body)->toMap().value("submission")["clientSubmissionId"].toText();
    return ids;
}
// Finds the queued entry with the given id; an empty map means no such entry, so a status read on
// it compares as empty text.
ValueMap entry(const QString &id)
{
    for (const Value &e : SyncQueueService::pendingItems())
        if (e["clientSubmissionId"].toText() == id) return e.toMap();
    return {};
}
} // namespace

class TestSyncQueue : public QObject {
    Q_OBJECT
private slots:
    // Resets the sync service after each test so one test's run cannot carry over into the next.
    void cleanup() { SubmissionSyncService::resetForTesting(); }

    void clientSubmissionIdIsMicrosInBase36()
    {
        const QDateTime at(QDate(2025, 3, 4), QTime(9, 15, 30, 123), Qt::UTC);
        // The time passed in is a microsecond count, the milliseconds since the epoch times 1000
        // plus 456, and the expected id is the prefix, an underscore and that count's text.
        QCOMPARE(SyncQueueService::newClientSubmissionId("x", at.toMSecsSinceEpoch() * 1000 + 456), QString("x_h55szhyvuo"));
    }

    // Hand-ins made a moment apart: every id differs, and every one of its 128 bits comes out either way,
    // as no time-based id does (its high bits stand still).
    void randomIdsCarryTheirBitsFromTheSystem()
    {
        constexpr int kIds = 4000;
        QSet<QString> seen;
        std::array<int, 128> ones{};
        for (int i = 0; i < kIds; ++i) {
            const QString id = SyncQueueService::newRandomSubmissionId(QStringLiteral("exam_42"));
            // The prefix "exam_42_" takes 8 characters, so the remaining 32 must be the 128 random
            // bits as hex.
            QVERIFY2(id.startsWith(u"exam_42_") && id.size() == 8 + 32, qPrintable(id));
            const QByteArray bits = QByteArray::fromHex(id.mid(8).toLatin1());
            // Decoding and re-encoding must give the same text, so any character that is not
            // lowercase hex fails here.
            QCOMPARE(bits.toHex(), id.mid(8).toLatin1());
            seen.insert(id);
            // Counts, for each bit position b, how many ids have bit b%8 of byte b/8 set.
            for (int b = 0; b < 128; ++b) ones[b] += (bits[b / 8] >> (b % 8)) & 1;
        }
        QCOMPARE(seen.size(), kIds);
        // Each bit is set in about half the ids: far outside 40-60% would be a bias, not chance (p < 1e-30).
        for (int b = 0; b < 128; ++b) QVERIFY2(ones[b] > kIds * 2 / 5 && ones[b] < kIds * 3 / 5, qPrintable(QString::number(b)));
    }

    void enqueueKeepsOneEntryPerIdentifier()
    {
        BackendFixture f(false);
        QVERIFY(SyncQueueService::pendingItems().isEmpty());
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("a"))));
        // Marking "a" synced and then enqueuing it again must not add a second entry for that id.
        QVERIFY(QCoro::waitFor(SyncQueueService::markSynced("a")));
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("a"))));
        // Results with no clientSubmissionId are not matched with each other: both are kept,
        // giving three entries in all.
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(ValueMap{{"score", 1}})));
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(ValueMap{{"score", 2}})));
        const ValueList items = SyncQueueService::pendingItems();
        QCOMPARE(items.size(), 3);
        // The keys come in a fixed order, and syncedAt is there because "a" was marked synced.
        QCOMPARE(items.first().toMap().keys(),
                 (QStringList{"type", "clientSubmissionId", "queuedAt", "status", "payload", "accountId", "syncedAt"}));
        // The second entry was queued without an id and with nobody signed in, so both fields are
        // null.
        QVERIFY(items[1]["clientSubmissionId"].isNull() && items[1]["accountId"].isNull());
    }

    void runPostsUnsentInOrderAndMarksThem()
    {
        BackendFixture f;
        for (const char *id : {"A", "B", "C", "D"}) QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result(id)));
        QCoro::waitFor(SyncQueueService::markFailed("A", "HTTP 500"));
        QCoro::waitFor(SyncQueueService::markSynced("C"));
        // Replies are used in turn: the first POST gets 201, the second 500, the third a 401 whose
        // error is a plain "unauthenticated".
        f.backend.on("POST", kPath, QList<FakeBackend::Reply>{FakeBackend::json(201, "{}"), FakeBackend::json(500, "{}"),
                                                              FakeBackend::json(401, R"({"error":"unauthenticated"})")});
        QCoro::waitFor(SubmissionSyncService::syncPending());
        // C is skipped as already synced, while A is sent again although it was marked failed.
        QCOMPARE(postedIds(f.backend), (QStringList{"A", "B", "D"}));
        QCOMPARE(entry("A").value("status").toText(), QString("synced"));
        // After its six fixed keys, A keeps the lastError from its earlier failure next to
        // lastTriedAt and syncedAt.
        QCOMPARE(entry("A").keys().mid(6), (QStringList{"lastError", "lastTriedAt", "syncedAt"}));
        QCOMPARE(entry("B").value("lastError").toText(), QString("HTTP 500"));
        QCOMPARE(entry("D").value("lastError").toText(), QString("HTTP 401"));
        // A plain 401 only fails its entry: the account stays signed in and the run goes on.
        QVERIFY(AuthService::isSignedIn());
        // The next run posts the failed ones again.
        QCoro::waitFor(SubmissionSyncService::syncPending());
        // mid(3) skips the first run's three posts, leaving only what the second run sent.
        QCOMPARE(postedIds(f.backend).mid(3), (QStringList{"B", "D"}));
    }

    void deviceSignOutEndsTheRun()
    {
        BackendFixture f;
        int resets = 0;
        RootReset::setToRoleGate([&] { ++resets; });
        for (const char *id : {"A", "B"}) QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result(id)));
        // A 401 whose error is "device_signed_out" stops the run after its first post, and A stays
        // pending rather than failed.
        f.backend.on("POST", kPath, FakeBackend::json(401, R"({"error":"device_signed_out"})"));
        QCoro::waitFor(SubmissionSyncService::syncPending());
        QCOMPARE(postedIds(f.backend), QStringList{"A"});
        QCOMPARE(entry("A").value("status").toText(), QString("pending"));
        // QTRY_COMPARE keeps processing events until the count is reached, so the return to the
        // role gate may come after syncPending has returned.
        QTRY_COMPARE(resets, 1);
    }

    void silentBackendFailsTheEntryAtTheDeadlineAndMovesOn()
    {
        BackendFixture f;
        for (const char *id : {"A", "B"}) QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result(id)));
        // The first POST never gets an answer and the second gets 200, so only the deadline can
        // end A's request.
        f.backend.on("POST", kPath, QList<FakeBackend::Reply>{FakeBackend::never(), FakeBackend::json(200, "{}")});
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(SubmissionSyncService::syncPending());
        const qint64 deadlineMs = BackendHttp::scaledDeadline(SubmissionSyncService::kDeadline).count();
        // The run must last at least the scaled deadline, less 20 ms of leeway, and end within two
        // seconds after it.
        QVERIFY2(clock.elapsed() >= deadlineMs - 20 && clock.elapsed() < deadlineMs + 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(entry("A").value("status").toText(), QString("failed"));
        QCOMPARE(entry("A").value("lastError").toText(), QString("The request timed out."));
        QCOMPARE(entry("B").value("status").toText(), QString("synced"));
    }

    void entriesOfAnotherAccountStayUnsent()
    {
        BackendFixture f(false);
        QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("signed-out")));
        f.signIn("uid-other");
        QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("other")));
        f.signIn("uid-1");
        QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("mine")));
        // An entry from before the account field counts as made while signed out.
        ValueList items = SyncQueueService::pendingItems();
        ValueMap old = result("old");
        // A hand-built entry with no accountId or queuedAt, standing for one written before the
        // account field was added.
        ValueMap legacy{{"type", "assessmentResult"}, {"clientSubmissionId", "old"}, {"status", "pending"}, {"payload", Value(old)}};
        items.append(Value(legacy));
        Store::put(SyncQueueService::kQueueKey, Value(items));
        f.backend.on("POST", kPath, FakeBackend::json(200, "{}"));
        QCoro::waitFor(SubmissionSyncService::syncPending());
        // Entries queued while signed out, the signed-in account's own entries and the one with no
        // account field are sent, in queue order; the other account's entry is not.
        QCOMPARE(postedIds(f.backend), (QStringList{"signed-out", "mine", "old"}));
        QCOMPARE(entry("other").value("status").toText(), QString("pending"));
    }

    void nothingHappensSignedOutOrForMalformedEntries()
    {
        BackendFixture f(false);
        QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(result("A")));
        QCoro::waitFor(SubmissionSyncService::syncPending());
        QVERIFY(f.backend.requests().isEmpty());
        f.signIn();
        ValueList items = SyncQueueService::pendingItems();
        // Three entries that must not be posted: a payload that is a number, a type other than
        // assessmentResult, and an item that is not a map at all.
        items.append(Value(ValueMap{{"type", "assessmentResult"}, {"clientSubmissionId", "P"}, {"status", "pending"}, {"payload", 5}}));
        items.append(Value(ValueMap{{"type", "other"}, {"clientSubmissionId", "T"}, {"payload", Value(ValueMap{})}}));
        items.append(Value(7));
        Store::put(SyncQueueService::kQueueKey, Value(items));
        f.backend.on("POST", kPath, FakeBackend::json(200, "{}"));
        QCoro::waitFor(SubmissionSyncService::syncPending());
        QCOMPARE(postedIds(f.backend), QStringList{"A"});
        QCOMPARE(SyncQueueService::pendingItems().size(), 3);   // the non-map item is dropped by the rewrite
    }
};

QTEST_GUILESS_MAIN(TestSyncQueue)
#include "tst_sync_queue.moc"
