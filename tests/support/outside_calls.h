#pragma once
// The nine calls that read outside replies, as their callers see them: the local exam host's three, the
// update check, the host-code package, the tutor, and the class and class-exam backend's; each run against
// one server, with a signed-in world around it.

#include "support/backend_fixture.h"

#include <QMetaType>
#include <QString>

#include <chrono>

class FloodServer;

enum class OutsideCall { examSession, localExam, localHandIn, updateCheck, hostPackage, tutor, classes, classExam, examHandIn };
Q_DECLARE_METATYPE(OutsideCall)

// The deadline over the whole call, before any scaling.
std::chrono::milliseconds deadlineOf(OutsideCall call);
// The call's outcome: the answer, or the failure it reports.
QString callAgainst(OutsideCall call, const FloodServer &server);
// What the call reports when its answer never comes whole.
QString networkFailureOf(OutsideCall call);

// A signed-in world for these calls, with a known installed version and deadlines run at a tenth: a trickle
// still meets the real clock, and no case waits the full 40 s.
struct OutsideCallWorld : BackendWorld {
    static constexpr double kDeadlineScale = 0.1;
    OutsideCallWorld();
    ~OutsideCallWorld();
};
