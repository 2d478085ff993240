#pragma once
// The session codes an exam host gave out before the current one, in this run and in earlier runs of the
// same exam. A student still holding one after the teacher restarted is refused as any wrong code is, but
// is no guesser: the lock-out never counts it. This run's codes are held as they are; across runs they
// rest in the store only as salted slow hashes (one salt per exam, so a code is checked against all of
// them at once), and a worker checks a code against them while its answer goes out.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

class LanEarlierCodes {
public:
    // Kept per exam in the store, and per run in memory: the latest this many.
    static constexpr int kKept = 32;
    // Codes checked against the store at once; past them a wrong code counts at once.
    static constexpr int kMaxChecks = 8;

    // `charge` counts a wrong code against the address it came from.
    explicit LanEarlierCodes(std::function<void(const QString &peer)> charge) : m_charge(std::move(charge)) {}

    // Where the exam's earlier codes rest.
    static QString storageKey(qint64 examId);
    // The hashes kept for the exam, oldest first; anything else there is left out.
    static QStringList storedHashes(qint64 examId);

    // A new session code, none of `inRun` nor one whose hash is among `stored`, with its hash in the salt
    // of the latest of them. Slow: each try is a round of the slow hash; a worker runs it.
    struct NewCode {
        QString code;
        QString hash;
    };
    static NewCode make(const QString &alphabet, int length, const QSet<QString> &inRun, const QStringList &stored);

    // A start of the exam with a new code: the one before it joins this run's earlier codes, the codes of
    // earlier runs (`stored`) are what wrong codes are checked against, and the new one's hash is stored
    // with them, the latest kKept kept. A write that fails only leaves the next run unaware of it.
    void started(qint64 examId, const QString &previous, const QStringList &stored, const QString &newHash);
    QSet<QString> inRun() const;

    // A wrong code from `peer`: counted against it now, or once a worker found it is no earlier code, or
    // never. Only one check at a time per address: another code from it meanwhile counts at once, so the
    // wait gains a guesser at most the one code under check. That one counts when its check ends, which
    // may be after the others locked the address out: it then counts towards the next lock-out.
    void refused(const QString &code, const QString &peer);

private:
    struct Check {
        quint64 id = 0;
        QString starter;
        QHash<QString, int> charges;   // per address, requests that count once the code is found no earlier one
    };
    QCoro::Task<> check(QString code, quint64 id);
    static void keepLatest(QStringList &codes, const QString &code);

    std::function<void(const QString &)> m_charge;
    QStringList m_inRun;      // this run's earlier codes, oldest first
    QStringList m_shown;      // earlier runs' codes students have shown, oldest first
    QStringList m_stored;     // earlier runs' hashes
    QHash<QString, Check> m_checking;   // by code
    QSet<QString> m_starters;
};
