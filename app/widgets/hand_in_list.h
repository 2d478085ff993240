#pragma once
// The exam host's hand-ins, one group of lines per student in the host's order: the counted hand-in (or
// the student's name, when none counts), those kept apart under it, each with a button to count it
// instead, and how many were refused. A change makes again only the groups of the students whose
// hand-ins changed, so a class handing in one by one costs the window the same whatever its size.

#include "services/lan_submission_list.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace handins {

// "an unknown computer" for a hand-in whose machine is not known.
QString computerOf(const QString &from);
// "score / total".
QString scoreOf(const LanSubmission &s);
// The sentence that names the students whose hand-ins the store has not taken yet, and of those with an
// earlier one stored, that the newer one waits; a name's own final dot ends it.
QString notSavedSentence(const LanSubmissionList &list);
// What the teacher can do for them: "Check that this computer has at least 2 MB of free disk space.", the
// room rounded up to a whole MB (tenths of a GB past 1000 MB), never less than what is needed.
QString freeRoomSentence(qint64 bytesNeeded);

// Where a notice of hand-ins the store has not taken shows: the page while the host runs (their students
// were answered), the page once it stopped, the question before the program closes, the stop question,
// and the question before leaving the page.
enum class Notice { Running, Stopped, Closing, Stopping, Leaving };
// That notice: the students named, and what keeps the store from taking their hand-ins and what helps, as
// the open store tells it; the room figure only where room is the cause.
QString waitingNotice(const LanSubmissionList &list, Notice where);

} // namespace handins

class HandInList : public QWidget {
    Q_OBJECT
public:
    // With `onlyWaiting`, only students with a hand-in the store has not taken yet, and of those kept
    // apart only the ones that wait. `emptyText` shows while there is no line.
    HandInList(bool onlyWaiting, const QString &emptyText, QWidget *parent = nullptr);
    ~HandInList() override;
    void setHandIns(const LanSubmissionList &list);
    void clear();

signals:
    // The teacher pressed "Count this one" on a hand-in kept apart.
    void countInstead(const LanHandIn &handIn);

private:
    class CountedLine;
    struct Group {
        QWidget *lines = nullptr;
        std::shared_ptr<CountedLine> counted;   // changed in place by a new hand-in of the student
        QString shape;   // what the lines show besides it, to tell whether they need making again
    };
    Group makeGroup(const LanHandIn *counted, const QList<LanHandIn> &apart, int refused);
    void placeAt(int index, QWidget *lines);
    void drop(QWidget *lines);

    bool m_onlyWaiting;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_empty = nullptr;
    QHash<qint64, Group> m_groups;
};
