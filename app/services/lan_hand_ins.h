#pragma once
// The hand-ins an exam host holds for one exam. One per student counts; only a retry of the same attempt or
// the machine that made it may replace it, or the teacher, who may count one kept apart instead. Hand-ins
// for that student from other machines are kept apart, a few at most, for the teacher to see; past that
// they are refused, and counted as refused. Each lives under a store key of its own, so a hand-in costs one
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
    enum class Placed { Counted, Unchanged, Apart, Refused };

    explicit LanHandIns(int maxApartPerStudent) : m_maxApart(maxApartPerStudent) {}

    // Forgets what is held and reads what the store keeps under `key` for one exam: the keys of its
    // students, or the single list an earlier build kept there, which is moved to them. A damaged entry is
    // skipped.
    void restore(const QString &key);
    // Counts the hand-in, keeps it apart when the student's counted one is another machine's attempt, or
    // refuses it when as many are kept apart as may be.
    Placed place(const LanSubmission &submission, const QString &from);
    // The teacher's choice: the hand-in kept apart from `from` counts for the student, and the one that
    // counted is kept apart in its place. False when there is no such hand-in.
    bool countInstead(qint64 studentId, const QString &from);

    // In the order students first handed in.
    QList<LanHandIn> counted() const;
    QList<LanHandIn> apart() const;
    // Hand-ins refused per student since the last restore.
    QHash<qint64, int> refused() const;

    // Writes what changed since the last write that succeeded; what a failed write leaves goes with the
    // next one. False when the write failed.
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
        int refused = 0;
    };
    // Where a hand-in lives under its student: "" for the counted one, "@" and the machine for one apart.
    static QString apartPlace(const QString &from) { return u'@' + from; }
    Student *find(qint64 studentId);
    QString keyOf(qint64 studentId, const QString &place) const;
    void readStored(const QString &key, const Value &stored);
    QList<const Student *> inOrder() const;
    void changed(qint64 studentId, const QString &place);

    int m_maxApart;
    QString m_key;
    QHash<qint64, Student> m_students;
    qint64 m_nextOrder = 0;
    // Store keys to write: student id and place.
    QSet<std::pair<qint64, QString>> m_dirty;
    bool m_storeAllNext = false;
};
