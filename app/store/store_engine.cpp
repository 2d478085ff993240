#include "store/store_engine.h"

#include "store/store_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <limits>

namespace store {

namespace {

constexpr qint64 kCopyBufferBytes = 64000;
// A compaction that failed is tried again once the dead frames have doubled, or after this long.
constexpr qint64 kCompactionRetryMs = 10000;

// Whether a write failed because the disk (or the user's share of it) is full.
bool outOfRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

QString joinPath(const QString &directory, const QString &file)
{
    QString dir = QDir::toNativeSeparators(directory);
    while (dir.size() > 1 && dir.endsWith(QDir::separator())) dir.chop(1);
    return dir + QDir::separator() + file;
}

bool fail(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

} // namespace

std::unique_ptr<StoreEngine> StoreEngine::open(const QString &name, const QString &directory, QString *error)
{
    if (directory.isEmpty()) {
        fail(error, QStringLiteral("no directory for the store"));
        return nullptr;
    }
    std::unique_ptr<StoreEngine> engine(new StoreEngine);
    engine->m_name = name.toLower();
    if (!engine->openFiles(directory, error)) return nullptr; // the destructor closes what was opened
    return engine;
}

bool StoreEngine::openFiles(const QString &directory, QString *error)
{
    const QString nativeDir = QDir::toNativeSeparators(directory);
    if (!QDir().mkpath(nativeDir)) return fail(error, QStringLiteral("cannot create the store directory"));
    m_storePath = joinPath(nativeDir, m_name + QLatin1String(format::kStoreExtension));
    m_lockPath = joinPath(nativeDir, m_name + QLatin1String(format::kLockExtension));
    m_compactionPath = m_storePath.chopped(5) + QLatin1String(format::kCompactionExtension);

    // Take the lock before touching the store's files, so a second process never tidies under the first.
    if (!files::lockExclusive(m_lockPath, m_lockHandle, error)) return false;

    const bool haveStore = QFileInfo::exists(m_storePath);
    const bool haveCompaction = QFileInfo::exists(m_compactionPath);
    if (haveStore && haveCompaction) {
        if (!QFile::remove(m_compactionPath)) return fail(error, QStringLiteral("cannot delete the leftover compaction file"));
    } else if (!haveStore && haveCompaction) {
        if (!files::replaceFile(m_compactionPath, m_storePath))
            return fail(error, QStringLiteral("cannot move the compaction file into place"));
    }

    m_writeFd = files::openForWriting(m_storePath);
    m_readFd = files::openForRead(m_storePath);
    if (m_writeFd < 0 || m_readFd < 0) return fail(error, QStringLiteral("cannot open the store file: %1").arg(files::lastErrorText()));

    const qint64 size = files::fileSize(m_readFd);
    if (size < 0) return fail(error, QStringLiteral("cannot read the store file"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (files::readAt(m_readFd, 0, bytes.data(), size) != size) return fail(error, QStringLiteral("cannot read the store file"));

    // The index reads its keys from the image, so the image holds the bytes while they replay.
    m_image.reset(bytes);
    m_index.reserve(qsizetype(size / 128));
    // Each frame's slot is asked for a few frames ahead of its turn, so the index seldom waits on memory.
    struct Pending {
        format::FrameView frame;
        qint64 offset;
        quint32 hash;
    };
    constexpr size_t kAhead = 8;
    Pending pending[kAhead];
    size_t seen = 0;
    const format::ReplayResult replay = format::scan(bytes.constData(), size, [&](const format::FrameView &f, qint64 at, quint32) {
        Pending &p = pending[seen % kAhead];
        if (seen >= kAhead) applyFrame(p.frame, p.offset, p.hash);
        p = {f, at, m_index.hashKey(f.key, f.keySize)};
        m_index.prefetch(p.hash);
        ++seen;
    });
    for (size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i) {
        const Pending &p = pending[i % kAhead];
        applyFrame(p.frame, p.offset, p.hash);
    }
    m_index.fit();
    m_image.release();
    if (replay.decodeFailed) {
        m_index.clear();
        return fail(error, QStringLiteral("the store file holds an unreadable frame: %1").arg(replay.error));
    }
    if (replay.goodLength < size) {
        if (!keepDamagedEnd(bytes, replay.goodLength, error)) return false;
        if (!files::truncateTo(m_writeFd, replay.goodLength))
            return fail(error, QStringLiteral("cannot cut back the damaged end of the store file"));
        bytes.truncate(qsizetype(replay.goodLength));
    }
    m_image.reset(std::move(bytes));
    m_writeOffset = replay.goodLength;
    m_syncedUpTo = m_writeOffset;
    m_open = true;
    return true;
}

// Copies what the cut-back will drop into a file of its own beside the store, never replacing one.
bool StoreEngine::keepDamagedEnd(const QByteArray &bytes, qint64 from, QString *error)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = m_storePath.chopped(5) + QStringLiteral("-unreadable-") + stamp;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString path = stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString())
                             + QLatin1String(format::kDamagedExtension);
        int fd = files::openNew(path);
        if (fd < 0) {
            if (QFileInfo::exists(path)) continue;
            break;
        }
        const qint64 length = bytes.size() - from;
        const bool written = files::writeOnce(fd, bytes.constData() + from, length) == length;
        files::closeFile(fd);
        if (!written) {
            QFile::remove(path);
            break;
        }
        m_damagedCopyPath = path;
        return true;
    }
    // Without the copy the cut would lose what may still be saved: leave the file as it is.
    return fail(error, QStringLiteral("cannot keep a copy of the damaged end of the store file"));
}

void StoreEngine::applyFrame(const format::FrameView &frame, qint64 offset, quint32 hash)
{
    const qsizetype at = m_index.find(frame.key, frame.keySize, hash);
    if (frame.isDeletion) {
        if (at != StoreIndex::kAbsent) {
            m_index.erase(at);
            ++m_dead;
        }
    } else if (at != StoreIndex::kAbsent) {
        ++m_dead;
        m_index.repoint(at, offset, nullptr);
    } else {
        m_index.insert(offset, hash, nullptr);
    }
}

StoreEngine::~StoreEngine()
{
    close();
}

bool StoreEngine::close()
{
    if (m_cutPending) cutBack();
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    files::unlock(m_lockHandle, m_open ? m_lockPath : QString());
    const bool wasOpen = m_open;
    m_open = false;
    return wasOpen;
}

Value StoreEngine::get(const StoreKey &key, const Value &fallback) const
{
    qint64 offset = 0;
    const qsizetype at = m_index.find(key, &offset);
    if (at == StoreIndex::kAbsent) return fallback;
    // A number, boolean or null is read straight from its frame, which comparing the key has just brought
    // into cache: keeping it decoded would save nothing and cost a trip to where values are kept.
    Value scalar;
    const char *frame = m_image.at(offset);
    if (format::decodeScalarFrameValue(frame + 4, format::readU32(frame) - 8, scalar)) return scalar;
    return m_index.value(at, offset);
}

bool StoreEngine::contains(const StoreKey &key) const
{
    return m_index.find(key) != StoreIndex::kAbsent;
}

QList<StoreKey> StoreEngine::keys() const
{
    if (!m_sortedKeys) {
        QList<StoreKey> sorted;
        sorted.reserve(m_index.size());
        for (qsizetype i = 0; i < m_index.size(); ++i) sorted.append(format::decodeKey(m_index.keyOf(m_index[i])));
        std::sort(sorted.begin(), sorted.end());
        // Texts made again in key order lie in memory in that order, so a caller that walks the keys and
        // reads each one reads their texts as a stream instead of all over the heap. The first texts are
        // freed only after, or the new ones would reuse their scattered places.
        QList<StoreKey> laidOut;
        laidOut.reserve(sorted.size());
        for (const StoreKey &k : std::as_const(sorted))
            laidOut.append(k.isInt ? k : StoreKey(QString(k.text.constData(), k.text.size())));
        m_sortedKeys = std::move(laidOut);
    }
    return *m_sortedKeys;
}

QStringList StoreEngine::textKeys() const
{
    QStringList out;
    for (const StoreKey &k : keys())
        if (!k.isInt) out.append(k.text);
    return out;
}

WriteResult StoreEngine::put(const StoreKey &key, const Value &value)
{
    const Op op{&key, &value};
    return writeBatch(&op, 1);
}

WriteResult StoreEngine::putAll(const QList<std::pair<StoreKey, Value>> &entries, Durability durability)
{
    QList<Op> ops;
    ops.reserve(entries.size());
    for (const auto &[k, v] : entries) ops.append(Op{&k, &v});
    return writeBatch(ops.constData(), ops.size(), durability);
}

WriteResult StoreEngine::remove(const StoreKey &key)
{
    const Op op{&key, nullptr};
    return writeBatch(&op, 1);
}

WriteResult StoreEngine::removeAll(const QList<StoreKey> &keys)
{
    QList<Op> ops;
    ops.reserve(keys.size());
    for (const auto &k : keys) ops.append(Op{&k, nullptr});
    return writeBatch(ops.constData(), ops.size());
}

qint64 StoreEngine::appendToFile(const char *data, qint64 size)
{
    return m_writeHook ? m_writeHook(data, size) : files::writeAt(m_writeFd, m_writeOffset, data, size);
}

bool StoreEngine::syncStoreFile()
{
    return m_syncHook ? m_syncHook() : files::syncData(m_writeFd);
}

WriteResult StoreEngine::sync()
{
    if (!hasUnsyncedWrites()) return {};
    QString why;
    if (!filesOpen(&why)) return {false, why};
    if (fileUnsynced() && !syncWritten(m_writeOffset))
        return {false, QStringLiteral("cannot sync the store file: %1").arg(files::lastErrorText())};
    if (m_folderUnsynced && !files::syncFolder(QFileInfo(m_storePath).absolutePath()))
        return {false, QStringLiteral("cannot sync the store's folder")};
    m_folderUnsynced = false;
    return {};
}

// Brings the file up to `end` to the disk. After a failed sync the system may have let go of what it
// could not write (Linux reports that once per descriptor, so the next sync succeeds without it): what
// was written since the last good sync is written again from memory first, from the start of its page.
bool StoreEngine::syncWritten(qint64 end)
{
    if (m_syncFailed) {
        for (qint64 at = m_syncedUpTo & ~qint64(4095); at < m_writeOffset;) {
            const qint64 run = std::min(m_image.runFrom(at), m_writeOffset - at);
            if (files::writeAt(m_writeFd, at, m_image.at(at), run) != run) return false;
            at += run;
        }
    }
    if (!syncStoreFile()) {
        m_syncFailed = true;
        return false;
    }
    m_syncFailed = false;
    m_syncedUpTo = end;
    return true;
}

bool StoreEngine::cutBack()
{
    m_cutPending = !(m_cutHook ? m_cutHook() : files::truncateTo(m_writeFd, m_writeOffset));
    return !m_cutPending;
}

// The store file is opened again when a compaction could not reopen it.
bool StoreEngine::filesOpen(QString *error)
{
    if (!m_open) return fail(error, QStringLiteral("the store is closed"));
    return (m_writeFd >= 0 && m_readFd >= 0) || reopenStoreFile(error);
}

// Mends what an earlier failure left before anything more is written: a failed write's end that could not
// be cut away is cut now, or a shorter append would leave its rest behind the new frames.
bool StoreEngine::readyToWrite(QString *error)
{
    if (!filesOpen(error)) return false;
    if (m_cutPending && !cutBack())
        return fail(error, QStringLiteral("cannot cut a failed write off the store file: %1").arg(files::lastErrorText()));
    return true;
}

// The file write happens inside the call: with one thread, the order of calls is the order of the
// queue, and a reader right after a put sees the new value either way.
WriteResult StoreEngine::writeBatch(const Op *ops, qsizetype count, Durability durability)
{
    QString why;
    if (!readyToWrite(&why)) return {false, why};
    bool noRoom = false;
    WriteResult result = appendBatch(ops, count, durability, &noRoom);
    // On a full disk the room that earlier values hold is taken back, and the write tried once more. Not
    // held back by an earlier failure: on a disk still full the try ends at its first write.
    if (!result && noRoom && m_dead > 0) {
        compact(&why);
        // Done when no dead frame is left, even if the folder's sync then failed.
        if (m_dead == 0 && filesOpen(nullptr)) result = appendBatch(ops, count, durability, &noRoom);
    }
    return result;
}

WriteResult StoreEngine::appendBatch(const Op *ops, qsizetype count, Durability durability, bool *noRoom)
{
    // Encode first: a value the format cannot hold fails the whole batch before anything changes.
    m_buffer.clear();
    struct Placed { const Op *op; size_t start; };
    QVarLengthArray<Placed, 8> placed;
    for (const Op *op = ops; op != ops + count; ++op) {
        if (!op->value) {
            // A delete of a missing key writes nothing, also when this batch put or deleted it before.
            const auto earlier = std::find_if(placed.crbegin(), placed.crend(), [&](const Placed &p) { return *p.op->key == *op->key; });
            const bool present = earlier != placed.crend() ? earlier->op->value != nullptr : contains(*op->key);
            if (!present) continue;
        }
        const size_t start = m_buffer.size();
        QString why;
        if (!format::appendFrame(m_buffer, *op->key, op->value, &why)) return {false, why};
        placed.append({op, start});
    }
    if (placed.isEmpty()) return {};

    // The image takes the frames at the offsets the file will give them, and the index points there at
    // once, remembering what each key held before this batch.
    const qint64 base = m_writeOffset;
    m_image.append(m_buffer.data(), m_buffer.size());
    struct Undo { qint64 keyFrame; quint32 hash; std::optional<StoreIndex::Saved> previous; };
    QVarLengthArray<Undo, 4> undo;
    const int deadBefore = m_dead;
    for (const Placed &p : placed) {
        const qint64 offset = base + qint64(p.start);
        const char *key = m_buffer.data() + p.start + 4;
        const size_t keySize = format::encodedKeySize(key);
        const quint32 hash = m_index.hashKey(key, keySize);
        const qsizetype at = m_index.find(key, keySize, hash);
        const bool seen = std::any_of(undo.cbegin(), undo.cend(), [&](const Undo &u) {
            const char *k = m_buffer.data() + (u.keyFrame - base) + 4;
            return u.hash == hash && format::encodedKeySize(k) == keySize && std::memcmp(k, key, keySize) == 0;
        });
        if (!seen) undo.append({offset, hash, at == StoreIndex::kAbsent ? std::nullopt : std::optional(m_index.save(at))});
        if (p.op->value) {
            if (at != StoreIndex::kAbsent) {
                ++m_dead;
                m_index.repoint(at, offset, p.op->value);
            } else {
                m_index.insert(offset, hash, p.op->value);
                m_sortedKeys.reset();
            }
        } else if (at != StoreIndex::kAbsent) {
            ++m_dead;
            m_index.erase(at);
            m_sortedKeys.reset();
        }
    }

    // A batch of several frames goes out with its first frame's length zeroed, and that length is written
    // last: a write cut short by a kill then leaves the whole batch unreadable, never its first frames.
    const qint64 size = qint64(m_buffer.size());
    const bool several = placed.size() > 1;
    char firstLength[4];
    if (several) {
        std::memcpy(firstLength, m_buffer.data(), 4);
        m_buffer.patchU32(0, 0);
    }
    const qint64 written = appendToFile(m_buffer.data(), size);
    const bool appended = written == size && (!several || files::writeAt(m_writeFd, m_writeOffset, firstLength, 4) == 4);
    // A write that must be on the disk before it is reported is undone like a failed one when the sync fails.
    if (!appended || (durability == Durability::Synced && !syncWritten(base + size))) {
        *noRoom = outOfRoom(errno);
        const QString why = (appended ? QStringLiteral("cannot sync the store file: %1") : QStringLiteral("cannot write to the store file: %1"))
                                .arg(files::lastErrorText());
        // Put the index back and cut any torn bytes away, so later appends are not hidden behind them.
        for (const Undo &u : undo) {
            const char *key = m_image.at(u.keyFrame) + 4;
            const size_t keySize = format::encodedKeySize(key);
            const qsizetype at = m_index.find(key, keySize, u.hash);
            if (u.previous && at != StoreIndex::kAbsent)
                m_index.restore(at, *u.previous);
            else if (u.previous)
                m_index.insert(u.previous->offset, u.hash, u.previous->held());
            else if (at != StoreIndex::kAbsent)
                m_index.erase(at);
        }
        m_image.truncate(base);
        m_sortedKeys.reset();
        m_dead = deadBefore;
        // Until the cut succeeds (the next write tries again), a zero frame length right there makes any
        // reader stop before the failed batch, should the program end first.
        if (!cutBack() && files::fileSize(m_writeFd) > m_writeOffset) {
            const char zeros[4] = {};
            files::writeAt(m_writeFd, m_writeOffset, zeros, 4);
        }
        return {false, why};
    }
    m_writeOffset += size;

    // The write stands whatever the compaction does: a failed one only leaves the file longer.
    if (shouldCompact()) {
        QString ignored;
        compact(&ignored);
    }
    return {};
}

bool StoreEngine::shouldCompact() const
{
    if (m_dead <= 60 || !compactionMayRun()) return false;
    return m_index.size() == 0 || double(m_dead) / double(m_index.size()) > 0.15;
}

bool StoreEngine::compactionMayRun() const
{
    return !m_compactionFailedAt.isValid() || m_dead >= m_compactionRetryDead || m_compactionFailedAt.hasExpired(kCompactionRetryMs);
}

void StoreEngine::compactionFailed()
{
    m_compactionRetryDead = 2 * m_dead;
    m_compactionFailedAt.start();
}

WriteResult StoreEngine::compactNow()
{
    QString why;
    if (!filesOpen(&why) || !compact(&why)) return {false, why};
    return {};
}

bool StoreEngine::compact(QString *error)
{
    // The live frames are copied from the file, which after a failed sync may have lost them: they are
    // written again and synced first.
    if (m_syncFailed && !syncWritten(m_writeOffset)) {
        compactionFailed();
        return fail(error, QStringLiteral("cannot sync the store file: %1").arg(files::lastErrorText()));
    }
    QList<StoreIndex::Entry *> live;
    live.reserve(m_index.size());
    for (auto &entry : m_index.entries()) live.append(&entry);
    std::sort(live.begin(), live.end(), [](const auto *a, const auto *b) { return a->offset < b->offset; });

    int out = files::openTruncated(m_compactionPath);
    // A compaction that cannot finish leaves no file behind: on a full disk its part would keep the room
    // every later write needs.
    auto discard = [&] {
        files::closeFile(out);
        QFile::remove(m_compactionPath);
        compactionFailed();
    };
    if (out < 0) {
        discard();
        return fail(error, QStringLiteral("cannot create the compaction file"));
    }

    // The live frames are copied from the file itself, and what is written becomes the new image.
    const qint64 readLimit = m_compactionReadLimit >= 0 ? m_compactionReadLimit : std::numeric_limits<qint64>::max();
    QByteArray readBuffer(kCopyBufferBytes, Qt::Uninitialized);
    qint64 bufferStart = 0, bufferLength = 0;
    qint64 liveBytes = 0;
    for (const auto *e : live) liveBytes += format::readU32(m_image.at(e->offset));
    QByteArray output;
    output.reserve(qsizetype(liveBytes));
    qsizetype flushed = 0;
    qint64 written = 0;
    bool ok = true;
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
            if (end > bufferStart + bufferLength) {
                ok = fail(error, QStringLiteral("the store file ended inside a frame during compaction"));
                break;
            }
        }
        output.append(readBuffer.constData() + (e->offset - bufferStart), length);
        if (output.size() - flushed >= kCopyBufferBytes) {
            if (!writeCompaction(out, output.constData() + flushed, output.size() - flushed, written)) {
                ok = fail(error, QStringLiteral("cannot write the compaction file"));
                break;
            }
            flushed = output.size();
        }
    }
    if (ok && output.size() > flushed && !writeCompaction(out, output.constData() + flushed, output.size() - flushed, written))
        ok = fail(error, QStringLiteral("cannot write the compaction file"));
    // On the disk before it takes the store's name, or a power cut could leave that name on a short file.
    if (ok && !files::syncData(out)) ok = fail(error, QStringLiteral("cannot sync the compaction file"));
    if (!ok) {
        discard();
        return false;
    }
    files::closeFile(out);

    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    if (!files::replaceFile(m_compactionPath, m_storePath)) {
        discard();
        // The old file, which memory still matches; when it does not open, the next write tries again.
        reopenStoreFile(nullptr);
        return fail(error, QStringLiteral("cannot move the compaction file into place"));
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
    m_dead = 0;
    m_compactionFailedAt.invalidate();
    // The new file holds every write so far, nothing after them, and is on the disk; the rename is,
    // once the folder is.
    m_cutPending = false;
    m_syncedUpTo = offset;
    m_syncFailed = false;
    m_folderUnsynced = !files::syncFolder(QFileInfo(m_storePath).absolutePath());
    if (!reopenStoreFile(error)) return false;
    if (m_folderUnsynced) return fail(error, QStringLiteral("cannot sync the store's folder"));
    return true;
}

bool StoreEngine::writeCompaction(int fd, const char *data, qint64 size, qint64 &written)
{
    const qint64 room = m_compactionWriteLimit < 0 ? size : std::clamp<qint64>(m_compactionWriteLimit - written, 0, size);
    const qint64 done = room > 0 ? files::writeOnce(fd, data, room) : -1;
    if (done > 0) written += done;
    return done == size;
}

bool StoreEngine::reopenStoreFile(QString *error)
{
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    m_writeFd = files::openForWriting(m_storePath);
    m_readFd = files::openForRead(m_storePath);
    if (m_writeFd >= 0 && m_readFd >= 0) return true;
    const QString why = QStringLiteral("cannot open the store file again: %1").arg(files::lastErrorText());
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    return fail(error, why);
}

} // namespace store
