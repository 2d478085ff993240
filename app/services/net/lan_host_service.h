#pragma once
// Runs an offline exam from the teacher's machine: serves the downloaded package to the students' machines
// over HTTP, answers their discovery probes over UDP, guards every request with a session code, scores each
// submission and keeps one per roster student in memory and in the store. A hand-in for a student who
// already has one, from another machine and another attempt, is kept apart for the teacher to see.

#include "models/lan_models.h"
#include "services/lan_hand_ins.h"
#include "services/lan_submission_list.h"
#include "services/lan_protocol.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>

#include <optional>
#include <stdexcept>

// Where the host listens. The defaults serve the room's network; tests bind loopback and ports of their own.
struct LanHostNetwork {
    QHostAddress httpAddress{QHostAddress::AnyIPv4};
    QList<quint16> httpPorts = lanprotocol::kHttpPorts;
    QHostAddress discoveryAddress{QHostAddress::AnyIPv4};
    quint16 discoveryPort = lanprotocol::kDiscoveryPort;
};

// How long a connection may take over each part of its request; tests shorten them.
struct LanHostTimeouts {
    int idleMs = 10000;      // from the connection to the request's first byte
    int headerMs = 10000;    // from the first byte to the end of the headers
    int requestMs = 30000;   // from the first byte to the end of the body and of the answer
    int retryUnsavedMs = 3000;   // between writes of hand-ins the store has not taken yet
};

// A start that could not open the exam server.
class LanHostError : public std::runtime_error {
public:
    explicit LanHostError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class LanHostService {
public:
    static constexpr char kStoragePrefix[] = "lan_host_submissions_";
    static constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static constexpr int kCodeLength = 5;

    // Limits on what peers may make the host hold or do.
    static constexpr qint64 kMaxBodyBytes = 256 * 1024;
    static constexpr qint64 kMaxHeaderBytes = 16 * 1024;
    // Connections open at once: as many as the process's descriptor limit leaves room for, within these.
    static constexpr int kMinConnections = 300;
    static constexpr int kMaxConnections = 4096;
    // One address may hold only a few connections, and the last fifth of the slots go only to addresses
    // holding none, so neither one machine nor a few can keep the rest of the class out. When every slot
    // is taken, a newcomer holding none takes the slot of the connection that has sent nothing for longest.
    static constexpr int kMaxConnectionsPerAddress = 8;
    static constexpr int kReservedForNewAddressesPercent = 20;
    // Other machines' hand-ins kept apart under one student.
    static constexpr int kMaxApartPerStudent = 4;
    // Wrong session codes from one address: this many within the window, then every request is refused
    // for the lock-out, so the code space cannot be walked. A code given out earlier for the exam, in this
    // run or a run before, is refused and never counted.
    static constexpr int kBadCodeLimit = 8;
    static constexpr int kBadCodeWindowMs = 60000;
    static constexpr int kBadCodeLockoutMs = 120000;
    // Discovery answers per sender and second.
    static constexpr int kProbeAnswersPerSecond = 4;

    // Stops a running host, makes the package current, restores its stored submissions, makes a new session
    // code and opens the exam server and the discovery responder. Answers this machine's addresses; fails
    // with LanHostError when no port can be bound, or when a stop came while it was under way (the stop
    // wins: nothing is opened).
    static QCoro::Task<QStringList> start(LanPackage package);
    // Closes discovery and the exam server; answers already settled reach their students first, within a
    // second, and other connections are cut. The package, code and submissions stay.
    static QCoro::Task<> stop();
    // Tries once to store the hand-ins the store has not taken yet; true when none waits any more. Until
    // then they are tried again every few seconds, running or not.
    static bool saveWaiting();
    // This machine's IPv4 addresses, loopback and link-local left out. Never fails.
    static QCoro::Task<QStringList> localAddresses();
    // Deletes the stored submissions of the current package's exam; the listed ones stay.
    static QCoro::Task<> clearPersisted();
    // After an upload: deletes from the store the counted hand-ins it sent, those still counted as they
    // were sent (by student and revision), and with each the hand-ins kept apart for its student that the
    // teacher saw (`seenApart`), which leave the list too; what arrived meanwhile stays stored. The counted
    // ones stay listed as saved and submitted (the backend holds them) though the store no longer does:
    // one sent again is stored again.
    static QCoro::Task<> clearUploaded(QList<LanHandIn> sent, QList<LanHandIn> seenApart = {});

    static LanSubmissionList &submissions();
    static bool isRunning();
    static QString sessionCode();
    static quint16 port();
    static std::optional<LanPackage> currentPackage();
    // How many connections the exam server holds at once.
    static int connectionSlots();
    // The teacher's choice: the hand-in kept apart from `from` counts for the student, and the one that
    // counted is kept apart, on the disk before this returns (a counted revision of 0: the student has none
    // counted). Only the very two hand-ins the teacher was shown (their revisions) are swapped: Changed when either was replaced since, NotStored when the
    // change could not be stored; nothing changed in both cases.
    using Swap = LanHandIns::Swap;
    static Swap countInstead(qint64 studentId, const QString &from, quint64 apartRevision, quint64 countedRevision);
    // Where the exam's hand-ins are stored: each student's under this key, "_" and the student id ("@" and
    // the machine's address after it for one kept apart); an earlier build kept them all in one list here.
    static QString storageKey(qint64 examId);

    static void setNetworkForTesting(const LanHostNetwork &network);
    static void setTimeoutsForTesting(const LanHostTimeouts &timeouts);
    // Replaces the machine's address listing (nullopt: the real one).
    static void setLocalAddressesForTesting(std::optional<QStringList> addresses);
    // Replaces the slot count worked out from the descriptor limit (nullopt: that one again).
    static void setConnectionSlotsForTesting(std::optional<int> count);
    static void resetForTesting();
};
