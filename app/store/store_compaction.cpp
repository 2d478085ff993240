// The store engine's compaction, and the free room beside the file that it needs.

#include "store/store_engine.h"
#include "store/store_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace store {

namespace {
constexpr qint64 kCopyBufferBytes = 64000;
// While the free room as last asked, less what the file grew since, lies within this of the room that
// matters, it is asked again at each write; and in any case after kRoomAskMs.
constexpr qint64 kRoomBand = 1024 * 1024;
constexpr qint64 kRoomAskMs = 1000;
} // namespace

// The live bytes in whole blocks of the file system, and what it keeps to find them: a block for the file
// and one more for each block's worth of block numbers (what a file system without extents needs; one
// with them needs less).
qint64 StoreEngine::compactionRoom(qint64 extra) const
{
    const qint64 block = m_blockSize;
    const qint64 blocks = (m_liveBytes + extra + block - 1) / block;
    const qint64 perMapBlock = block / 4;
    return (blocks + 1 + (blocks + perMapBlock - 1) / perMapBlock) * block;
}

bool StoreEngine::leavesTooLittleRoom(qint64 size, qint64 liveGrowth) const
{
    return m_room >= 0 && m_room - m_grownSinceAsked - size < compactionRoom(std::max<qint64>(liveGrowth, 0));
}

qint64 StoreEngine::freeRoom()
{
    m_room = files::freeRoom(m_folder);
    m_roomAskedAt = now();
    m_grownSinceAsked = 0;
    return m_room;
}

// Whether the room beside the file, after an append of `size` bytes, would fall toward what a compaction
// needs, with dead frames to win room back. The need counts the batch, which may all be live. Twice the
// need is kept free once the dead bytes are worth a copy, so those that pile up meanwhile never take the
// room the copy needs; below that, the copy runs while it still fits at all. A figure the system does not
// give leaves it to the bound on dead bytes.
bool StoreEngine::roomRunsShort(qint64 size)
{
    const qint64 dead = deadBytes();
    if (dead <= 0) return false;
    const qint64 need = compactionRoom(size);
    const qint64 cushion = (dead < need / 4 ? need : 2 * need) + size;
    if (m_room < 0 || m_room - m_grownSinceAsked < cushion + kRoomBand || now() - m_roomAskedAt >= kRoomAskMs) freeRoom();
    return m_room >= 0 && m_room - m_grownSinceAsked < cushion;
}

// Compacts unless an earlier failure says to wait; true when no dead frame is left.
bool StoreEngine::compactWhenDue(bool urgent)
{
    if (!m_recovery.compactionMayRun(now(), m_dead, freeRoom(), urgent || overDeadBound())) return false;
    QString ignored;
    compact(&ignored, urgent);
    return m_dead == 0;
}

WriteResult StoreEngine::compactNow()
{
    QString why;
    const bool compacted = filesOpen(&why) && compact(&why, true);
    writeMovedNotes();
    return {compacted, compacted ? QString() : why};
}

WriteResult StoreEngine::compactPaced()
{
    if (!m_recovery.compactionMayRun(now(), m_dead, freeRoom(), true))
        return {false, QStringLiteral("the last compaction of the store file failed; tried again in a moment")};
    return compactNow();
}

// "<name>.kvsc", then "<name>.2.kvsc" and on.
QString StoreEngine::compactionPathAt(int i) const
{
    return m_storePath.chopped(5) + (i > 1 ? QStringLiteral(".%1").arg(i) : QString()) + QLatin1String(format::kCompactionExtension);
}

QString StoreEngine::freeCompactionPath()
{
    for (int i = 1; i <= kCompactionNames; ++i) {
        const QString path = compactionPathAt(i);
        if (m_foreignCompactionPaths.contains(path)) continue;
        // Whatever lies there goes first (its name only); what cannot go (a folder) is passed over.
        if (!files::exists(path) || files::removeName(path)) return m_compactionPath = path;
    }
    return QString();
}

void StoreEngine::removeLeftoverCompactions()
{
    for (int i = 1; i <= kCompactionNames; ++i) {
        const QString path = compactionPathAt(i);
        if (files::exists(path)) files::removeName(path);
    }
}

