#pragma once
// Backs the current student's learning record up to the backend and restores it at sign-in.

#include "store/value.h"

#include <QCoroTask>
#include <chrono>

class ProgressSyncService {
public:
    static constexpr std::chrono::seconds kDeadline{15};
    // A saved learning record far beyond any student's is not restored.
    static constexpr qsizetype kMaxDocumentBytes = 16 * 1024 * 1024;

    // Never fails. One upload is in flight at a time; calls that arrive meanwhile share one
    // follow-up, so an older document never lands after a newer one. A caller waits for the upload that
    // carries its state, at most one upload's deadline.
    static QCoro::Task<> uploadNow();
    // true when it wrote at least one key. Never fails.
    static QCoro::Task<bool> downloadAndApply();

    // After a sign-in that kept this computer's progress instead of restoring the account's: nothing is
    // uploaded while that account is signed in, so its saved progress stays as it is.
    static void holdUploadsFor(const QString &uid);
    // The student chose to replace the account's saved progress, or a sign-in restored it.
    static void releaseHold();
    // For the account signed in now.
    static bool uploadsHeld();

    // The document an upload would send now; empty when there is nothing to send.
    static ValueMap collectLocal();
    static void resetForTesting();
};
