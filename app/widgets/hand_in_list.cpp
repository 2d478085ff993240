#include "widgets/hand_in_list.h"

#include "store/store.h"
#include "theme/color_scheme.h"
#include "theme/palette.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "widgets/exam_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace handins {

QString computerOf(const QString &from)
{
    return from.isEmpty() ? u"an unknown computer"_s : from;
}

QString scoreOf(const LanSubmission &s)
{
    return u"%1 / %2"_s.arg(s.score).arg(s.autoMarkedTotal);
}

QString notSavedSentence(const LanSubmissionList &list)
{
    QStringList names = list.waitingNames();
    const QStringList newer = list.newerWaitingNames();
    for (QString &name : names)
        if (newer.contains(name)) name += u"’s newer hand-in (the earlier one is saved)"_s;
    QString out = u"Not saved on this computer yet: "_s + names.join(u", "_s);
    if (!out.endsWith(u'.')) out += u'.';
    return out;
}

QString freeRoomSentence(qint64 bytesNeeded)
{
    constexpr qint64 kMB = 1024 * 1024;
    constexpr qint64 kGB = 1024 * kMB;
    const qint64 bytes = std::max<qint64>(bytesNeeded, 1);
    const QString room = bytes <= 1000 * kMB ? u"%1 MB"_s.arg((bytes + kMB - 1) / kMB)
                                      : u"%1 GB"_s.arg(QLocale::c().toString(double((bytes * 10 + kGB - 1) / kGB) / 10, 'g', 15));
    return u"Check that this computer has at least %1 of free disk space."_s.arg(room);
}

namespace {

using Cause = store::Holdup::Cause;

// What went wrong, and for room what helps; empty when the store names no cause.
QString causeSentence(const store::Holdup &holdup)
{
    switch (holdup.cause) {
    case Cause::Room: return freeRoomSentence(holdup.roomNeeded);
    case Cause::Compaction:
        if (holdup.reason.isEmpty()) return {};
        return u"The progress file on this computer must be compacted before it takes them, and the compaction fails: %1."_s.arg(holdup.reason);
    case Cause::Disk:
        if (holdup.reason.isEmpty()) return {};
        return u"The disk did not take them (%1)."_s.arg(holdup.reason);
    default: return {};
    }
}

// Nothing more is written in this run, so no remedy here helps: what the store held is kept beside it,
// where it says so, and the next open takes it back. Of the hand-ins named, nothing is said either way: one
// written before the store saw the new file may be in what it kept.
QString afterReplacement(const store::Holdup &holdup, Notice where)
{
    QString out = u" Another program put a different file in place of the progress saved on this computer, so nothing more is "
                  u"saved until the program is opened again."_s;
    if (holdup.heldCopyKept)
        out += where == Notice::Closing ? u" Closing now is safe for the hand-ins saved before that: they are kept and come back when the "
                                          u"program is opened again."_s
                                        : u" The hand-ins saved before that are kept and come back when the program is opened again."_s;
    if (where == Notice::Running || where == Notice::Stopped)
        out += u" Those students were told their hand-ins were not saved, and can hand in again once the program is opened again "
               u"and the session started."_s;
    return out;
}

} // namespace

QString waitingNotice(const LanSubmissionList &list, Notice where)
{
    const store::StoreEngine *box = Store::box();
    const store::Holdup holdup = box ? box->holdup() : store::Holdup{};
    const QString named = notSavedSentence(list);
    if (holdup.cause == Cause::Replaced) return named + afterReplacement(holdup, where);
    QString out;
    switch (where) {
    case Notice::Running: out = u" Those students were told so and can hand in again."_s; break;
    case Notice::Stopped: out = u" They are saved as soon as this computer can store them."_s; break;
    case Notice::Closing:
        if (holdup.cause == Cause::Room)
            return named + u" If the program closes now, they are lost. Free some disk space on this computer, and they are saved within a few seconds."_s;
        out = u" If the program closes now, they are lost. They are saved as soon as this computer can store them."_s;
        break;
    // The questions of the stop and the leave hold for every cause but a replaced file, and name none.
    case Notice::Stopping: return named + u" They stay listed here and are saved as soon as this computer can store them."_s;
    case Notice::Leaving: return named + u" They are saved as soon as this computer can store them, as long as this program stays open."_s;
    }
    const QString cause = causeSentence(holdup);
    return cause.isEmpty() ? named + out : named + out + u' ' + cause;
}

} // namespace handins

