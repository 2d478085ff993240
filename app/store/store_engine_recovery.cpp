// The store engine mending what a fault left, before anything more is written (the rules are in
// store_recovery.h).

#include "store/store_engine.h"
#include "store/store_files.h"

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
bool StoreEngine::heldFileNamed(QString *error, bool whenDue, bool paced)
{
    if (!m_displaced && whenDue && m_nameCheckedAt >= 0 && now() - m_nameCheckedAt < kNameCheckMs) return true;
    if (!m_displaced && files::names(m_fd, m_storePath)) {
        m_nameCheckedAt = now();
        return true;
    }
    m_displaced = true;
    QString why = QStringLiteral("the store file %1 is no longer the file this store holds (another file took its name); "
                                 "nothing more is written until the store is opened again")
                      .arg(m_storePath);
    QString keptWhy;
    if (!m_keptPath.isEmpty() || keepHeldCopy(&keptWhy, paced))
        why += QStringLiteral("; what it held is kept in %1").arg(m_keptPath);
    else
        why += QStringLiteral("; what it held could not be kept yet: %1").arg(keptWhy);
    return fail(error, why);
}

// Writes everything the store holds, as its image has it, to a new store file beside the old name, synced
// with its folder; the next open of the store takes it back. Each try writes the whole image, so tries
// are paced like any costly retry (paced false: the close's last chance).
bool StoreEngine::keepHeldCopy(QString *error, bool paced)
{
    if (paced && !m_recovery.retryMayRun(now())) return fail(error, QStringLiteral("tried again in a moment"));
    const QString path = freeSiblingPath(QStringLiteral("kept"), format::kStoreExtension);
    int fd = path.isEmpty() ? -1 : files::openPlain(path, files::Open::MakeNew, "the kept copy of the store", error);
    if (fd < 0) {
        m_recovery.tried(false, now());
        return path.isEmpty() ? fail(error, QStringLiteral("no free name beside %1").arg(m_storePath)) : false;
    }
    bool ok = true;
    for (qint64 at = 0; ok && at < m_writeOffset;) {
        const qint64 run = std::min(m_image.runFrom(at), m_writeOffset - at);
        ok = files::writeAt(fd, at, m_image.at(at), run) == run;
        at += run;
    }
    ok = ok && files::syncData(fd) && files::syncFolder(m_folder);
    const int cause = errno;
    files::closeFile(fd);
    m_recovery.tried(ok, now());
    if (!ok) {
        files::removeName(path);
        errno = cause;
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, files::lastErrorText()));
    }
    m_keptPath = path;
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
    if (!filesOpen(&why) || !heldFileNamed(&why)) return {false, why};
    if (m_recovery.fileUnsynced(m_writeOffset) && !syncWritten(m_writeOffset, &why)) return {false, why};
    if (!syncFolderWhenDue(&why)) return {false, why};
    return {};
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
