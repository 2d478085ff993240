/*
 * Gives each test its own store directory and simulated disk faults. `TempStore` opens the main
 * store in a temporary directory. `FailingWrites` makes every write fail. `SmallDisk` stands in
 * for the disk layer, modelling capacity, blocks, others' usage and sync behaviour.
 */
#include "support/temp_store.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

TempStore::TempStore()
{
    // Clears any store left open before binding the new directory.
    Store::resetForTesting();
    Store::setHomeDirectory(m_dir.path());
    QString error;
    // A store that does not open aborts the test.
    if (!Store::open(QString::fromLatin1(Store::kMainStore), &error)) qFatal("cannot open the test store: %s", qPrintable(error));
}

TempStore::~TempStore()
{
    Store::resetForTesting();
}

store::StoreEngine *TempStore::engine() const
{
    return Store::box();
}

store::StoreEngine *TempStore::reopen()
{
    // The same sequence as construction, on the same directory, so the files written so far are
    // read back.
    Store::resetForTesting();
    Store::setHomeDirectory(m_dir.path());
    return Store::open();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

std::unique_ptr<store::StoreEngine> openIn(const QTemporaryDir &dir, const QString &name)
{
    QString error;
    auto s = store::StoreEngine::open(name, dir.path(), &error);
    // On failure it warns with the reason and returns a null pointer.
    if (!s) qWarning("open failed: %s", qPrintable(error));
    return s;
}

FailingWrites::FailingWrites(int error)
{
    // The hook ignores what is written and reports -1 with `error` in errno.
    Store::box()->setWriteHookForTesting([error](const char *, qint64) {
        errno = error;
        return qint64(-1);
    });
}

FailingWrites::~FailingWrites()
{
    // Skipped if the store has been closed meanwhile.
    if (store::StoreEngine *engine = Store::box()) engine->setWriteHookForTesting({});
}

SmallDisk::SmallDisk(const QString &folder, qint64 capacity) : m_folder(folder), m_capacity(capacity)
{
    // While this object lives, the store's file layer goes through it.
    store::files::setDiskForTesting(this);
}

SmallDisk::~SmallDisk()
{
    store::files::setDiskForTesting(nullptr);
}

qint64 SmallDisk::folderBytes() const
{
    qint64 total = 0;
    // Each file is counted at its on-disk cost, so with blocks set an empty file still costs one
    // block.
    for (const QFileInfo &file : QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) total += taken(file.size());
    return total;
}

qint64 SmallDisk::taken(qint64 bytes) const
{
    if (m_blockSize <= 0) return bytes;
    // Rounds up to whole blocks and adds one: with 4096-byte blocks, 5000 bytes gives (2 + 1) ×
    // 4096 = 12288.
    return ((bytes + m_blockSize - 1) / m_blockSize + 1) * m_blockSize;
}

int SmallDisk::refuseNewFile(const QString &)
{
    if (m_noNewFiles) return ENOSPC;
    // A new file takes its block of keeping at once.
    return m_blockSize > 0 && free() < m_blockSize ? m_fullError : 0;
}

qint64 SmallDisk::write(int fd, qint64 offset, const char *data, qint64 size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    // Only bytes past the current end use new room. Overwrites inside the file always fit.
    const qint64 growth = std::max<qint64>(offset + size - qint64(info.st_size), 0);
    // Byte mode: the excess over free room is cut. For example, a 100-byte file written at offset
    // 100 with 50 bytes and 30 free gives growth 50, excess 20, and 30 bytes fit.
    qint64 fits = size - std::max<qint64>(growth - std::max<qint64>(free(), 0), 0);
    if (m_blockSize > 0) {
        // Whole blocks: as many bytes as the free blocks hold beyond the file's last one.
        const qint64 end = std::max<qint64>(qint64(info.st_size), offset);
        // Example with 4096-byte blocks: a file of 5000 bytes, a write at 5000 and 4000 bytes free
        // gives no whole free block, so `roomTo` is 8192 and 3192 bytes fit.
        const qint64 roomTo = ((end + m_blockSize - 1) / m_blockSize) * m_blockSize + std::max<qint64>(free(), 0) / m_blockSize * m_blockSize;
        fits = std::clamp<qint64>(roomTo - offset, 0, size);
    }
    // When nothing fits, it fails outright with the configured errno, ENOSPC unless changed.
    if (fits <= 0) {
        errno = m_fullError;
        return -1;
    }
    // Writes only the part that fits, so a caller sees a short count before any error.
    const qint64 n = ::pwrite(fd, data, size_t(fits), off_t(offset));
    if (n > 0) m_written += n;
    return n;
}

bool SmallDisk::syncFolder(const QString &)
{
    if (!m_folderSyncFails) return true;
    errno = EIO;
    return false;
}

std::optional<int> SmallDisk::syncCall(int)
{
    ++m_syncCalls;
    // When not interrupted it returns nullopt. When interrupted it returns -1 with EINTR. Every
    // call is counted either way.
    if (!m_syncInterrupted) return std::nullopt;
    errno = EINTR;
    return -1;
}

Value answer(int i, int bytes)
{
    // The letter cycles with `i` modulo 26, so i = 0 and i = 26 give the same value.
    return Value(QString(bytes, QChar(u'a' + i % 26)));
}
