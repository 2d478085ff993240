#include "store/store_engine.h"

#include "store/store_files.h"

#include <QDateTime>
#include <QDir>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>

namespace store {

namespace {

constexpr char kStoreFile[] = "the store file";

QString joinPath(const QString &directory, const QString &file)
{
    QString dir = QDir::toNativeSeparators(directory);
    while (dir.size() > 1 && dir.endsWith(QDir::separator())) dir.chop(1);
    return dir + QDir::separator() + file;
}

} // namespace

bool StoreEngine::fail(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

std::unique_ptr<StoreEngine> StoreEngine::open(const QString &name, const QString &directory, QString *error, bool *noRoom)
{
    if (noRoom) *noRoom = false;
    if (directory.isEmpty()) {
        fail(error, QStringLiteral("no directory for the store"));
        return nullptr;
    }
    std::unique_ptr<StoreEngine> engine(new StoreEngine);
    engine->m_name = name.toLower();
    errno = 0;
    if (!engine->openFiles(directory, error)) {
        if (noRoom) *noRoom = files::outOfRoom(errno);
        return nullptr; // the destructor closes what was opened
    }
    return engine;
}

bool StoreEngine::openFiles(const QString &directory, QString *error)
{
    const QString nativeDir = QDir::toNativeSeparators(directory);
    if (!QDir().mkpath(nativeDir))
        return fail(error, QStringLiteral("cannot create the store directory %1: %2").arg(nativeDir, files::lastErrorText()));
    m_folder = QDir(nativeDir).absolutePath();
    m_storePath = joinPath(nativeDir, m_name + QLatin1String(format::kStoreExtension));
    m_lockPath = joinPath(nativeDir, m_name + QLatin1String(format::kLockExtension));
    m_compactionPath = compactionPathAt(1);
    m_blockSize = files::blockSize(m_folder);

    // Take the lock before touching the store's files, so a second process never tidies under the first.
    if (!files::lockExclusive(m_lockPath, m_lockHandle, error)) return false;
    if (!openStoreFile(error) || !replayFile(error)) return false;
    readMovedNotes();
    return true;
}

// Takes back what an earlier run kept, tidies what an interrupted compaction left, then opens the store
// file. This is the one open by name: from here on the store holds that file.
bool StoreEngine::openStoreFile(QString *error)
{
    tidyOwnSecondNames();
    if (!takeBackKeptCopy(error)) return false;
    if (files::exists(m_storePath)) {
        m_fd = files::openPlain(m_storePath, files::Open::Write, kStoreFile, error);
        if (m_fd < 0) return false;
        // Beside a store file, a compaction's file never took its place: it goes.
        removeLeftoverCompactions();
    } else if (files::exists(m_compactionPath) && !files::isFolder(m_compactionPath)) {
        // A folder there is nothing a compaction made: passed over, as a compaction passes over it.
        // Only a plain file with one name takes the store's name, and it is the file then written.
        m_fd = files::openPlain(m_compactionPath, files::Open::Write, "the compaction file", error);
        if (m_fd < 0) return false;
#ifdef Q_OS_WIN
        files::closeFile(m_fd);   // a file open here cannot be renamed; opened again by its new name
#endif
        if (!files::moveToFreeName(m_compactionPath, m_storePath))
            return fail(error, QStringLiteral("cannot move the compaction file %1 into place: %2").arg(m_compactionPath, files::lastErrorText()));
        if (m_fd < 0 && (m_fd = files::openPlain(m_storePath, files::Open::Write, kStoreFile, error)) < 0) return false;
    } else {
        m_fd = files::openPlain(m_storePath, files::Open::WriteOrMake, kStoreFile, error);
        if (m_fd < 0) return false;
    }
    if (!files::names(m_fd, m_storePath))
        return fail(error, QStringLiteral("the store file %1 was replaced while it was opened").arg(m_storePath));
    return true;
}

bool StoreEngine::replayFile(QString *error)
{
    const qint64 size = files::fileSize(m_fd);
    QByteArray bytes(qsizetype(std::max<qint64>(size, 0)), Qt::Uninitialized);
    if (size < 0 || files::readAt(m_fd, 0, bytes.data(), size) != size)
        return fail(error, QStringLiteral("cannot read the store file %1: %2").arg(m_storePath, files::lastErrorText()));

    // The index reads its keys from the image, so the image holds the bytes while they replay.
    m_image.reset(bytes);
    m_index.reserve(qsizetype(size / 128));
    // Each frame's slot is asked for a few frames ahead of its turn, so the index seldom waits on memory.
    struct Pending {
        format::FrameView frame;
        qint64 offset;
        quint32 length;
        quint32 hash;
    };
    constexpr size_t kAhead = 8;
    Pending pending[kAhead];
    size_t seen = 0;
    const format::ReplayResult replay = format::scan(bytes.constData(), size, [&](const format::FrameView &f, qint64 at, quint32 length) {
        Pending &p = pending[seen % kAhead];
        if (seen >= kAhead) applyFrame(p.frame, p.offset, p.length, p.hash);
        p = {f, at, length, m_index.hashKey(f.key, f.keySize)};
        m_index.prefetch(p.hash);
        ++seen;
    });
    for (size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i) {
        const Pending &p = pending[i % kAhead];
        applyFrame(p.frame, p.offset, p.length, p.hash);
    }
    m_index.fit();
    m_image.release();
    if (replay.decodeFailed) {
        m_index.clear();
        return fail(error, QStringLiteral("the store file holds an unreadable frame: %1").arg(replay.error));
    }
    bool damagedEndUnkept = false;
    if (replay.goodLength < size) {
        QString why;
        bool tryLater = false;
        if (keepDamagedEnd(bytes.constData() + replay.goodLength, size - replay.goodLength, &why, &tryLater)) {
            if (!files::truncateTo(m_fd, replay.goodLength))
                return fail(error, QStringLiteral("cannot cut back the damaged end of the store file: %1").arg(files::lastErrorText()));
        } else if (tryLater) {
            // Kept where it is until its copy is made and on the disk (a full disk, a failed sync): the
            // frames before it open, and writes wait.
            damagedEndUnkept = true;
        } else {
            // Without the copy the cut would lose what may still be saved: leave the file as it is.
            return fail(error, why);
        }
        bytes.truncate(qsizetype(replay.goodLength));
    }
    m_image.reset(std::move(bytes));
    m_writeOffset = replay.goodLength;
    m_recovery.opened(damagedEndUnkept);
    // The copy's failure paces its next try like any other.
    if (damagedEndUnkept) m_recovery.tried(false, now());
    m_open = true;
    return true;
}

// A name beside the store file that nothing holds yet: the store's name, the tag, the time and, when
// needed, a number. Empty when none is free.
QString StoreEngine::freeSiblingPath(const QString &tag, const char *extension) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = m_storePath.chopped(5) + u'-' + tag + u'-' + stamp;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString path = stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QLatin1String(extension);
        if (!files::exists(path)) return path;
    }
    return QString();
}

