#pragma once
// The hand-ins an exam host holds for one exam. One per student counts; only a retry of the same attempt or
// the machine that made it may replace it. Hand-ins for that student from other machines are kept apart,
// a few at most, for the teacher to see. Each lives under a store key of its own, so a hand-in costs one
// write of its own size, and none when nothing changed.

#include "models/lan_models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A hand-in and the address of the machine it came from ("" when not known).
struct LanHandIn {
    LanSubmission submission;
    QString from;
};

class LanHandIns {
public:
    enum class Placed { Counted, Unchanged, Apart };

    explicit LanHandIns(int maxApartPerStudent) : m_maxApart(maxApartPerStudent) {}

    // Forgets what is held and reads what the store keeps under `key` for one exam: the keys of its
    // students, or the single list an earlier build kept there, which is moved to them. A damaged entry is
    // skipped.
    void restore(const QString &key);
    // Counts the hand-in, or keeps it apart when the student's counted one is another machine's attempt.
    Placed place(const LanSubmission &submission, const QString &from);

    QList<LanSubmission> counted() const;
    QList<LanHandIn> apart() const;

    // Writes what changed since the last write; false when the write failed, which the host lets pass.
    bool persist();
    bool hasUnsaved() const { return !m_dirty.isEmpty(); }
    // Deletes everything the store keeps for the exam; what is held stays, and the next change stores it
    // all again.
    void removePersisted();

private:
    struct Student {
        qint64 order = 0;
        std::optional<LanHandIn> counted;   // none while only hand-ins kept apart were read back
        QList<LanHandIn> apart;
    };
    Student *find(qint64 studentId);
    QString keyOf(qint64 studentId, const QString &apartFrom) const;
    void readStored(const QString &key, const Value &stored);
    QList<const Student *> inOrder() const;
    void changed(qint64 studentId, const QString &apartFrom);

    int m_maxApart;
    QString m_key;
    QHash<qint64, Student> m_students;
    qint64 m_nextOrder = 0;
    // Store keys to write: student id and, for a hand-in kept apart, its machine.
    QSet<std::pair<qint64, QString>> m_dirty;
    bool m_storeAllNext = false;
};
