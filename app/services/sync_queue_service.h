#pragma once
// The device's queue of assessment results waiting to reach the backend ("cloud_sync_queue").

#include "store/value.h"

#include <QCoroTask>

class SyncQueueService {
public:
    static constexpr char kQueueKey[] = "cloud_sync_queue";

    static ValueList pendingItems();   // every entry, in order, whatever its status
    // Records the signed-in account (or none) so a later run never posts it under another account.
    static QCoro::Task<bool> enqueueAssessmentResult(ValueMap record);
    static QCoro::Task<bool> markSynced(QString clientSubmissionId);
    static QCoro::Task<bool> markFailed(QString clientSubmissionId, QString error);
    static QString newClientSubmissionId(const QString &prefix);
    static QString newClientSubmissionId(const QString &prefix, qint64 microsSinceEpoch);
    // `prefix`, "_" and 128 bits from the system's random source in lower-case hex: for an id that lets its
    // holder replace what it names (an exam's hand-in), which a time would let others guess.
    static QString newRandomSubmissionId(const QString &prefix);
};

// Posts the queue's unsent results: one run at a time; a run asked for meanwhile follows it.
class SubmissionSyncService {
public:
    static constexpr std::chrono::seconds kDeadline{20};
    static QCoro::Task<> syncPending();
    static void resetForTesting();
};
