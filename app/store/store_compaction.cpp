// The store engine's compaction, and the free room beside the file that it needs.

#include "store/store_engine.h"
#include "store/store_files.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace store {

namespace {
constexpr qint64 kCopyBufferBytes = 64000;
// Beyond the live values' bytes, what the system may take for the compaction file's own keeping.
constexpr qint64 kCompactionSlack = 16 * 1024;
// While the free room as last asked, less what the file grew since, lies within this of the room that
// matters, it is asked again at each write; and in any case after kRoomAskMs.
constexpr qint64 kRoomBand = 1024 * 1024;
constexpr qint64 kRoomAskMs = 1000;
} // namespace

qint64 StoreEngine::compactionRoom() const
{
    return m_liveBytes + m_liveBytes / 64 + kCompactionSlack;
}

qint64 StoreEngine::freeRoom()
{
    m_room = files::freeRoom(m_folder);
    m_roomAskedAt = now();
    m_grownSinceAsked = 0;
    return m_room;
}

// Whether the room beside the file, after an append of `size` bytes, would fall toward what a compaction
// needs, with enough dead frames to win room back. Twice the need is kept free, so the dead frames that
// pile up meanwhile never take the room the copy needs.
bool StoreEngine::roomRunsShort(qint64 size)
{
    const qint64 dead = m_writeOffset - m_liveBytes;
    const qint64 need = compactionRoom();
    if (dead <= 0 || dead < need / 4) return false;   // too little to win back for a copy of every live value
    const qint64 cushion = 2 * need + size;
    if (m_room < 0 || m_room - m_grownSinceAsked < cushion + kRoomBand || now() - m_roomAskedAt >= kRoomAskMs) freeRoom();
    return m_room >= 0 && m_room - m_grownSinceAsked < cushion;
}

// Compacts unless an earlier failure says to wait; true when no dead frame is left.
bool StoreEngine::compactWhenDue()
{
    if (!m_recovery.compactionMayRun(now(), m_dead, freeRoom())) return false;
    QString ignored;
    compact(&ignored);
    return m_dead == 0;
}

WriteResult StoreEngine::compactNow()
{
    QString why;
    if (!filesOpen(&why) || !compact(&why)) return {false, why};
    return {};
}

bool StoreEngine::compact(QString *error)
{
    // The live frames are copied from the file, so what holds writes back holds this too: after a failed
    // sync they are written again and synced first.
    if (!readyToWrite(error)) return false;
    // One cheap look first: a copy that cannot fit is not started.
    const qint64 room = freeRoom();
    if (room >= 0 && room < compactionRoom()) {
        m_recovery.compactionFailed(now(), m_dead, compactionRoom());
        return fail(error, QStringLiteral("no room beside the store file to compact it: %1 bytes free, %2 needed").arg(room).arg(compactionRoom()));
    }
    QList<StoreIndex::Entry *> live;
    live.reserve(m_index.size());
    for (auto &entry : m_index.entries()) live.append(&entry);
    std::sort(live.begin(), live.end(), [](const auto *a, const auto *b) { return a->offset < b->offset; });

    // Only a file made here and now is written: whatever lies at its path goes first (its name only).
    QString why;
    int out = -1;
    if (!files::exists(m_compactionPath) || files::removeName(m_compactionPath))
        out = files::openPlain(m_compactionPath, files::Open::MakeNew, "the compaction file", &why);
    else
        why = QStringLiteral("cannot delete the old compaction file %1: %2").arg(m_compactionPath, files::lastErrorText());
    // A compaction that cannot finish leaves no file behind: on a full disk its part would keep the room
    // every later write needs.
    const bool made = out >= 0;
    const auto discard = [&](const QString &reason) {
        const int cause = errno;
        files::closeFile(out);
        if (made) files::removeName(m_compactionPath);
        // The disk filled up under it all the same: tried again at once only when clearly more is free.
        m_recovery.compactionFailed(now(), m_dead, files::outOfRoom(cause) ? freeRoom() + compactionRoom() / 4 : -1);
        return fail(error, reason);
    };
    if (out < 0) return discard(why);

    QByteArray output;
    if (!copyLiveFrames(live, out, output, &why)) return discard(why);
    // On the disk before it takes the store's name, or a power cut could leave that name on a short file.
    if (!files::syncData(out)) return discard(QStringLiteral("cannot sync the compaction file: %1").arg(files::lastErrorText()));
    files::closeFile(out);

    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    if (!files::replaceFile(m_compactionPath, m_storePath)) {
        discard(QStringLiteral("cannot move the compaction file into place: %1").arg(files::lastErrorText()));
        // The old file, which memory still matches; when it does not open, the next write tries again.
        reopenStoreFile(nullptr);
        return false;
    }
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
    // The new file holds every write so far, nothing after them, and is on the disk; the rename is,
    // once the folder is.
    m_recovery.compacted(offset, files::syncFolder(m_folder));
    if (!reopenStoreFile(error)) return false;
    if (m_recovery.folderUnsynced()) return fail(error, QStringLiteral("cannot sync the store's folder"));
    return true;
}

// Copies the live frames from the store file into the compaction file, and into `output`, which becomes
// the new image.
bool StoreEngine::copyLiveFrames(const QList<StoreIndex::Entry *> &live, int out, QByteArray &output, QString *error)
{
    const qint64 readLimit = m_compactionReadLimit >= 0 ? m_compactionReadLimit : std::numeric_limits<qint64>::max();
    QByteArray readBuffer(kCopyBufferBytes, Qt::Uninitialized);
    qint64 bufferStart = 0, bufferLength = 0;
    output.reserve(qsizetype(m_liveBytes));
    qsizetype flushed = 0;
    qint64 written = 0;
    const auto flush = [&] {
        if (writeCompaction(out, output.constData() + flushed, output.size() - flushed, written)) {
            flushed = output.size();
            return true;
        }
        return fail(error, QStringLiteral("cannot write the compaction file: %1").arg(files::lastErrorText()));
    };
    for (const auto *e : live) {
        const qint64 length = format::readU32(m_image.at(e->offset));
        const qint64 end = e->offset + length;
        if (e->offset < bufferStart || end > bufferStart + bufferLength) {
            const qint64 want = std::max<qint64>(kCopyBufferBytes, length);
            if (readBuffer.size() < want) readBuffer.resize(want);
            const qint64 allowed = std::max<qint64>(0, std::min(want, readLimit - e->offset));
            const qint64 got = files::readAt(m_readFd, e->offset, readBuffer.data(), allowed);
            bufferStart = e->offset;
            bufferLength = std::max<qint64>(got, 0);
            if (end > bufferStart + bufferLength) return fail(error, QStringLiteral("the store file ended inside a frame during compaction"));
        }
        output.append(readBuffer.constData() + (e->offset - bufferStart), length);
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

bool StoreEngine::reopenStoreFile(QString *error)
{
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    QString why = QStringLiteral("%1 was replaced while it was opened").arg(m_storePath);
    m_writeFd = files::openPlain(m_storePath, files::Open::Write, "the store file", &why);
    if (m_writeFd >= 0) m_readFd = files::openPlain(m_storePath, files::Open::Read, "the store file", &why);
    if (m_readFd >= 0 && files::sameFile(m_readFd, m_writeFd)) return true;
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    return fail(error, QStringLiteral("cannot open the store file again: %1").arg(why));
}

} // namespace store
