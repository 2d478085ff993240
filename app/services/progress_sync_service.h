#pragma once
// Backs the current student's learning record up to the backend and restores it at sign-in.

#include "store/value.h"

#include <QCoroTask>
#include <chrono>

class ProgressSyncService {
public:
    static constexpr std::chrono::seconds kDeadline{15};

    // Never fails. One upload is in flight at a time; calls that arrive meanwhile share one
    // follow-up, so an older document never lands after a newer one.
    static QCoro::Task<> uploadNow();
    // true when it wrote at least one key. Never fails.
    static QCoro::Task<bool> downloadAndApply();

    // The document an upload would send now; empty when there is nothing to send.
    static ValueMap collectLocal();
    static void resetForTesting();
};