// The live values are written from the image, which holds only frames checked at open or written here:
// bytes in the file that changed since are never read, so they can neither crash this nor come back as
// values. whateverTheRoom: tried even where the free-room figure says it cannot fit, as that figure may be
// wrong; a copy that does not fit fails and leaves nothing behind.
bool StoreEngine::compact(QString *error, bool whateverTheRoom)
{
    // What holds writes back holds this too: after a failed sync the file is written again and synced
    // first, and a file that took the store's name is never replaced.
    if (!readyToWrite(error)) return false;
    // One cheap look first: a copy that cannot fit is not started, unless the dead bytes are past their
    // bound, where only trying tells.
    const qint64 room = freeRoom();
    if (room >= 0 && room < compactionRoom() && !whateverTheRoom && !overDeadBound()) {
        m_recovery.compactionFailed(now(), m_dead, compactionRoom(), false);
        m_compactionTrouble.clear();
        return fail(error, QStringLiteral("no room beside the store file to compact it: %1 bytes free, %2 needed").arg(room).arg(compactionRoom()));
    }
    const QList<StoreIndex::Entry *> live = liveEntries();

    // Only a file made here and now is written.
    QString why = QStringLiteral("no name beside the store file is free for its compaction");
    QString plain = QStringLiteral("something it cannot remove (a folder) lies at every name its compaction file can take");
    int out = -1;
    if (!freeCompactionPath().isEmpty()) {
        out = files::openPlain(m_compactionPath, files::Open::MakeNew, "the compaction file", &why);
        if (out < 0) plain = QStringLiteral("the compaction file cannot be made (%1)").arg(files::lastErrorText());
    }
    // A compaction that cannot finish leaves no file behind: on a full disk its part would keep the room
    // every later write needs.
    const bool made = out >= 0;
    const auto discard = [&](const QString &reason, const QString &inPlainWords) {
        const int cause = errno;
        // Only while the name still holds the file made here: another program's file that took it stays.
        if (made && files::names(out, m_compactionPath)) files::removeName(m_compactionPath);
        files::closeFile(out);
        // The disk filled up under it all the same: tried again at once only when clearly more is free.
        const bool room = files::outOfRoom(cause);
        m_recovery.compactionFailed(now(), m_dead, room ? freeRoom() + compactionRoom() / 4 : -1);
        m_compactionTrouble = room ? QString() : inPlainWords;
        errno = cause;
        return fail(error, reason);
    };
    if (out < 0) return discard(why, plain);

    QByteArray output;
    if (!writeLiveFrames(live, out, m_compactionPath, output, &why))
        return discard(why, QStringLiteral("the disk reported an error writing the compaction file (%1)").arg(files::lastErrorText()));
    // On the disk before it takes the store's name, or a power cut could leave that name on a short file.
    if (!files::syncData(out)) {
        const QString cause = files::lastErrorText();
        return discard(QStringLiteral("cannot sync the compaction file: %1").arg(cause),
                       QStringLiteral("the disk reported an error syncing the compaction file (%1)").arg(cause));
    }
    // The compaction file's name may have been taken by another file meanwhile: the rename would then put
    // that one in the store's place.
    if (!files::names(out, m_compactionPath))
        return discard(QStringLiteral("the compaction file %1 was replaced while it was written").arg(m_compactionPath),
                       QStringLiteral("another program put a file at the compaction file's name while it was written"));
    if (!putCompactionInPlace(out, &why)) {
        discard(why, QStringLiteral("the compaction file cannot take the store file's name (%1)").arg(why));
        // Goes on with the old file, which memory still matches.
        if (m_fd < 0) reopenStoreFile(nullptr);
        return false;
    }
    // From here on the store holds the file it wrote, through the descriptor it wrote it with (none yet
    // where the rename needed it closed).
    files::closeFile(m_fd);
    m_fd = std::exchange(out, -1);
    // Memory follows the file that now bears the store's name before anything else can fail.
    qint64 offset = 0;
    for (auto *e : live) {
        const qint64 length = format::readU32(output.constData() + offset);
        e->offset = offset;
        offset += length;
    }
    m_index.syncOffsets();
    m_image.reset(std::move(output));
    m_writeOffset = offset;
    m_liveBytes = offset;
    m_dead = 0;
    m_room = -1;
    m_compactionTrouble.clear();
    // The new file holds every write so far, nothing after them, and is on the disk; the rename is,
    // once the folder is.
    m_recovery.compacted(offset, files::syncFolder(m_folder));
    // A failed open again leaves the store closed to writes until filesOpen manages it.
    if (m_fd < 0 && !reopenStoreFile(error)) return false;
    if (!m_swapTrouble.isEmpty()) return fail(error, std::exchange(m_swapTrouble, QString()));
    if (m_recovery.folderUnsynced()) return fail(error, QStringLiteral("cannot sync the store's folder"));
    return true;
}

