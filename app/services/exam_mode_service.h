#pragma once
// This device's exam codes: a start code that the teacher announces to begin an assessment, and an exit
// code that releases a student from a running one. The exit code is a secret on a shared device, so only a
// salted hash of it is kept. Also the device-lock hooks, which have nothing to lock on this platform.

#include <QCoroTask>
#include <QString>

#include <optional>

class ExamModeService {
public:
    static constexpr char kStartCodeKey[] = "exam_start_code";
    static constexpr char kExitCodeKey[] = "exam_exit_code";

    // The stored start code, trimmed; "" when none. A stored value that is not text counts as a code that
    // no typed text matches, so the guard stays shut until a teacher saves the codes again.
    static QString startCode();
    static bool requiresStartCode();
    static bool requiresExitCode();
    // False while the exit key holds something that is not text, which no typed code can match.
    static bool exitCodeReadable();
    // The typed text, trimmed, against the code with case ignored. The exit code's check works out its hash
    // on a worker thread.
    static bool checkStart(const QString &typed);
    static QCoro::Task<bool> checkExit(QString typed);

    // Writes both codes. No exit code keeps the one set now; "" turns it off.
    static QCoro::Task<bool> setCodes(QString startCode, std::optional<QString> exitCode);

    // The exit code as it is stored: a self-describing salted hash of the code upper-cased, worked out on a
    // worker thread.
    static QCoro::Task<QString> hashCode(QString code);
    static bool isHashed(const QString &stored);
    // Stops the retried removal of a code in clear from the store's file.
    static void resetForTesting();

    // Device lock: there is none on this platform, so the hooks do nothing.
    static QCoro::Task<bool> start();
    static QCoro::Task<bool> isDeviceOwner();
    static QCoro::Task<> stop();
};