// Copies what the cut-back will drop into a file of its own beside the store, never replacing one, and
// syncs it and its folder: a power cut after the cut must not lose the copy. On failure errno tells why,
// and tryLater whether a later try may succeed (a full disk, a failed sync).
bool StoreEngine::keepDamagedEnd(const char *bytes, qint64 length, QString *error, bool *tryLater)
{
    const QString path = freeSiblingPath(QStringLiteral("unreadable"), format::kDamagedExtension);
    QString why = QStringLiteral("no free name for it");
    if (!path.isEmpty()) {
        int fd = files::openPlain(path, files::Open::MakeNew, "the copy of the damaged end", &why);
        if (fd >= 0) {
            const bool written = files::writeAt(fd, 0, bytes, length) == length;
            const bool kept = written && files::syncData(fd) && files::syncFolder(m_folder);
            const int cause = errno;
            if (tryLater) *tryLater = written || files::outOfRoom(cause);
            files::closeFile(fd);
            if (kept) {
                m_damagedCopyPath = path;
                return true;
            }
            // A part left behind would only keep the room the whole copy needs.
            files::removeName(path);
            errno = cause;
            why = QStringLiteral("cannot %1 %2: %3").arg(written ? QStringLiteral("sync") : QStringLiteral("write"), path, files::lastErrorText());
        }
    }
    const int cause = errno;
    if (tryLater && !*tryLater) *tryLater = files::outOfRoom(cause);
    fail(error, QStringLiteral("cannot keep a copy of the damaged end of the store file %1 (%2)").arg(m_storePath, why));
    errno = cause;
    return false;
}