// Puts the compaction file at the store's name by swapping the two, so no file that took the name since
// the last look is ever replaced: what comes out of the swap must be the store's own file, and anything
// else goes back where it was, untouched. Where the system cannot swap, the name is looked at and the
// file renamed over it.
bool StoreEngine::putCompactionInPlace(int &out, QString *error)
{
#ifndef Q_OS_WIN
    if (files::exchangeFiles(m_compactionPath, m_storePath)) {
        // What went in must be the file written here (nothing took the compaction file's name just before),
        // and what came out the store's own.
        const files::Named in = files::named(out, m_storePath);
        const files::Named found = in == files::Named::Same ? files::named(m_fd, m_compactionPath) : in;
        const int cause = errno;
        if (found == files::Named::Same) {
            files::removeName(m_compactionPath);
            return true;
        }
        if (!files::exchangeFiles(m_compactionPath, m_storePath)) {
            // The new file stays in place, holding all the store holds, and the one that came out is kept
            // aside and named rather than deleted as a leftover; the compaction says what happened.
            const QString cause = files::lastErrorText();
            const QString aside = freeSiblingPath(QStringLiteral("replaced"), format::kStoreExtension);
            if (!aside.isEmpty() && files::moveToFreeName(m_compactionPath, aside)) {
                movedAside(aside, MovedAside::Replaced);
                m_swapTrouble = QStringLiteral("another file had taken the store's name %1 and could not be put back (%2); it was moved to %3")
                                    .arg(m_storePath, cause, aside);
            } else {
                // Left at the compaction file's name, which no compaction takes or clears this run.
                m_foreignCompactionPaths.append(m_compactionPath);
                m_swapTrouble = QStringLiteral("another file had taken the store's name %1 and could not be put back (%2); it lies at %3")
                                    .arg(m_storePath, cause, m_compactionPath);
            }
            return true;
        }
        if (in != files::Named::Same) return fail(error, QStringLiteral("the compaction file %1 was replaced before it took the store's name").arg(m_compactionPath));
        if (found == files::Named::Other) return heldFileNamed(error);
        errno = cause;
        return fail(error, QStringLiteral("cannot check what the compaction swapped out of %1: %2").arg(m_storePath, files::lastErrorText()));
    }
    if (errno != EINVAL && errno != ENOSYS)
        return fail(error, QStringLiteral("cannot move the compaction file into place: %1").arg(files::lastErrorText()));
#endif
    if (!heldFileNamed(error)) return false;
#ifdef Q_OS_WIN
    // A file open here can be neither renamed nor renamed over: both close, and the store file is opened
    // again by its name once memory says what it holds.
    files::closeFile(out);
    files::closeFile(m_fd);
#else
    Q_UNUSED(out);
#endif
    return files::replaceFile(m_compactionPath, m_storePath)
           || fail(error, QStringLiteral("cannot move the compaction file into place: %1").arg(files::lastErrorText()));
}

QList<StoreIndex::Entry *> StoreEngine::liveEntries()
{
    QList<StoreIndex::Entry *> live;
    live.reserve(m_index.size());
    for (auto &entry : m_index.entries()) live.append(&entry);
    std::sort(live.begin(), live.end(), [](const auto *a, const auto *b) { return a->offset < b->offset; });
    return live;
}

// Writes the live frames, as the image holds them, into the file open as `out` (at `path`) and into
// `output`, which a compaction makes the new image.
bool StoreEngine::writeLiveFrames(const QList<StoreIndex::Entry *> &live, int out, const QString &path, QByteArray &output, QString *error)
{
    output.reserve(qsizetype(m_liveBytes));
    qsizetype flushed = 0;
    qint64 written = 0;
    const auto flush = [&] {
        if (writeCompaction(out, output.constData() + flushed, output.size() - flushed, written)) {
            flushed = output.size();
            return true;
        }
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, files::lastErrorText()));
    };
    for (const auto *e : live) {
        const char *frame = m_image.at(e->offset);
        output.append(frame, qsizetype(format::readU32(frame)));
        if (output.size() - flushed >= kCopyBufferBytes && !flush()) return false;
    }
    return output.size() == flushed || flush();
}

bool StoreEngine::writeCompaction(int fd, const char *data, qint64 size, qint64 &written)
{
    const qint64 room = m_compactionWriteLimit < 0 ? size : std::clamp<qint64>(m_compactionWriteLimit - written, 0, size);
    const qint64 done = room > 0 ? files::writeAt(fd, written, data, room) : 0;
    if (done > 0) written += done;
    if (done == room && room < size) errno = ENOSPC;   // stopped at the limit, as on a full disk
    return done == size;
}

// Opens the store file by its name again, where a failed rename had to close it, and takes it only when
// it is the file the store wrote: the size it wrote (a failed write may have left more), and the file's
// own identity where the system keeps one.
bool StoreEngine::reopenStoreFile(QString *error)
{
    QString why;
    m_fd = files::openPlain(m_storePath, files::Open::Write, "the store file", &why);
    const qint64 size = m_fd >= 0 ? files::fileSize(m_fd) : -1;
    if (m_fd >= 0 && (size == m_writeOffset || (size > m_writeOffset && m_recovery.cutPending()))) return true;
    if (m_fd >= 0) why = QStringLiteral("%1 is not the file this store wrote").arg(m_storePath);
    files::closeFile(m_fd);
    return fail(error, QStringLiteral("cannot open the store file again: %1").arg(why));
}

} // namespace store
