#pragma once
// The exam host's hand-ins as its page shows them, told on every change.

#include "models/lan_models.h"
#include "services/lan_hand_ins.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// What the teacher must hear of besides the hand-ins: per student, hand-ins refused because as many were
// kept apart as may be.
struct LanHostNotices {
    QHash<qint64, int> refused;
};

// The hand-ins the host holds, in the order students first submitted, with the machine each came from,
// and the hand-ins kept apart (one per other machine, in the order they came); told on every change. A
// hand-in the store has not taken yet is listed, not saved, and does not count as submitted: the
// student's earlier one that the store holds, if any, counts meanwhile.
class LanSubmissionList : public QObject {
    Q_OBJECT
public:
    // Per student, the counted one that is saved, or else the earlier one the store holds: what has been
    // submitted, and what an upload sends.
    const QList<LanSubmission> &value() const { return m_value; }
    // The same, with each one's machine and revision.
    const QList<LanHandIn> &submitted() const { return m_submitted; }
    // One per student, saved or not, with its machine and revision.
    const QList<LanHandIn> &counted() const { return m_counted; }
    const QList<LanHandIn> &apart() const { return m_apart; }
    const LanHostNotices &notices() const { return m_notices; }
    // The students with a hand-in the store has not taken yet, in list order.
    QStringList waitingNames() const;
    // Those of them whose waiting hand-in is a newer one: an earlier one of theirs is stored.
    QStringList newerWaitingNames() const;
    void setValue(QList<LanHandIn> counted, QList<LanHandIn> apart = {}, LanHostNotices notices = {});

signals:
    void changed();

private:
    QList<LanHandIn> m_counted;
    QList<LanHandIn> m_submitted;
    QList<LanSubmission> m_value;
    QList<LanHandIn> m_apart;
    LanHostNotices m_notices;
};