namespace {

using handins::computerOf;
using handins::scoreOf;

const QColor kWarningOrange(0xEF, 0x6C, 0x00);
// Lines about a student's other hand-ins sit indented under the student's counted line.
const QMargins kUnderNameMargins(34, 0, 4, 2);
const QMargins kNameMargins(4, 2, 4, 2);
// What a hand-in the store has not taken yet says on its line.
const QString kNotSavedYet = u"not saved yet"_s;

// A student's lines, made once (a change of the hand-ins makes new ones): their height at a width is
// worked out once, until their text changes size (a change of look). Qt would work it out afresh, through
// every label of every student, each time the list around them changes: with a class listed, one new line
// cost the window 15 ms. The lines themselves are a child laid out to fill this.
class Lines : public QWidget {
public:
    Lines()
        : m_inner(new QWidget(this))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QWidget *inner() const { return m_inner; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        auto it = m_heights.constFind(width);
        if (it == m_heights.cend()) it = m_heights.insert(width, m_inner->heightForWidth(width));
        return *it;
    }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid()) m_hint = m_inner->sizeHint();
        return m_hint;
    }
    QSize minimumSizeHint() const override
    {
        if (!m_least.isValid()) m_least = m_inner->minimumSizeHint();
        return m_least;
    }

protected:
    bool event(QEvent *e) override
    {
        // Posted here when the lines' own size changed: none of what was worked out holds.
        if (e->type() == QEvent::LayoutRequest) {
            m_heights.clear();
            m_hint = m_least = QSize();
            updateGeometry();
            m_inner->setGeometry(rect());
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *) override { m_inner->setGeometry(rect()); }

private:
    QWidget *m_inner;
    mutable QHash<int, int> m_heights;
    mutable QSize m_hint, m_least;
};

// A line of the list: its mark at the top left, then what the caller lays out beside it.
QHBoxLayout *markedRow(QVBoxLayout *group, const QString &objectName, const QMargins &margins, QLabel *mark)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(margins);
    line->setSpacing(10);
    line->addWidget(mark, 0, Qt::AlignTop);
    group->addWidget(row);
    return line;
}

// A student with hand-ins kept apart and none counted (an upload took the counted one): the name, for the
// lines under it.
void addUncountedLine(QVBoxLayout *group, const QString &studentName)
{
    QHBoxLayout *line = markedRow(group, u"uncountedLine"_s, kNameMargins, iconLabel(u"warning"_s, 20, kWarningOrange));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(named(wrapped(styledText(studentName, 15, QFont::Normal, &ColorScheme::onSurface)), u"uncountedName"_s));
    texts->addWidget(named(wrapped(styledText(u"No hand-in counted"_s, 12, QFont::Normal, &ColorScheme::onSurfaceVariant)), u"uncountedText"_s));
    line->addLayout(texts, 1);
}

// A hand-in from another computer under its student: shown, not counted unless the teacher says so.
QPushButton *addApartLine(QVBoxLayout *group, const LanHandIn &handIn, bool studentHasCounted)
{
    QHBoxLayout *line = markedRow(group, u"apartHandIn"_s, kUnderNameMargins, iconLabel(u"warning"_s, 18, kWarningOrange));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QString said = studentHasCounted ? u"Also handed in from another computer (%1), not counted"_s.arg(computerOf(handIn.from))
                                     : u"Handed in from %1, not counted"_s.arg(computerOf(handIn.from));
    if (!handIn.saved) said += u", "_s + kNotSavedYet;
    texts->addWidget(named(wrapped(styledText(said, 13, QFont::Normal, &ColorScheme::onSurfaceVariant)), u"apartText"_s));
    auto *count = examkit::iconButton<TextButton>(u"Count this one"_s, u"swap"_s, u"countInsteadButton"_s);
    texts->addWidget(count, 0, Qt::AlignLeft);
    line->addLayout(texts, 1);
    line->addWidget(named(styledText(scoreOf(handIn.submission), 13, QFont::Normal, &ColorScheme::onSurfaceVariant), u"apartScore"_s), 0,
                    Qt::AlignTop);
    return count;
}

