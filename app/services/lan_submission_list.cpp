/*
 * Holds the host's hand-ins as last handed over, derives from the counted ones what counts as
 * submitted, and signals the page on each change.
 */
#include "services/lan_submission_list.h"

void LanSubmissionList::setValue(QList<LanHandIn> counted, QList<LanHandIn> apart, LanHostNotices notices)
{
    m_counted = std::move(counted);
    m_submitted.clear();
    m_value.clear();
    for (const LanHandIn &h : std::as_const(m_counted)) {
        // An unsaved hand-in with no stored earlier one adds nothing; an unsaved one that has a
        // stored earlier one is replaced by that earlier one.
        if (!h.saved && !h.earlierStored) continue;
        m_submitted.append(h.saved ? h : *h.earlierStored);
        m_value.append(m_submitted.last().submission);
    }
    m_apart = std::move(apart);
    m_notices = std::move(notices);
    emit changed();
}

QStringList LanSubmissionList::waitingNames() const
{
    QStringList out;
    // Counted hand-ins are scanned before those kept apart, and each student's name is added once
    // even when several of their hand-ins wait.
    for (const QList<LanHandIn> *list : {&m_counted, &m_apart})
        for (const LanHandIn &h : *list)
            if (!h.saved && !out.contains(h.submission.studentName)) out.append(h.submission.studentName);
    return out;
}

QStringList LanSubmissionList::newerWaitingNames() const
{
    QStringList out;
    for (const LanHandIn &h : m_counted)
        if (!h.saved && h.earlierStored && !out.contains(h.submission.studentName)) out.append(h.submission.studentName);
    return out;
}