void StoreEngine::applyFrame(const format::FrameView &frame, qint64 offset, quint32 length, quint32 hash)
{
    qint64 previous = 0;
    const qsizetype at = m_index.find(frame.key, frame.keySize, hash, &previous);
    if (at != StoreIndex::kAbsent) {
        ++m_dead;
        m_liveBytes -= format::readU32(m_image.at(previous));
    }
    if (frame.isDeletion) {
        if (at != StoreIndex::kAbsent) m_index.erase(at);
        return;
    }
    m_liveBytes += length;
    if (at != StoreIndex::kAbsent)
        m_index.repoint(at, offset, nullptr);
    else
        m_index.insert(offset, hash, nullptr);
}

StoreEngine::~StoreEngine()
{
    close();
}

bool StoreEngine::close()
{
    // A failed write's end goes; a damaged end that has no copy yet stays for the next open.
    if (m_recovery.cutPending() && !m_recovery.damagedEndUnkept()) cutBack();
    // Writes taken since the name was last looked at are kept, should another file have taken it: the
    // last chance to keep them, so tried whatever the pace.
    writeMovedNotes();
    if (m_open && m_fd >= 0) heldFileNamed(nullptr, false, false);
    files::closeFile(m_fd);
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
    return m_writeHook ? m_writeHook(data, size) : files::writeAt(m_fd, m_writeOffset, data, size);
}

// The file write happens inside the call: with one thread, the order of calls is the order of the
// queue, and a reader right after a put sees the new value either way.
WriteResult StoreEngine::writeBatch(const Op *ops, qsizetype count, Durability durability)
{
    QString why;
    if (!readyToWrite(&why, durability == Durability::Buffered)) return heldBy({false, why}, Holdup::Cause::Disk);
    Holdup::Cause cause = Holdup::Cause::None;
    WriteResult result = appendBatch(ops, count, durability, &cause);
    // On a full disk the room that earlier values hold is taken back, and the write tried once more, when
    // a compaction may run and fits beside the file. Done when no dead frame is left, even if the folder's
    // sync then failed.
    if (!result && cause == Holdup::Cause::Room && m_dead > 0 && compactWhenDue() && filesOpen(nullptr))
        result = appendBatch(ops, count, durability, &cause);
    // A value the file cannot hold says nothing of the disk.
    if (!result && cause == Holdup::Cause::None) return result;
    heldBy(result, cause);
    writeMovedNotes();
    return result;
}

WriteResult StoreEngine::heldBy(WriteResult result, Holdup::Cause cause)
{
    if (result.ok) {
        if (m_holdup.cause != Holdup::Cause::None) m_holdup = {};
        return result;
    }
    m_holdup = {};
    m_holdup.cause = m_recovery.displaced() ? Holdup::Cause::Replaced : cause;
    switch (m_holdup.cause) {
    case Holdup::Cause::Room: m_holdup.roomNeeded = compactionRoom(); break;
    case Holdup::Cause::Replaced: m_holdup.heldCopyKept = heldCopyStillKept(); break;
    case Holdup::Cause::Compaction: m_holdup.reason = m_compactionTrouble; break;
    default: m_holdup.reason = result.error; break;
    }
    return result;
}

