#include "store/store_engine.h"

#include "store/store_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>

namespace store {

namespace {

constexpr qint64 kCopyBufferBytes = 64000;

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

    m_writeFd = files::openForAppend(m_storePath);
    m_readFd = files::openForRead(m_storePath);
    if (m_writeFd < 0 || m_readFd < 0) return fail(error, QStringLiteral("cannot open the store file: %1").arg(files::lastErrorText()));

    const qint64 size = files::fileSize(m_readFd);
    if (size < 0) return fail(error, QStringLiteral("cannot read the store file"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (files::readAt(m_readFd, 0, bytes.data(), size) != size) return fail(error, QStringLiteral("cannot read the store file"));

    m_index.reserve(qsizetype(size / 64));
    const format::ReplayResult replay = format::replay(bytes.constData(), size, [this](format::Frame &&f, qint64 at, quint32 len) {
        applyFrame(std::move(f), at, len);
    });
    if (replay.decodeFailed) return fail(error, QStringLiteral("the store file holds an unreadable frame: %1").arg(replay.error));
    if (replay.goodLength < size && !files::truncateTo(m_writeFd, replay.goodLength))
        return fail(error, QStringLiteral("cannot cut back the damaged end of the store file"));
    m_writeOffset = replay.goodLength;
    m_open = true;
    return true;
}

void StoreEngine::applyFrame(format::Frame &&frame, qint64 offset, quint32 length)
{
    if (frame.isDeletion) {
        if (m_index.remove(frame.key)) ++m_dead;
        return;
    }
    auto it = m_index.find(frame.key);
    if (it != m_index.end()) {
        ++m_dead;
        *it = Entry{std::move(frame.value), offset, length};
    } else {
        m_index.insert(std::move(frame.key), Entry{std::move(frame.value), offset, length});
    }
}

StoreEngine::~StoreEngine()
{
    close();
}

bool StoreEngine::close()
{
    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    const bool hadLock = m_lockHandle != -1;
    files::unlock(m_lockHandle);
    if (hadLock && m_open) QFile::remove(m_lockPath);
    const bool wasOpen = m_open;
    m_open = false;
    return wasOpen;
}

Value StoreEngine::get(const StoreKey &key, const Value &fallback) const
{
    auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? fallback : it->value;
}

bool StoreEngine::contains(const StoreKey &key) const
{
    return m_index.contains(key);
}

QList<StoreKey> StoreEngine::keys() const
{
    if (!m_sortedKeys) {
        QList<StoreKey> sorted = m_index.keys();
        std::sort(sorted.begin(), sorted.end());
        m_sortedKeys = std::move(sorted);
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
    return writeBatch({Op{key, &value}});
}

WriteResult StoreEngine::putAll(const QList<std::pair<StoreKey, Value>> &entries)
{
    QList<Op> ops;
    ops.reserve(entries.size());
    for (const auto &[k, v] : entries) ops.append(Op{k, &v});
    return writeBatch(ops);
}

WriteResult StoreEngine::remove(const StoreKey &key)
{
    return writeBatch({Op{key, nullptr}});
}

WriteResult StoreEngine::removeAll(const QList<StoreKey> &keys)
{
    QList<Op> ops;
    ops.reserve(keys.size());
    for (const auto &k : keys) ops.append(Op{k, nullptr});
    return writeBatch(ops);
}

qint64 StoreEngine::appendToFile(const char *data, qint64 size)
{
    return m_writeHook ? m_writeHook(data, size) : files::writeOnce(m_writeFd, data, size);
}

// The file write happens inside the call: with one thread, the order of calls is the order of the
// queue, and a reader right after a put sees the new value either way.
WriteResult StoreEngine::writeBatch(const QList<Op> &ops)
{
    if (!m_open) return {false, QStringLiteral("the store is closed")};
    if (m_broken) return {false, QStringLiteral("the store file could not be repaired after a failed write")};

    // Encode first: a value the format cannot hold fails the whole batch before anything changes.
    m_buffer.clear();
    struct Placed { const Op *op; size_t start; quint32 length; };
    QList<Placed> placed;
    placed.reserve(ops.size());
    QSet<StoreKey> deletedInBatch;
    for (const Op &op : ops) {
        if (!op.value) {
            // A delete of a missing key writes nothing, also when this batch put it first.
            const bool present = m_index.contains(op.key) || std::any_of(placed.cbegin(), placed.cend(), [&](const Placed &p) {
                return p.op->key == op.key;
            });
            if (!present || deletedInBatch.contains(op.key)) continue;
        }
        const size_t start = m_buffer.size();
        QString why;
        if (!format::appendFrame(m_buffer, op.key, op.value, &why)) return {false, why};
        placed.append({&op, start, quint32(m_buffer.size() - start)});
        if (op.value) deletedInBatch.remove(op.key); else deletedInBatch.insert(op.key);
    }
    if (placed.isEmpty()) return {};

    // Apply to the index at once, remembering what each key held before this batch.
    QVarLengthArray<std::pair<StoreKey, std::optional<Entry>>, 4> undo;
    const int deadBefore = m_dead;
    for (const Placed &p : placed) {
        const StoreKey &key = p.op->key;
        auto it = m_index.find(key);
        if (std::none_of(undo.cbegin(), undo.cend(), [&](const auto &u) { return u.first == key; }))
            undo.append({key, it == m_index.end() ? std::nullopt : std::optional<Entry>(*it)});
        if (p.op->value) {
            if (it != m_index.end()) {
                ++m_dead;
                *it = Entry{*p.op->value, -1, 0};
            } else {
                m_index.insert(key, Entry{*p.op->value, -1, 0});
                m_sortedKeys.reset();
            }
        } else if (it != m_index.end()) {
            ++m_dead;
            m_index.erase(it);
            m_sortedKeys.reset();
        }
    }

    const qint64 size = qint64(m_buffer.size());
    const qint64 written = appendToFile(m_buffer.data(), size);
    if (written != size) {
        const QString why = QStringLiteral("cannot write to the store file: %1").arg(files::lastErrorText());
        // Put the index back and cut any torn bytes away, so later appends are not hidden behind them.
        for (const auto &[key, previous] : undo) {
            if (previous)
                m_index.insert(key, *previous);
            else
                m_index.remove(key);
        }
        m_sortedKeys.reset();
        m_dead = deadBefore;
        if (written > 0 && !files::truncateTo(m_writeFd, m_writeOffset)) m_broken = true;
        return {false, why};
    }

    // The live frame of a key is its last one in the batch.
    for (qsizetype i = placed.size() - 1; i >= 0; --i) {
        const Placed &p = placed[i];
        const bool laterFrame = std::any_of(placed.cbegin() + i + 1, placed.cend(), [&](const Placed &q) { return q.op->key == p.op->key; });
        if (laterFrame || !p.op->value) continue;
        auto it = m_index.find(p.op->key);
        if (it != m_index.end()) {
            it->offset = m_writeOffset + qint64(p.start);
            it->length = p.length;
        }
    }
    m_writeOffset += size;

    if (shouldCompact()) {
        QString why;
        if (!compact(&why)) return {false, why};
    }
    return {};
}

bool StoreEngine::shouldCompact() const
{
    if (m_compactionDisabled || m_dead <= 60) return false;
    return m_index.isEmpty() || double(m_dead) / double(m_index.size()) > 0.15;
}

bool StoreEngine::compact(QString *error)
{
    QList<Entry *> live;
    live.reserve(m_index.size());
    for (auto &entry : m_index)
        if (entry.offset >= 0) live.append(&entry);
    std::sort(live.begin(), live.end(), [](const Entry *a, const Entry *b) { return a->offset < b->offset; });

    int out = files::openTruncated(m_compactionPath);
    if (out < 0) {
        m_compactionDisabled = true;
        return fail(error, QStringLiteral("cannot create the compaction file"));
    }

    const qint64 readLimit = m_compactionReadLimit >= 0 ? m_compactionReadLimit : std::numeric_limits<qint64>::max();
    QByteArray readBuffer(kCopyBufferBytes, Qt::Uninitialized);
    qint64 bufferStart = 0, bufferLength = 0;
    QByteArray output;
    output.reserve(kCopyBufferBytes * 2);
    bool ok = true;
    for (const Entry *e : live) {
        const qint64 end = e->offset + e->length;
        if (e->offset < bufferStart || end > bufferStart + bufferLength) {
            const qint64 want = std::max<qint64>(kCopyBufferBytes, e->length);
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
        output.append(readBuffer.constData() + (e->offset - bufferStart), e->length);
        if (output.size() >= kCopyBufferBytes) {
            if (files::writeOnce(out, output.constData(), output.size()) != output.size()) {
                ok = fail(error, QStringLiteral("cannot write the compaction file"));
                break;
            }
            output.clear();
        }
    }
    if (ok && !output.isEmpty() && files::writeOnce(out, output.constData(), output.size()) != output.size())
        ok = fail(error, QStringLiteral("cannot write the compaction file"));
    files::closeFile(out);
    if (!ok) {
        m_compactionDisabled = true;
        return false;
    }

    files::closeFile(m_readFd);
    files::closeFile(m_writeFd);
    const bool moved = files::replaceFile(m_compactionPath, m_storePath);
    if (!reopenStoreFile(error)) return false;
    if (!moved) {
        m_compactionDisabled = true;
        return fail(error, QStringLiteral("cannot move the compaction file into place"));
    }
    qint64 offset = 0;
    for (Entry *e : live) {
        e->offset = offset;
        offset += e->length;
    }
    m_writeOffset = offset;
    m_dead = 0;
    return true;
}

bool StoreEngine::reopenStoreFile(QString *error)
{
    m_writeFd = files::openForAppend(m_storePath);
    m_readFd = files::openForRead(m_storePath);
    if (m_writeFd < 0 || m_readFd < 0) {
        m_broken = true;
        m_compactionDisabled = true;
        return fail(error, QStringLiteral("cannot reopen the store file"));
    }
    return true;
}

} // namespace store
