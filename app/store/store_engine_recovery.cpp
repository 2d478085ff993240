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
    else if (m_recovery.heldCopyKept() || keepHeldCopy(&keptWhy, paced))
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
    bool ok = writeHeldCopy(scratch, error);
    // Something at the kept name now came after this open looked there (a restored backup): it goes aside.
    if (ok && files::exists(kept) && !setAside(kept, error)) ok = false;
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
    return true;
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
// untouched, never read or written. Anything else is moved aside, untouched, and never opened. Each step
// is a rename, so a start cut short anywhere leaves what the next one finishes.
bool StoreEngine::takeBackKeptCopy(QString *error)
{
    // A copy whose try never finished may be whole or half-made: never opened, but kept for the user.
    const QString scratch = keptScratchPath(), kept = keptCopyPath();
    if (files::exists(scratch)) setAside(scratch, nullptr);
    if (!files::exists(kept)) return true;
    if (!readsThrough(kept, nullptr)) {
        setAside(kept, nullptr);
        return true;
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
// end, and holding at least one value.
bool StoreEngine::readsThrough(const QString &path, QString *why) const
{
    int fd = files::openPlain(path, files::Open::Read, "the kept copy of the store", why);
    if (fd < 0) return false;
    const qint64 size = files::fileSize(fd);
    QByteArray bytes(qsizetype(std::max<qint64>(size, 0)), Qt::Uninitialized);
    const bool read = size > 0 && files::readAt(fd, 0, bytes.data(), size) == size;
    files::closeFile(fd);
    if (!read) return fail(why, QStringLiteral("%1 is empty or cannot be read").arg(path));
    QHash<QByteArray, bool> live;
    const format::ReplayResult scanned = format::scan(bytes.constData(), size, [&](const format::FrameView &f, qint64, quint32) {
        live.insert(QByteArray(f.key, qsizetype(f.keySize)), !f.isDeletion);
    });
    if (scanned.decodeFailed || scanned.goodLength != size)
        return fail(why, QStringLiteral("%1 does not read through from byte %2 on").arg(path).arg(scanned.goodLength));
    if (!live.values().contains(true)) return fail(why, QStringLiteral("%1 holds no values").arg(path));
    return true;
}

// Moves what lies at `path` to a free name beside the store, untouched, and names it to the user. A move
// that fails leaves it where it is, never opened.
bool StoreEngine::setAside(const QString &path, QString *error)
{
    const QString aside = freeSiblingPath(QStringLiteral("set-aside"), path.endsWith(QLatin1String(format::kPartExtension))
                                                                              ? format::kPartExtension
                                                                              : format::kStoreExtension);
    if (aside.isEmpty() || !files::moveToFreeName(path, aside))
        return fail(error, QStringLiteral("cannot move %1 aside: %2").arg(path, aside.isEmpty() ? QStringLiteral("no free name") : files::lastErrorText()));
    m_setAsidePaths.append(aside);
    return true;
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