WriteResult StoreEngine::appendBatch(const Op *ops, qsizetype count, Durability durability, Holdup::Cause *cause)
{
    QString why;
    PlacedFrames placed;
    *cause = Holdup::Cause::None;
    if (!encodeBatch(ops, count, placed, &why)) return {false, why};
    if (placed.isEmpty()) return {};
    if (!roomForBatch(placed, &why, cause)) return {false, why};
    const qint64 base = m_writeOffset;
    BatchUndo undo;
    indexBatch(placed, base, undo);
    bool noRoom = false;
    if (!writeBatchFrames(placed.size(), base, durability, &noRoom, &why)) {
        *cause = noRoom ? Holdup::Cause::Room : Holdup::Cause::Disk;
        undoBatch(undo, base);
        // Another file took the name during the sync: what the store held is kept, without this batch.
        if (m_recovery.displaced()) heldFileNamed(&why);
        return {false, why};
    }
    m_writeOffset += qint64(m_buffer.size());
    m_grownSinceAsked += qint64(m_buffer.size());
    // The write stands whatever the compaction does: a failed one only leaves the file longer.
    if (shouldCompact()) compactWhenDue();
    return {};
}

size_t StoreEngine::frameEnd(const PlacedFrames &placed, qsizetype i) const
{
    return i + 1 < placed.size() ? placed[i + 1].start : m_buffer.size();
}

// Encodes the batch into m_buffer first: a value the format cannot hold fails the whole batch before
// anything changes.
bool StoreEngine::encodeBatch(const Op *ops, qsizetype count, PlacedFrames &placed, QString *error)
{
    m_buffer.clear();
    for (const Op *op = ops; op != ops + count; ++op) {
        if (!op->value) {
            // A delete of a missing key writes nothing, also when this batch put or deleted it before.
            const auto earlier = std::find_if(placed.crbegin(), placed.crend(), [&](const Placed &p) { return *p.op->key == *op->key; });
            const bool present = earlier != placed.crend() ? earlier->op->value != nullptr : contains(*op->key);
            if (!present) continue;
        }
        const size_t start = m_buffer.size();
        if (!format::appendFrame(m_buffer, *op->key, op->value, error)) return false;
        placed.append({op, start});
    }
    return true;
}

// Dead frames never take the room a compaction needs, nor pass their bound: with the room beside the file
// running short, the file is compacted before it grows, and while no compaction can run (its pace, or too
// little room) a batch that would leave less room than one needs waits, refused as on a full disk. A batch
// that would take the dead bytes past their bound waits for a compaction too, refused until one succeeds,
// whatever made it fail.
bool StoreEngine::roomForBatch(const PlacedFrames &placed, QString *error, Holdup::Cause *cause)
{
    qint64 replaced = 0, added = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const char *key = m_buffer.data() + placed[i].start + 4;
        const size_t keySize = format::encodedKeySize(key);
        qint64 previous = 0;
        if (m_index.find(key, keySize, m_index.hashKey(key, keySize), &previous) != StoreIndex::kAbsent)
            replaced += format::readU32(m_image.at(previous));
        (placed[i].op->value ? added : replaced) += qint64(frameEnd(placed, i) - placed[i].start);
    }
    const qint64 size = qint64(m_buffer.size());
    if (roomRunsShort(size)) {
        compactWhenDue();
        if (!filesOpen(error)) return false;
        if (m_dead > 0 && leavesTooLittleRoom(size, added - replaced)) {
            // Tried at the pace of writes that wait, whatever the figure says: a wrong figure must not hold
            // writes for good.
            compactWhenDue(true);
            if (!filesOpen(error)) return false;
            if (m_dead > 0 && leavesTooLittleRoom(size, added - replaced)) {
                *cause = Holdup::Cause::Room;
                return waitsForCompaction(error, compactionRoom(std::max<qint64>(added - replaced, 0)));
            }
        }
    }
    if (m_dead == 0 || deadBytes() + replaced <= m_liveBytes - replaced + added + kDeadBytesFloor) return true;
    compactWhenDue(true);
    if (!filesOpen(error)) return false;
    if (m_dead == 0) return true;
    *cause = m_compactionTrouble.isEmpty() ? Holdup::Cause::Room : Holdup::Cause::Compaction;
    return waitsForCompaction(error, compactionRoom());
}

