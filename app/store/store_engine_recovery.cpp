// The store engine mending what a fault left, before anything more is written (the rules are in
// store_recovery.h).

#include "store/store_engine.h"
#include "store/store_files.h"

#include <QHash>

#include <algorithm>
#include <cerrno>

namespace store {

namespace {
QString pacedText()
{
    return QStringLiteral("the disk did not take the store's last writes; they are tried again in a moment");
}
} // namespace

// The store file is opened again where a failed compaction had to close it (only where the system needs
// a file closed to rename over it).
bool StoreEngine::filesOpen(QString *error)
{
    if (!m_open) return fail(error, QStringLiteral("the store is closed"));
    return m_fd >= 0 || reopenStoreFile(error);
}

// Whether the store's name still names the file the store holds. When another file took it (a program
// that renames or restores files in the folder), that file is never written, copied or compacted: the
// store writes nothing more, and keeps what it held in a file of its own beside it, named in the error.
// A look that fails for any other reason fails only this call.
bool StoreEngine::heldFileNamed(QString *error, bool whenDue, bool paced, bool keep)
{
    if (!m_recovery.displaced()) {
        if (whenDue && m_recovery.nameLookedLately(now())) return true;
        switch (files::named(m_fd, m_storePath)) {
        case files::Named::Same:
            m_recovery.nameHeld(now());
            return true;
        case files::Named::Unknown:
            m_recovery.nameUnsure();
            return fail(error, QStringLiteral("cannot check that %1 is still the store file: %2; looked at again at the next write")
                                   .arg(m_storePath, files::lastErrorText()));
        case files::Named::Other:
            m_recovery.nameLost();
            break;
        }
    }
    QString why = QStringLiteral("the store file %1 is no longer the file this store holds (another file took its name); "
                                 "nothing more is written until the store is opened again")
                      .arg(m_storePath);
    if (!keep) return fail(error, why);
    QString keptWhy;
    if (m_index.size() == 0)
        why += QStringLiteral("; it held no values, so nothing is kept");
    else if (heldCopyStillKept() || keepHeldCopy(&keptWhy, paced))
        why += QStringLiteral("; what it held is kept in %1").arg(keptCopyPath());
    else
        why += QStringLiteral("; what it held could not be kept yet: %1").arg(keptWhy);
    return fail(error, why);
}

QString StoreEngine::keptCopyPath() const
{
    return m_storePath.chopped(5) + QLatin1String(format::kKeptTag) + QLatin1String(format::kStoreExtension);
}

QString StoreEngine::keptScratchPath() const
{
    return m_storePath.chopped(5) + QLatin1String(format::kKeptTag) + QLatin1String(format::kPartExtension);
}

// Writes the live values the store holds under a name of its own beside the store, synced, then renames it
// to the kept name and syncs the folder: the copy appears whole or not at all, and the next open takes it
// back. Each try writes every live value, so tries are paced like any costly retry (paced false: the
// close's last chance).
bool StoreEngine::keepHeldCopy(QString *error, bool paced)
{
    if (paced && !m_recovery.retryMayRun(now())) return fail(error, QStringLiteral("tried again in a moment"));
    const QString scratch = keptScratchPath(), kept = keptCopyPath();
    // Something at the kept name now came after this open looked there (a restored backup, or a copy of
    // this run another program moved away and back): it goes aside first, so the copy names where it went.
    bool ok = !files::exists(kept) || setAside(kept, error);
    ok = ok && writeHeldCopy(scratch, error);
    if (ok && !files::moveToFreeName(scratch, kept)) {
        fail(error, QStringLiteral("cannot rename %1 to %2: %3").arg(scratch, kept, files::lastErrorText()));
        ok = false;
    }
    // A part left behind would be set aside by the next open as a copy that could not be used.
    if (!ok) files::removeName(scratch);
    m_recovery.tried(ok, now());
    if (!ok) return false;
    // Whole at its name whatever the folder's sync says; a failed one risks the name only to a power cut.
    files::syncFolder(m_folder);
    m_recovery.heldCopyMade();
    m_keptCopyId = files::idOf(kept);
    return true;
}

// Another program may move the copy away after it was made (a sync client's handling of a conflict): it
// counts only while the kept name still holds the file made here.
bool StoreEngine::heldCopyStillKept() const
{
    return m_recovery.heldCopyKept() && m_keptCopyId && files::idOf(keptCopyPath()) == m_keptCopyId;
}

bool StoreEngine::writeHeldCopy(const QString &scratch, QString *error)
{
    // Only what a try of this store left can lie here: the open moved an earlier run's part aside.
    if (files::exists(scratch) && !files::removeName(scratch))
        return fail(error, QStringLiteral("cannot delete %1: %2").arg(scratch, files::lastErrorText()));
    int fd = files::openPlain(scratch, files::Open::MakeNew, "the kept copy of the store", error);
    if (fd < 0) return false;
    // The live values only, as a compaction writes them: no earlier value (a code once kept in clear) goes
    // into the copy.
    QByteArray written;
    bool ok = writeLiveFrames(liveEntries(), fd, scratch, written, error);
    // And what this run moved aside that the store could not note itself, its writes being over.
    format::FrameBuffer notes;
    for (const auto &[key, value] : movedNotes()) ok = ok && format::appendFrame(notes, key, &value, error);
    if (ok && notes.size() > 0 && files::writeAt(fd, written.size(), notes.data(), qint64(notes.size())) != qint64(notes.size()))
        ok = fail(error, QStringLiteral("cannot write %1: %2").arg(scratch, files::lastErrorText()));
    ok = ok && files::syncData(fd);
    const int cause = errno;
    files::closeFile(fd);
    if (ok) return true;
    files::removeName(scratch);
    errno = cause;
    return fail(error, QStringLiteral("cannot write or sync %1: %2").arg(scratch, files::lastErrorText()));
}

// The copy a run kept when another file took the store's name holds all that run acknowledged: once it
// reads through as a whole store it takes the name back, and the file found there is moved aside
// untouched, never read or written. A copy read to its end and found wrong is moved aside, untouched, and
// never opened; one that cannot be read now stays where it is, and the open fails until it can be. Each
// step is a rename, so a start cut short anywhere leaves what the next one finishes.
bool StoreEngine::takeBackKeptCopy(QString *error)
{
    // A copy whose try never finished may be whole or only its first values: never opened, but kept for
    // the user, whole, under a name of its own.
    const QString scratch = keptScratchPath(), kept = keptCopyPath();
    if (files::exists(scratch) && !setAside(scratch, error)) return false;
    if (!files::exists(kept)) return true;
    QString why;
    switch (readsThrough(kept, &why)) {
    case ReadThrough::Whole: break;
    case ReadThrough::NotWhole: return setAside(kept, error);
    case ReadThrough::Unreadable:
        return fail(error, QStringLiteral("%1; it holds progress kept when another file took the store's name, so it stays where it is "
                                          "and is read again at the next start: check the disk, then start again")
                               .arg(why));
    }
    if (files::exists(m_storePath)) {
        const QString aside = freeSiblingPath(QStringLiteral("replaced"), format::kStoreExtension);
        if (aside.isEmpty() || !files::moveToFreeName(m_storePath, aside))
            return fail(error, QStringLiteral("cannot move the file at the store's name %1 aside to take back the kept copy %2: %3")
                                   .arg(m_storePath, kept, aside.isEmpty() ? QStringLiteral("no free name") : files::lastErrorText()));
        m_replacedPath = aside;
    }
    if (!files::moveToFreeName(kept, m_storePath))
        return fail(error, QStringLiteral("cannot move the kept copy %1 to the store's name: %2").arg(kept, files::lastErrorText()));
    // A folder sync that fails changes nothing here: the open counts the folder unsynced until a sync.
    files::syncFolder(m_folder);
    return true;
}

// Whether the file at `path` is a whole store: a plain file whose every frame checks, ending on a frame's
// end, and holding at least one value. Read a frame at a time, so what it costs in memory does not grow
// with the file, and it stops at the first frame that does not check. A frame larger than
// kLargestFrameChecked is checked by its checksum alone, read in steps.
StoreEngine::ReadThrough StoreEngine::readsThrough(const QString &path, QString *why) const
{
    constexpr qint64 kLargestFrameChecked = 16 << 20;
    constexpr qint64 kStep = 1 << 20;
    bool unfit = false;
    int fd = files::openPlain(path, files::Open::Read, "the kept copy of the store", why, &unfit);
    if (fd < 0) return unfit ? ReadThrough::NotWhole : ReadThrough::Unreadable;
    const auto cannotRead = [&] {
        const QString cause = files::lastErrorText();
        files::closeFile(fd);
        fail(why, QStringLiteral("cannot read the kept copy of the store %1 now: %2").arg(path, cause));
        return ReadThrough::Unreadable;
    };
    const auto notWhole = [&](const QString &what) {
        files::closeFile(fd);
        fail(why, what);
        return ReadThrough::NotWhole;
    };
    const qint64 size = files::fileSize(fd);
    if (size < 0) return cannotRead();
    QHash<QByteArray, bool> live;
    QByteArray frame;
    for (qint64 at = 0; at < size;) {
        char head[4];
        const qint64 got = size - at >= 4 ? files::readAt(fd, at, head, 4) : 0;
        if (got < 0) return cannotRead();
        const quint32 length = got == 4 ? format::readU32(head) : 0;
        if (length < format::kMinFrameLength || qint64(length) > size - at)
            return notWhole(QStringLiteral("%1 does not read through from byte %2 on").arg(path).arg(at));
        const qint64 checked = qint64(length) <= kLargestFrameChecked ? qint64(length) : 4 + format::kMaxKeyBytes;
        frame.resize(qsizetype(checked));
        const qint64 read = files::readAt(fd, at, frame.data(), checked);
        if (read < 0) return cannotRead();
        if (read < checked) return notWhole(QStringLiteral("%1 ends inside its frame at byte %2").arg(path).arg(at));
        format::FrameView view;
        bool good = false;
        if (checked == qint64(length)) {
            good = format::crc32(frame.constData(), length - 4) == format::readU32(frame.constData() + length - 4)
                   && format::checkFrameBody(frame.constData() + 4, length - 8, view, nullptr);
        } else {
            // Its key, then the checksum over the whole frame a step at a time.
            view.key = frame.constData() + 4;
            view.keySize = format::encodedKeySize(view.key);
            view.isDeletion = false;
            quint32 crc = format::crc32(frame.constData(), size_t(checked));
            QByteArray step(qsizetype(kStep), Qt::Uninitialized);
            for (qint64 done = checked; done < qint64(length) - 4;) {
                const qint64 n = std::min<qint64>(kStep, qint64(length) - 4 - done);
                const qint64 r = files::readAt(fd, at + done, step.data(), n);
                if (r < 0) return cannotRead();
                if (r < n) return notWhole(QStringLiteral("%1 ends inside its frame at byte %2").arg(path).arg(at));
                crc = format::crc32(step.constData(), size_t(n), crc);
                done += n;
            }
            char stored[4];
            const qint64 r = files::readAt(fd, at + length - 4, stored, 4);
            if (r < 0) return cannotRead();
            good = r == 4 && crc == format::readU32(stored);
        }
        if (!good) return notWhole(QStringLiteral("%1 does not read through from byte %2 on").arg(path).arg(at));
        live.insert(QByteArray(view.key, qsizetype(view.keySize)), !view.isDeletion);
        at += length;
    }
    files::closeFile(fd);
    if (!live.values().contains(true)) return fail(why, QStringLiteral("%1 holds no values").arg(path)), ReadThrough::NotWhole;
    return ReadThrough::Whole;
}

// Moves what lies at `path` to a free name beside the store, untouched, and names it to the user. A move
// that fails leaves it where it is, never opened, and fails the open: a copy left at the kept name would
// be taken back over whatever the store wrote meanwhile.
bool StoreEngine::setAside(const QString &path, QString *error)
{
    const QString aside = freeSiblingPath(QStringLiteral("set-aside"), path.endsWith(QLatin1String(format::kPartExtension))
                                                                              ? format::kPartExtension
                                                                              : format::kStoreExtension);
    if (aside.isEmpty() || !files::moveToFreeName(path, aside))
        return fail(error, QStringLiteral("cannot move %1 aside: %2; it is looked at again at the next start, or move it away")
                               .arg(path, aside.isEmpty() ? QStringLiteral("no free name") : files::lastErrorText()));
    if (m_open) movedAside(aside, MovedAside::SetAside);
    else m_setAsidePaths.append(aside);
    return true;
}

namespace {
// The store's own keys for its notes, apart from any text key a caller uses.
StoreKey movedNoteKey(int kind)
{
    return StoreKey::fromInt(0xFFFFFF01u + quint32(kind));
}
} // namespace

void StoreEngine::movedAside(const QString &path, MovedAside kind)
{
    m_movedUnwritten[int(kind)].append(path);
}

QList<std::pair<StoreKey, Value>> StoreEngine::movedNotes() const
{
    QList<std::pair<StoreKey, Value>> notes;
    for (int kind = 0; kind < 2; ++kind)
        if (!m_movedUnwritten[kind].isEmpty())
            notes.append({movedNoteKey(kind), Value(get(movedNoteKey(kind)).toTextList() + m_movedUnwritten[kind])});
    return notes;
}

// Written after the write or compaction during which the move was made, never inside it; what the caller
// is told of its own write stays as it was.
void StoreEngine::writeMovedNotes()
{
    if ((m_movedUnwritten[0].isEmpty() && m_movedUnwritten[1].isEmpty()) || m_writingNotes || !m_open || m_recovery.displaced()) return;
    const QList<std::pair<StoreKey, Value>> notes = movedNotes();
    if (notes.isEmpty()) return;
    m_writingNotes = true;
    const Holdup held = m_holdup;
    if (putAll(notes).ok)
        for (QStringList &unwritten : m_movedUnwritten) unwritten.clear();
    m_holdup = held;
    m_writingNotes = false;
}

// Read once, at the open, and let go: each is named once.
void StoreEngine::readMovedNotes()
{
    QList<StoreKey> read;
    for (int kind = 0; kind < 2; ++kind) {
        if (!contains(movedNoteKey(kind))) continue;
        m_movedLastRun[kind] = get(movedNoteKey(kind)).toTextList();
        read.append(movedNoteKey(kind));
    }
    if (!read.isEmpty()) removeAll(read);
}

// A move the store makes where the file system cannot rename without replacing is a second name made and
// the first let go; a start cut short between the two leaves one file under two of the store's names. The
// working name goes, and the file is opened under the name it was moving to (or held).
void StoreEngine::tidyOwnSecondNames()
{
    QStringList names{m_storePath, keptCopyPath(), keptScratchPath()};
    for (int i = 1; i <= kCompactionNames; ++i) names.append(compactionPathAt(i));
    // One look at each name; only a plain file with more than one name is compared with those before it.
    QList<files::FileId> held;
    for (const QString &name : std::as_const(names)) {
        quint64 count = 1;
        const std::optional<files::FileId> id = files::idOf(name, &count);
        if (!id || count < 2) continue;
        if (held.contains(*id)) files::removeName(name);
        else held.append(*id);
    }
}

bool StoreEngine::readyToWrite(QString *error, bool nameWhenDue)
{
    if (!filesOpen(error) || !heldFileNamed(error, nameWhenDue)) return false;
    if (m_recovery.damagedEndUnkept() && !keepDamagedEndNow(error)) return false;
    // Or a shorter append would leave the failed write's rest behind the new frames.
    if (m_recovery.cutPending() && !cutBack())
        return fail(error, QStringLiteral("cannot cut a failed write off the store file: %1").arg(files::lastErrorText()));
    return !m_recovery.syncFailed() || syncWritten(m_writeOffset, error);
}

// The damaged end found at open, read back from the file and copied aside; the cut then follows.
bool StoreEngine::keepDamagedEndNow(QString *error)
{
    if (!m_recovery.retryMayRun(now()))
        return fail(error, QStringLiteral("the unreadable end of the store file %1, from byte %2 on, waits until its copy is made "
                                          "and on the disk; nothing is written until then, tried again in a moment")
                               .arg(m_storePath)
                               .arg(m_writeOffset));
    const qint64 size = files::fileSize(m_fd);
    QByteArray bytes(qsizetype(std::max<qint64>(size - m_writeOffset, 0)), Qt::Uninitialized);
    bool kept = size >= m_writeOffset && files::readAt(m_fd, m_writeOffset, bytes.data(), bytes.size()) == bytes.size();
    QString why = QStringLiteral("cannot read the damaged end of the store file: %1").arg(files::lastErrorText());
    kept = kept && keepDamagedEnd(bytes.constData(), bytes.size(), &why);
    m_recovery.tried(kept, now());
    if (!kept) return fail(error, why);
    m_recovery.damagedEndKept();
    return true;
}

bool StoreEngine::cutBack()
{
    const bool cut = m_cutHook ? m_cutHook() : files::truncateTo(m_fd, m_writeOffset);
    m_recovery.cutTried(cut);
    return cut;
}

bool StoreEngine::syncStoreFile()
{
    return m_syncHook ? m_syncHook() : files::syncData(m_fd);
}

WriteResult StoreEngine::sync()
{
    if (!hasUnsyncedWrites()) return {};
    QString why;
    const bool synced = filesOpen(&why) && heldFileNamed(&why)
                        && (!m_recovery.fileUnsynced(m_writeOffset) || syncWritten(m_writeOffset, &why)) && syncFolderWhenDue(&why)
                        // What was synced counts only while the name still holds the file it went into.
                        && heldFileNamed(&why);
    return heldBy({synced, synced ? QString() : why}, Holdup::Cause::Disk);
}

// A compaction's rename is on the disk only once the folder is: until then a synced write into the new
// file could come back as the old one after a power cut.
bool StoreEngine::syncFolderWhenDue(QString *error)
{
    if (!m_recovery.folderUnsynced()) return true;
    if (!files::syncFolder(m_folder))
        return fail(error, QStringLiteral("cannot sync the store's folder: %1").arg(files::lastErrorText()));
    m_recovery.folderSynced();
    return true;
}

// Brings the file up to `end` to the disk. After a failed sync the system may have let go of what it
// could not write (Linux reports that once per descriptor, so the next sync succeeds without it): what
// was written since the last good sync is written again from memory first, from the start of its page.
bool StoreEngine::syncWritten(qint64 end, QString *error)
{
    const bool again = m_recovery.syncFailed();
    if (again && !m_recovery.retryMayRun(now())) return fail(error, pacedText());
    bool ok = true;
    if (again) {
        for (qint64 at = m_recovery.syncedUpTo() & ~qint64(4095); ok && at < m_writeOffset;) {
            const qint64 run = std::min(m_image.runFrom(at), m_writeOffset - at);
            ok = files::writeAt(m_fd, at, m_image.at(at), run) == run;
            at += run;
        }
    }
    ok = ok && syncStoreFile();
    if (!ok) {
        fail(error, QStringLiteral("cannot sync the store file: %1").arg(files::lastErrorText()));
        m_recovery.syncFailedNow();
    } else {
        m_recovery.syncedTo(end);
    }
    if (again || !ok) m_recovery.tried(ok, now());
    return ok;
}

} // namespace store
