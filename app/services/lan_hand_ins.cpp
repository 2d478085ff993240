#include "services/lan_hand_ins.h"

#include "models/content_error.h"
#include "store/store.h"

#include <algorithm>

using store::StoreEngine;
using store::StoreKey;

namespace {

const QString kOrder = QStringLiteral("order");
const QString kFrom = QStringLiteral("from");
const QString kSubmission = QStringLiteral("submission");

// An id the host made up for a hand-in that came without one names no attempt.
bool namesAnAttempt(const LanSubmission &s)
{
    return !s.clientSubmissionId.isEmpty() && s.clientSubmissionId != QStringLiteral("lan_") + QString::number(s.studentId);
}

// The time of arrival aside, so a repeated hand-in is no change.
bool sameHandIn(const LanHandIn &held, const LanSubmission &s, const QString &from)
{
    const LanSubmission &h = held.submission;
    return held.from == from && h.clientSubmissionId == s.clientSubmissionId && h.studentName == s.studentName
           && h.indexNumber == s.indexNumber && h.score == s.score && h.autoMarkedTotal == s.autoMarkedTotal
           && h.leftDuringExam == s.leftDuringExam && h.timeUsedSeconds == s.timeUsedSeconds && h.mcqReview == s.mcqReview
           && h.theoryReview == s.theoryReview;
}

std::optional<LanHandIn> handInOf(const Value &stored)
{
    if (!stored.isMap()) return std::nullopt;
    const ValueMap map = stored.toMap();
    const Value submission = map.value(kSubmission);
    const Value from = map.value(kFrom);
    if (!submission.isMap() || !(from.isNull() || from.isText())) return std::nullopt;
    try {
        return LanHandIn{LanSubmission::fromJson(submission.toMap()), from.isText() ? from.toText() : QString()};
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

// A counted hand-in also keeps its student's place in the list.
ValueMap storedForm(const LanHandIn &handIn, std::optional<qint64> order = std::nullopt)
{
    ValueMap out;
    if (order) out.insert(kOrder, *order);
    out.insert(kFrom, handIn.from);
    out.insert(kSubmission, handIn.submission.toJson());
    return out;
}

} // namespace

LanHandIns::Student *LanHandIns::find(qint64 studentId)
{
    auto it = m_students.find(studentId);
    return it == m_students.end() ? nullptr : &*it;
}

QString LanHandIns::keyOf(qint64 studentId, const QString &place) const
{
    return m_key + u'_' + QString::number(studentId) + place;
}

void LanHandIns::restore(const QString &key)
{
    m_key = key;
    m_students.clear();
    m_dirty.clear();
    m_unsynced.clear();
    m_restored.clear();
    m_lastChange.clear();
    m_storeAllNext = false;
    m_nextOrder = 0;
    const QString prefix = key + u'_';
    for (const QString &stored : Store::keys())
        if (stored.startsWith(prefix)) readStored(stored.mid(prefix.size()), Store::get(stored));
    placeUncounted();

    // The single list of an earlier build: read in its order, then kept the way this one keeps them.
    const Value list = Store::get(key);
    if (list.isNull()) return;
    QSet<qint64> fromList;
    for (const Value &item : list.toList()) {
        if (!item.isMap()) break;
        LanSubmission submission;
        try {
            submission = LanSubmission::fromJson(item.toMap());
        } catch (const ContentError &) {
            break;   // what came before the damage stays
        }
        Student &student = m_students[submission.studentId];
        if (student.counted && !fromList.contains(submission.studentId)) continue;   // already kept the new way
        if (!student.counted) student.order = m_nextOrder++;
        student.counted = LanHandIn{submission, QString(), m_nextRevision++};
        fromList.insert(submission.studentId);
        m_dirty.insert({submission.studentId, QString()});
    }
    if (persist()) Store::remove(key);
}

void LanHandIns::placeUncounted()
{
    // Hand-ins kept apart whose student has none counted (an upload took it): listed after the others, for
    // the teacher to count one.
    QList<qint64> uncounted;
    for (auto it = m_students.cbegin(); it != m_students.cend(); ++it)
        if (!it->counted) uncounted.append(it.key());
    std::sort(uncounted.begin(), uncounted.end());
    for (qint64 id : std::as_const(uncounted)) m_students[id].order = m_nextOrder++;
}

void LanHandIns::readStored(const QString &rest, const Value &stored)
{
    const qsizetype at = rest.indexOf(u'@');
    bool ok = false;
    const qint64 studentId = rest.left(at).toLongLong(&ok);
    std::optional<LanHandIn> handIn = handInOf(stored);
    if (!ok || !handIn || handIn->submission.studentId != studentId) return;
    handIn->revision = m_nextRevision++;
    Student &student = m_students[studentId];
    if (at < 0) {
        const Value order = stored.toMap().value(kOrder);
        student.order = order.isInt() ? order.toInt() : 0;
        student.counted = handIn;
        m_nextOrder = std::max(m_nextOrder, student.order + 1);
        m_restored.insert({studentId, QString()});
    } else if (handIn->from == rest.mid(at + 1) && student.apart.size() < m_maxApart) {
        student.apart.append(*handIn);
        m_restored.insert({studentId, apartPlace(handIn->from)});
    }
}

LanHandIns::Placed LanHandIns::place(const LanSubmission &submission, const QString &from)
{
    const qint64 id = submission.studentId;
    Student &student = m_students[id];
    m_lastChange.clear();
    m_lastPlace = {id, QString()};
    if (!student.counted) {
        student.order = m_nextOrder++;
        replaceCounted(student, LanHandIn{submission, from, m_nextRevision++});
        changed(id, QString());
        return Placed::Counted;
    }
    const LanHandIn &counted = *student.counted;
    const bool sameAttempt = namesAnAttempt(submission) && submission.clientSubmissionId == counted.submission.clientSubmissionId;
    const bool sameMachine = !from.isEmpty() && from == counted.from;
    if (sameAttempt || sameMachine) {
        // One an upload took from the store is stored again, as a new one would be.
        if (sameHandIn(counted, submission, from) && !student.uploaded) return Placed::Unchanged;
        replaceCounted(student, LanHandIn{submission, from, m_nextRevision++});
        changed(id, QString());
        return Placed::Counted;
    }
    // Another machine's attempt never takes the counted one's place, but the teacher sees it.
    m_lastPlace = {id, apartPlace(from)};
    auto held = std::find_if(student.apart.begin(), student.apart.end(), [&](const LanHandIn &h) { return h.from == from; });
    if (held != student.apart.end()) {
        if (sameHandIn(*held, submission, from)) return Placed::Apart;
        *held = LanHandIn{submission, from, m_nextRevision++};
    } else if (student.apart.size() < m_maxApart && !from.isEmpty()) {
        student.apart.append(LanHandIn{submission, from, m_nextRevision++});
    } else {
        ++student.refused;
        return Placed::Refused;
    }
    changed(id, apartPlace(from));
    return Placed::Apart;
}

LanHandIns::Swap LanHandIns::countInstead(qint64 studentId, const QString &from, quint64 apartRevision, quint64 countedRevision)
{
    Student *student = find(studentId);
    if (!student || (student->counted ? student->counted->revision : 0) != countedRevision) return Swap::Changed;
    // Copied before any iterator into it is taken: writing through one taken earlier would change the copy too.
    const Student before = *student;
    auto held = std::find_if(student->apart.begin(), student->apart.end(), [&](const LanHandIn &h) { return h.from == from; });
    if (held == student->apart.end() || held->revision != apartRevision) return Swap::Changed;
    const auto dirtyBefore = m_dirty;
    const bool storeAllBefore = m_storeAllNext;
    m_lastChange.clear();
    m_lastPlace = {studentId, QString()};
    if (student->counted) {
        changed(studentId, apartPlace(student->counted->from));
        std::swap(*held, *student->counted);
    } else {
        student->counted = *held;
        student->apart.erase(held);
    }
    changed(studentId, QString());
    changed(studentId, apartPlace(from));   // holds nothing now
    if (persistPlaced(store::Durability::Synced)) return Swap::Swapped;
    // Back as it was, which is what the store still holds.
    *student = before;
    m_dirty = dirtyBefore;
    m_storeAllNext = storeAllBefore;
    return Swap::NotStored;
}

// The counted hand-in the store holds stays known as the one that counts until its successor is stored.
void LanHandIns::replaceCounted(Student &student, LanHandIn handIn)
{
    if (student.counted && !student.uploaded && !waiting(handIn.submission.studentId, QString())) student.earlierStored = student.counted;
    student.counted = std::move(handIn);
    student.uploaded = false;
}

// Once a student's counted hand-in is stored, the earlier one no longer counts in its place.
void LanHandIns::settle()
{
    for (auto it = m_students.begin(); it != m_students.end(); ++it)
        if (it->earlierStored && !waiting(it.key(), QString())) it->earlierStored.reset();
}

void LanHandIns::changed(qint64 studentId, const QString &place)
{
    m_lastChange.insert({studentId, place});
    if (std::exchange(m_storeAllNext, false)) {
        for (auto it = m_students.cbegin(); it != m_students.cend(); ++it) {
            m_lastChange.insert({it.key(), QString()});
            for (const LanHandIn &h : it->apart) m_lastChange.insert({it.key(), apartPlace(h.from)});
        }
    }
    m_dirty.unite(m_lastChange);
}

QList<const LanHandIns::Student *> LanHandIns::inOrder() const
{
    QList<const Student *> out;
    out.reserve(m_students.size());
    for (const Student &s : m_students) {
        if (s.counted || !s.apart.isEmpty()) out.append(&s);
    }
    std::sort(out.begin(), out.end(), [](const Student *a, const Student *b) { return a->order < b->order; });
    return out;
}

bool LanHandIns::waiting(qint64 studentId, const QString &place) const
{
    return m_dirty.contains({studentId, place}) || m_unsynced.contains({studentId, place});
}

LanHandIn LanHandIns::listed(qint64 studentId, const LanHandIn &handIn, const QString &place) const
{
    LanHandIn out = handIn;
    out.saved = !waiting(studentId, place);
    return out;
}

QList<LanHandIn> LanHandIns::counted() const
{
    QList<LanHandIn> out;
    for (const Student *s : inOrder()) {
        if (!s->counted) continue;
        out.append(listed(s->counted->submission.studentId, *s->counted, QString()));
        if (!out.last().saved && s->earlierStored) out.last().earlierStored = std::make_shared<const LanHandIn>(*s->earlierStored);
    }
    return out;
}

QList<LanHandIn> LanHandIns::apart() const
{
    QList<LanHandIn> out;
    for (const Student *s : inOrder())
        for (const LanHandIn &h : s->apart) out.append(listed(h.submission.studentId, h, apartPlace(h.from)));
    return out;
}

QHash<qint64, int> LanHandIns::refused() const
{
    QHash<qint64, int> out;
    for (auto it = m_students.cbegin(); it != m_students.cend(); ++it)
        if (it->refused > 0) out.insert(it.key(), it->refused);
    return out;
}

bool LanHandIns::persist(store::Durability durability)
{
    return write(m_dirty, durability);
}

bool LanHandIns::persistPlaced(store::Durability durability)
{
    QSet<Where> own = m_lastChange & m_dirty;
    if (m_dirty.contains(m_lastPlace)) own.insert(m_lastPlace);   // sent again after a write that failed
    // One read back from the store may sit in the system's cache alone: an earlier run's sync may have
    // failed, and a sync in this run does not write back what that one lost. Sent again unchanged, it is
    // written and synced like a new one, once per run.
    if (m_restored.contains(m_lastPlace)) own.insert(m_lastPlace);
    return write(own, durability);
}

bool LanHandIns::placedWaiting() const
{
    return waiting(m_lastPlace.first, m_lastPlace.second);
}

bool LanHandIns::write(QSet<Where> which, store::Durability durability)
{
    if (which.isEmpty() || m_key.isEmpty()) return true;
    QList<std::pair<StoreKey, Value>> writes;
    for (const auto &[id, place] : which) {
        const Student *student = find(id);
        if (!student) continue;
        if (place.isEmpty()) {
            if (student->counted) writes.append({StoreKey(keyOf(id, place)), Value(storedForm(*student->counted, student->order))});
            continue;
        }
        const auto held = std::find_if(student->apart.cbegin(), student->apart.cend(), [&](const LanHandIn &h) { return apartPlace(h.from) == place; });
        // A hand-in that counts now is no longer kept apart: its old key is written empty in the same write,
        // which a restore reads as nothing, so no moment holds it twice.
        writes.append({StoreKey(keyOf(id, place)), held == student->apart.cend() ? Value() : Value(storedForm(*held))});
    }
    StoreEngine *box = Store::box();
    if (!box || !box->putAll(writes, durability).ok) return false;
    // A synced write brings everything written before it to the disk too.
    if (durability == store::Durability::Buffered) m_unsynced.unite(which);
    else m_unsynced.clear();
    m_dirty.subtract(which);
    m_restored.subtract(which);
    for (const auto &[id, place] : which)
        if (Student *student = place.isEmpty() ? find(id) : nullptr) student->uploaded = false;
    settle();
    return true;
}

void LanHandIns::synced(bool ok)
{
    if (ok) m_unsynced.clear();
    settle();
}

void LanHandIns::removePersisted()
{
    m_dirty.clear();
    m_unsynced.clear();
    m_restored.clear();
    m_storeAllNext = true;
    for (Student &student : m_students) student.earlierStored.reset();   // the store holds none of them now
    StoreEngine *box = Store::box();
    if (m_key.isEmpty() || !box) return;
    QList<StoreKey> keys{StoreKey(m_key)};
    const QString prefix = m_key + u'_';
    for (const QString &key : Store::keys())
        if (key.startsWith(prefix)) keys.append(StoreKey(key));
    box->removeAll(keys);
}

void LanHandIns::removeUploaded(const QList<std::pair<qint64, quint64>> &sent, const QSet<quint64> &seenApart)
{
    StoreEngine *box = Store::box();
    if (m_key.isEmpty() || !box) return;
    QList<StoreKey> keys;
    QList<Where> cleared;
    for (const auto &[id, revision] : sent) {
        const Student *student = find(id);
        if (!student || !student->counted || student->counted->revision != revision || waiting(id, QString())) continue;
        cleared.append({id, QString()});
        for (const LanHandIn &h : student->apart)
            if (seenApart.contains(h.revision) && !waiting(id, apartPlace(h.from))) cleared.append({id, apartPlace(h.from)});
    }
    for (const auto &[id, place] : std::as_const(cleared)) keys.append(StoreKey(keyOf(id, place)));
    // Not waited on to the disk: a removal lost to a power cut only sends those hand-ins again.
    if (!box->removeAll(keys).ok) return;
    // What the store no longer holds: the counted one stays listed as saved (the backend holds it); those
    // kept apart go.
    for (const auto &[id, place] : std::as_const(cleared)) {
        Student &student = *find(id);
        if (place.isEmpty()) student.uploaded = true;
        else student.apart.removeIf([&](const LanHandIn &h) { return apartPlace(h.from) == place; });
    }
}