bool StoreEngine::waitsForCompaction(QString *error, qint64 room)
{
    return fail(error, QStringLiteral("no room to write to the store file: its earlier values wait to be compacted, which needs %1 bytes "
                                      "free beside it and a compaction file it can write")
                           .arg(room));
}

// The image takes the frames at the offsets the file will give them, and the index points there at once,
// remembering what each key held before this batch.
void StoreEngine::indexBatch(const PlacedFrames &placed, qint64 base, BatchUndo &undo)
{
    m_image.append(m_buffer.data(), m_buffer.size());
    undo.dead = m_dead;
    undo.live = m_liveBytes;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Placed &p = placed[i];
        const qint64 offset = base + qint64(p.start);
        const char *key = m_buffer.data() + p.start + 4;
        const size_t keySize = format::encodedKeySize(key);
        const quint32 hash = m_index.hashKey(key, keySize);
        qint64 previous = 0;
        const qsizetype at = m_index.find(key, keySize, hash, &previous);
        if (at != StoreIndex::kAbsent) m_liveBytes -= format::readU32(m_image.at(previous));
        if (p.op->value) m_liveBytes += qint64(frameEnd(placed, i) - p.start);
        const bool seen = std::any_of(undo.keys.cbegin(), undo.keys.cend(), [&](const Undo &u) {
            const char *k = m_buffer.data() + (u.keyFrame - base) + 4;
            return u.hash == hash && format::encodedKeySize(k) == keySize && std::memcmp(k, key, keySize) == 0;
        });
        if (!seen) undo.keys.append({offset, hash, at == StoreIndex::kAbsent ? std::nullopt : std::optional(m_index.save(at))});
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
}

// A batch of several frames goes out with its first frame's length zeroed, and that length is written
// last: a write cut short by a kill then leaves the whole batch unreadable, never its first frames.
bool StoreEngine::writeBatchFrames(qsizetype frames, qint64 base, Durability durability, bool *noRoom, QString *error)
{
    const qint64 size = qint64(m_buffer.size());
    const bool several = frames > 1;
    char firstLength[4];
    if (several) {
        std::memcpy(firstLength, m_buffer.data(), 4);
        m_buffer.patchU32(0, 0);
    }
    const qint64 written = appendToFile(m_buffer.data(), size);
    if (written != size || (several && files::writeAt(m_fd, m_writeOffset, firstLength, 4) != 4)) {
        *noRoom = files::outOfRoom(errno);
        return fail(error, QStringLiteral("cannot write to the store file: %1").arg(files::lastErrorText()));
    }
    // A write that must be on the disk before it is reported is undone like a failed one when the sync
    // fails, or when the name no longer holds the file it went into once the sync is done.
    return durability == Durability::Buffered
           || (syncWritten(base + size, error) && syncFolderWhenDue(error) && heldFileNamed(error, false, true, false));
}

// Puts the index back and cuts any torn bytes away, so later appends are not hidden behind them.
void StoreEngine::undoBatch(const BatchUndo &undo, qint64 base)
{
    for (const Undo &u : undo.keys) {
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
    m_dead = undo.dead;
    m_liveBytes = undo.live;
    // What a sync took of the undone frames says nothing of the frames later written in their place.
    m_recovery.cutTo(base);
    // Until the cut succeeds (the next write tries again), a zero frame length right there makes any
    // reader stop before the failed batch, should the program end first.
    if (!cutBack() && files::fileSize(m_fd) > m_writeOffset) {
        const char zeros[4] = {};
        files::writeAt(m_fd, m_writeOffset, zeros, 4);
    }
}

bool StoreEngine::shouldCompact() const
{
    // Bounded by bytes whatever the disk says of its room: a few large values rewritten often never reach
    // the count below before they fill a small disk.
    if (overDeadBound()) return true;
    if (m_dead <= 60) return false;
    return m_index.size() == 0 || double(m_dead) / double(m_index.size()) > 0.15;
}

} // namespace store