// Hand-ins for a student that were turned away: as many from other computers were kept apart as may be.
void addRefusedLine(QVBoxLayout *group, int refused)
{
    QHBoxLayout *line = markedRow(group, u"refusedHandIns"_s, kUnderNameMargins, iconLabel(u"warning"_s, 18, palette::colour(palette::kRed)));
    line->addWidget(named(wrapped(styledText(u"%1 more hand-in(s) from other computers refused: no room is left to keep them apart"_s.arg(refused),
                                             13, QFont::Normal, &ColorScheme::onSurfaceVariant)),
                          u"refusedText"_s),
                    1);
}

// What a student's lines show besides the counted hand-in itself: each hand-in's revision tells every
// change of it.
QString shapeOf(const LanHandIn *counted, const QList<LanHandIn> &apart, int refused)
{
    QString out = counted ? u"c"_s : u"-"_s;
    for (const LanHandIn &h : apart) out += u"a%1%2"_s.arg(h.revision).arg(h.saved);
    return out + u'r' + QString::number(refused);
}

} // namespace

// A student's counted hand-in: the name, the computer it came from under it, and the score. One the store
// has not taken yet has no tick and says so. Made once per student; a new hand-in of theirs only changes
// what its labels say.
class HandInList::CountedLine {
public:
    CountedLine(QVBoxLayout *group, const LanHandIn &handIn)
    {
        m_marks = new QVBoxLayout;
        m_marks->setContentsMargins(0, 0, 0, 0);
        auto *row = new QWidget;
        row->setObjectName(u"submissionLine"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(kNameMargins);
        line->setSpacing(10);
        line->addLayout(m_marks);
        line->setAlignment(m_marks, Qt::AlignTop);
        m_texts = new QVBoxLayout;
        m_texts->setSpacing(0);
        m_texts->addWidget(named(wrapped(styledText(handIn.submission.studentName, 15, QFont::Normal, &ColorScheme::onSurface)), u"submissionName"_s));
        m_from = named(wrapped(styledText(QString(), 12, QFont::Normal, &ColorScheme::onSurfaceVariant)), u"submissionFrom"_s);
        m_texts->addWidget(m_from);
        line->addLayout(m_texts, 1);
        m_score = named(styledText(QString(), 15, QFont::Bold, &ColorScheme::onSurface), u"submissionScore"_s);
        line->addWidget(m_score, 0, Qt::AlignTop);
        group->addWidget(row);
        show(handIn);
    }
    void show(const LanHandIn &handIn)
    {
        // What the store holds is what counts: while a newer one waits, the earlier one it holds.
        const LanHandIn &counts = handIn.saved || !handIn.earlierStored ? handIn : *handIn.earlierStored;
        const bool stored = handIn.saved || handIn.earlierStored;
        // Each mark is made when first needed: most hand-ins are stored at once and never need the other.
        if (stored && !m_saved) {
            m_saved = named(iconLabel(u"tick"_s, 20, palette::colour(palette::kGreen)), u"savedMark"_s);
            m_marks->insertWidget(0, m_saved);
        }
        if (!handIn.saved && !m_notSaved) {
            m_notSaved = named(iconLabel(u"warning"_s, 20, palette::colour(palette::kRed)), u"notSavedMark"_s);
            m_marks->addWidget(m_notSaved);
            m_notSavedText = named(wrapped(styledText(kNotSavedYet, 12, QFont::DemiBold, &ColorScheme::error)), u"submissionNotSaved"_s);
            m_texts->addWidget(m_notSavedText);
        }
        if (m_saved) m_saved->setVisible(stored);
        if (m_notSaved) {
            m_notSaved->setVisible(!stored);
            m_notSavedText->setVisible(!handIn.saved);
            m_notSavedText->setText(stored ? u"newer hand-in (%1) %2"_s.arg(scoreOf(handIn.submission), kNotSavedYet) : kNotSavedYet);
        }
        m_from->setText(u"from "_s + computerOf(counts.from));
        m_score->setText(scoreOf(counts.submission));
    }

private:
    QVBoxLayout *m_marks, *m_texts;
    QLabel *m_saved = nullptr, *m_notSaved = nullptr, *m_notSavedText = nullptr, *m_from, *m_score;
};

HandInList::HandInList(bool onlyWaiting, const QString &emptyText, QWidget *parent)
    : QWidget(parent)
    , m_onlyWaiting(onlyWaiting)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    if (!emptyText.isEmpty()) {
        m_empty = wrapped(styledText(emptyText, 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
        m_empty->setObjectName(u"handInsEmpty"_s);
        m_column->addWidget(m_empty);
    }
}

HandInList::~HandInList() = default;

HandInList::Group HandInList::makeGroup(const LanHandIn *counted, const QList<LanHandIn> &apart, int refused)
{
    Group made;
    auto *lines = new Lines;
    made.lines = lines;
    auto *group = new QVBoxLayout(lines->inner());
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    if (counted) made.counted = std::make_shared<CountedLine>(group, *counted);
    else addUncountedLine(group, apart.first().submission.studentName);
    for (const LanHandIn &other : apart) {
        QPushButton *count = addApartLine(group, other, counted != nullptr);
        connect(count, &QPushButton::clicked, this, [this, other] { emit countInstead(other); });
    }
    if (refused > 0) addRefusedLine(group, refused);
    made.shape = shapeOf(counted, apart, refused);
    return made;
}

// Takes a student's lines out; they go once the current event is over (their button may be the one
// whose click changed them).
void HandInList::drop(QWidget *lines)
{
    m_column->removeWidget(lines);
    lines->hide();
    lines->deleteLater();
}

// Puts `lines` at `index` of the column (after the empty text), moving it there when it is elsewhere.
void HandInList::placeAt(int index, QWidget *lines)
{
    const int at = index + (m_empty ? 1 : 0);
    if (m_column->indexOf(lines) == at) return;
    m_column->removeWidget(lines);
    m_column->insertWidget(at, lines);
}

void HandInList::setHandIns(const LanSubmissionList &list)
{
    // Per student in the host's order: the counted hand-in, those kept apart, how many were refused.
    QList<qint64> students;
    QHash<qint64, const LanHandIn *> counted;
    QHash<qint64, QList<LanHandIn>> apart;
    for (const LanHandIn &h : list.counted()) {
        students.append(h.submission.studentId);
        counted.insert(h.submission.studentId, &h);
    }
    for (const LanHandIn &h : list.apart()) {
        const qint64 id = h.submission.studentId;
        if (!counted.contains(id) && !apart.contains(id)) students.append(id);
        if (!m_onlyWaiting || !h.saved) apart[id].append(h);
        else apart[id];
    }
    QHash<qint64, Group> kept;
    int index = 0;
    for (const qint64 id : std::as_const(students)) {
        const LanHandIn *c = counted.value(id);
        const QList<LanHandIn> others = apart.value(id);
        if (m_onlyWaiting && (!c || c->saved) && others.isEmpty()) continue;
        if (!c && others.isEmpty()) continue;
        const int refused = m_onlyWaiting ? 0 : list.notices().refused.value(id);
        Group group = m_groups.take(id);
        if (group.shape == shapeOf(c, others, refused)) {
            if (c && group.counted) group.counted->show(*c);
        } else {
            if (group.lines) drop(group.lines);
            group = makeGroup(c, others, refused);
        }
        placeAt(index++, group.lines);
        kept.insert(id, group);
    }
    for (const Group &gone : std::as_const(m_groups)) drop(gone.lines);
    m_groups = std::move(kept);
    if (m_empty) m_empty->setVisible(m_groups.isEmpty());
}

void HandInList::clear()
{
    for (const Group &gone : std::as_const(m_groups)) drop(gone.lines);
    m_groups.clear();
    if (m_empty) m_empty->show();
}
