#pragma once
// The hand-ins an exam host holds for one exam. One per student counts; only a retry of the same attempt or
// the machine that made it may replace it, or the teacher, who may count one kept apart instead. Hand-ins
// for that student from other machines are kept apart, a few at most, for the teacher to see; past that
// they are refused, and counted as refused. Each lives under a store key of its own, so a hand-in costs one
// write of its own size, and none when nothing changed.

#include "models/lan_models.h"
#include "store/store_engine.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// A hand-in and the address of the machine it came from ("" when not known). Its revision names this very
// hand-in while the host runs: any change of it makes a new one, so what the teacher saw can be told from
// what arrived since. Saved is false while the store has not taken it; a counted one then names the
// student's earlier hand-in that the store holds, if any, which counts meanwhile.
struct LanHandIn {
    LanSubmission submission;
    QString from;
    quint64 revision = 0;
    bool saved = true;
    std::shared_ptr<const LanHandIn> earlierStored;
};

class LanHandIns {
public:
    enum class Placed { Counted, Unchanged, Apart, Refused };
    enum class Swap { Swapped, Changed, NotStored };

    explicit LanHandIns(int maxApartPerStudent) : m_maxApart(maxApartPerStudent) {}

    // Forgets what is held and reads what the store keeps under `key` for one exam: the keys of its
    // students, or the single list an earlier build kept there, which is moved to them. A damaged entry is
    // skipped.
    void restore(const QString &key);
    // Counts the hand-in, keeps it apart when the student's counted one is another machine's attempt, or
    // refuses it when as many are kept apart as may be.
    Placed place(const LanSubmission &submission, const QString &from);
    // The teacher's choice: the hand-in kept apart from `from` counts for the student, and the one that
    // counted, if any (revision 0: none), is kept apart in its place, on the disk before this returns.
    // Changed, and nothing done, unless the two are still the revisions given; NotStored, and nothing
    // changed, when the write failed.
    Swap countInstead(qint64 studentId, const QString &from, quint64 apartRevision, quint64 countedRevision);

    // In the order students first handed in; a student whose counted hand-in an upload took from the store
    // has none after a restore, and only the ones kept apart, listed after the rest.
    QList<LanHandIn> counted() const;
    QList<LanHandIn> apart() const;
    // Hand-ins refused per student since the last restore.
    QHash<qint64, int> refused() const;

    // Writes everything that waits to be written, each once. False when the write failed: it all waits on.
    // A buffered write counts as saved once synced() says so.
    bool persist(store::Durability durability = store::Durability::Synced);
    // Writes only what the last place() changed: the others that wait are not this hand-in's to write.
    bool persistPlaced(store::Durability durability);
    // Whether the hand-in the last place() kept (or found unchanged) is not on the disk yet.
    bool placedWaiting() const;
    // The store's sync after buffered writes. When it failed, what they wrote stays in the store's file
    // and waits for a sync that succeeds, which the store makes cover everything since its last good one;
    // nothing is written twice.
    void synced(bool ok);
    bool hasUnsaved() const { return !m_dirty.isEmpty() || !m_unsynced.isEmpty(); }
    // Written but not known to be on the disk: a sync alone settles them.
    bool hasUnsynced() const { return !m_unsynced.isEmpty(); }
    // Deletes everything the store keeps for the exam; what is held stays, and the next change stores it
    // all again.
    void removePersisted();
    // Deletes from the store the counted hand-ins an upload sent (student id and revision), those still
    // counted as they were, and with each the ones kept apart for its student that the teacher was shown
    // (`seenApart`, by revision): the student's result is on the backend. Those kept apart go from here
    // too; a counted one stays listed as saved, since the backend holds it, though the store no longer
    // does, and sending it again stores it again. Anything that came since stays.
    void removeUploaded(const QList<std::pair<qint64, quint64>> &sent, const QSet<quint64> &seenApart);

private:
    struct Student {
        qint64 order = 0;
        std::optional<LanHandIn> counted;   // none when only hand-ins kept apart were read back
        // While the counted one waits to be stored: the one before it, which the store holds.
        std::optional<LanHandIn> earlierStored;
        bool uploaded = false;   // an upload took the counted one from the store
        QList<LanHandIn> apart;
        int refused = 0;
    };
    // Where a hand-in lives under its student: "" for the counted one, "@" and the machine for one apart.
    static QString apartPlace(const QString &from) { return u'@' + from; }
    Student *find(qint64 studentId);
    QString keyOf(qint64 studentId, const QString &place) const;
    void readStored(const QString &key, const Value &stored);
    void placeUncounted();
    QList<const Student *> inOrder() const;
    using Where = std::pair<qint64, QString>;   // student id and place
    void changed(qint64 studentId, const QString &place);
    bool write(QSet<Where> which, store::Durability durability);
    bool waiting(qint64 studentId, const QString &place) const;
    LanHandIn listed(qint64 studentId, const LanHandIn &handIn, const QString &place) const;
    void replaceCounted(Student &student, LanHandIn handIn);
    void settle();

    int m_maxApart;
    QString m_key;
    QHash<qint64, Student> m_students;
    qint64 m_nextOrder = 0;
    // Never starts again, so a revision from before a restore matches nothing read by it.
    quint64 m_nextRevision = 1;
    // Store keys to write; and those written but not yet known to be on the disk.
    QSet<Where> m_dirty;
    QSet<Where> m_unsynced;
    // Read back at restore and not written since: what the file holds of them may never have reached the disk.
    QSet<Where> m_restored;
    // What the last place() changed, and where the hand-in it placed lives.
    QSet<Where> m_lastChange;
    Where m_lastPlace;
    bool m_storeAllNext = false;
};
