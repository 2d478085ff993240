// What other programs, the disk and the system do to the store's file: bytes changed under it, another
// file put at its name, a free-room figure that is wrong, a sync that never ends, an earlier run whose
// sync failed. The store must never crash, lose what it acknowledged, or fill the disk for good.

#include "store/store_engine.h"
#include "store/store_files.h"
#include "store/store_recovery.h"
#include "support/temp_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <sys/resource.h>
#include <unistd.h>

using store::StoreEngine;

namespace {

QByteArray randomBytes(qsizetype size)
{
    std::mt19937 rng(76);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out) c = char(rng());
    return out;
}

// Renames another file onto the store's name the first time the compaction file is written, as a program
// that restores files in the folder might while the store compacts.
class RenameDuringCompaction : public store::files::DiskForTesting {
public:
    RenameDuringCompaction(QString from, QString storePath, QString compactionPath)
        : m_from(std::move(from)), m_storePath(std::move(storePath)), m_compactionPath(std::move(compactionPath))
    {
        store::files::setDiskForTesting(this);
    }
    ~RenameDuringCompaction() override { store::files::setDiskForTesting(nullptr); }
    qint64 write(int fd, qint64 offset, const char *data, qint64 size) override
    {
        if (!m_done && store::files::names(fd, m_compactionPath)) {
            m_done = std::rename(QFile::encodeName(m_from).constData(), QFile::encodeName(m_storePath).constData()) == 0;
        }
        return qint64(::pwrite(fd, data, size_t(size), off_t(offset)));
    }
    qint64 freeRoom(const QString &) override { return -1; }
    int refuseNewFile(const QString &) override { return 0; }
    bool renamed() const { return m_done; }

private:
    QString m_from, m_storePath, m_compactionPath;
    bool m_done = false;
};

// The files as they are, with one fault a test turns on: by default the disk passes every call through.
class FaultyDisk : public store::files::DiskForTesting {
public:
    FaultyDisk() { store::files::setDiskForTesting(this); }
    ~FaultyDisk() override { store::files::setDiskForTesting(nullptr); }
    qint64 write(int fd, qint64 offset, const char *data, qint64 size) override
    {
        return qint64(::pwrite(fd, data, size_t(size), off_t(offset)));
    }
    qint64 freeRoom(const QString &) override { return -1; }
    int refuseNewFile(const QString &) override { return 0; }
    // The path a descriptor is open at, as the system names it now.
    static QString pathOf(int fd) { return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)); }
};

// A look at what the file at `path` is fails with EIO, `times` times.
class LookFailsOnce : public FaultyDisk {
public:
    explicit LookFailsOnce(QString path, int times = 1) : m_path(std::move(path)), m_times(times) {}
    int lookFails(const QString &path) override { return path == m_path && m_times-- > 0 ? EIO : 0; }

private:
    QString m_path;
    int m_times;
};

// The bytes of a whole store of `count` values "<prefix>_<i>", made in a folder of its own: what a kept
// copy holds.
QByteArray wholeStore(const QString &prefix, int count, int bytes)
{
    QTemporaryDir elsewhere;
    auto s = openIn(elsewhere);
    for (int i = 0; i < count; ++i)
        if (!s->put(QStringLiteral("%1_%2").arg(prefix).arg(i), answer(i, bytes)).ok) return {};
    return fileBytes(s->storeFilePath());
}

// A store in `dir` holding `count` values "hand_in_<i>", closed; its file's path.
QString storeOfHandIns(const QTemporaryDir &dir, int count, int bytes)
{
    auto s = openIn(dir);
    for (int i = 0; i < count; ++i)
        if (!s->put(QStringLiteral("hand_in_%1").arg(i), answer(i, bytes)).ok) return {};
    return s->storeFilePath();
}

// A store in `dir` whose retries are paced by `clock` (milliseconds), which the test moves.
std::unique_ptr<StoreEngine> openWithClock(const QTemporaryDir &dir, const qint64 &clock)
{
    auto store = openIn(dir);
    if (store) store->setClockForTesting([&clock] { return clock; });
    return store;
}

// The most memory the process has held so far.
long peakMemoryKB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestStoreOutside : public QObject {
    Q_OBJECT
private slots:
    // Another program (or a bad sector) changes four bytes of the file after the open: the frame length
    // at its start, or the middle of a live value. A compaction writes what the store checked at the open,
    // so nothing crashes and every value comes back as it was put, also after a restart.
    void bytesChangedInTheFileNeverReachACompaction_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("ffffffff at offset 0") << true;
        QTest::newRow("inside a live frame's body") << false;
    }
    void bytesChangedInTheFileNeverReachACompaction()
    {
        QFETCH(bool, atStart);
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->put("first", answer(25, 300)).ok);
        for (int i = 0; i < 20; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), answer(i, 200)).ok);
        for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), answer(i + 5, 200)).ok);
        const QString path = s->storeFilePath();
        const qint64 at = atStart ? 0 : fileBytes(path).indexOf(QByteArray(200, 't')) + 50;   // k19's value
        QVERIFY(at >= 0);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(at);
            file.write("\xff\xff\xff\xff", 4);
        }

        const auto compaction = s->compactNow();
        QVERIFY2(compaction.ok, qPrintable(compaction.error));
        QCOMPARE(s->deadFrames(), 0);
        const auto check = [](StoreEngine &store) {
            QCOMPARE(store.size(), 21);
            QCOMPARE(store.get("first"), answer(25, 300));
            for (int i = 0; i < 20; ++i) QCOMPARE(store.get(QStringLiteral("k%1").arg(i)), answer(i < 10 ? i + 5 : i, 200));
        };
        check(*s);
        s.reset();
        s = openIn(dir);
        QVERIFY(s);
        QVERIFY(s->damagedCopyPath().isEmpty());
        check(*s);
    }

    // A program that renames files in the store's folder puts a plain file of its own at the store's name:
    // onto it between two writes, in a swap that moves the store's file away, or while a compaction runs.
    // That file is never written, copied or taken as the store: its bytes stay as they were. The store
    // refuses writes with an error naming the path, and keeps all it acknowledged in a store file beside
    // it. A restart by the store's own name takes that copy back and moves the other file aside unchanged.
    void anotherFileAtTheStoreNameIsNeverTaken_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("renamed onto it between two writes") << 0;
        QTest::newRow("swapped with it between two writes") << 1;
        QTest::newRow("renamed onto it during a compaction") << 2;
    }
    void anotherFileAtTheStoreNameIsNeverTaken()
    {
        QFETCH(int, how);
        QTemporaryDir dir;
        auto s = openIn(dir);
        s->setClockForTesting([] { return qint64(0); });
        for (int i = 0; i < 30; ++i) QVERIFY(s->put(QStringLiteral("hand_in_%1").arg(i), answer(i, 1000)).ok);
        for (int i = 0; i < 5; ++i) QVERIFY(s->put(QStringLiteral("hand_in_%1").arg(i), answer(i + 1, 1000)).ok);
        const QString path = s->storeFilePath();
        const QString other = dir.filePath(QStringLiteral("restored-copy.bin"));
        const QByteArray foreign = randomBytes(50 * 1024);
        writeBytes(other, foreign);

        if (how == 0) {
            QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        } else if (how == 1) {
            QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("moved-away.bin"))));
            QVERIFY(QFile::rename(other, path));
        } else {
            RenameDuringCompaction disk(other, path, s->compactionFilePath());
            const auto compaction = s->compactNow();
            QVERIFY(disk.renamed());
            QVERIFY(!compaction.ok);
            QVERIFY2(compaction.error.contains(path), qPrintable(compaction.error));
            QVERIFY(!QFileInfo::exists(s->compactionFilePath()));
        }
        // A buffered write at once after the change may still go into the file the store holds (the name is
        // looked at only so often); it is kept with the rest. A sync looks at once.
        const bool late = s->put("late", Value(1)).ok;
        QCOMPARE(late, how != 2);
        const auto synced = s->sync();
        QVERIFY(!synced.ok);
        QVERIFY2(synced.error.contains(path), qPrintable(synced.error));
        const auto refused = s->put("later", Value(2));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(path), qPrintable(refused.error));
        QVERIFY(!s->compactNow().ok);
        QCOMPARE(s->get("hand_in_0"), answer(1, 1000));   // reads go on from memory
        const QString kept = s->keptCopyPath();
        QVERIFY(!kept.isEmpty());
        QVERIFY2(refused.error.contains(kept), qPrintable(refused.error));
        s.reset();
        QCOMPARE(fileBytes(path), foreign);

        s = openIn(dir);
        QVERIFY(s);
        const QString replaced = s->replacedFilePath();
        QVERIFY(!replaced.isEmpty());
        QCOMPARE(fileBytes(replaced), foreign);
        QVERIFY(!QFileInfo::exists(kept));
        const auto check = [&](StoreEngine &store) {
            QCOMPARE(store.size(), late ? 31 : 30);
            for (int i = 0; i < 30; ++i) QCOMPARE(store.get(QStringLiteral("hand_in_%1").arg(i)), answer(i < 5 ? i + 1 : i, 1000));
            QCOMPARE(store.get("late"), late ? Value(1) : Value());
            QVERIFY(!store.contains("later"));
        };
        check(*s);
        QVERIFY(s->put("after", Value(3)).ok);
        // The store is its own again: the next start takes nothing back and moves nothing aside.
        s.reset();
        s = openIn(dir);
        QVERIFY(s);
        QVERIFY(s->replacedFilePath().isEmpty());
        QCOMPARE(s->get("after"), Value(3));
        QCOMPARE(fileBytes(replaced), foreign);
    }

    // While another file holds the store's name on a full disk, every refused write and sync would write
    // the whole store again to keep it: those tries are paced. The close tries once more whatever the pace,
    // so what the store held is kept once room is back, and the next start reads it.
    void keepingWhatTheStoreHeldIsPacedOnAFullDisk()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&clock] { return clock; });
        for (int i = 0; i < 30; ++i) QVERIFY(s->put(QStringLiteral("hand_in_%1").arg(i), answer(i, 1000)).ok);
        QVERIFY(s->sync().ok);
        const QString path = s->storeFilePath();
        const QString other = dir.filePath(QStringLiteral("restored-copy.bin"));
        writeBytes(other, randomBytes(4096));
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        constexpr qint64 kFree = 2000;   // far less than the 30 KB the store holds
        SmallDisk disk(dir.path(), 0);
        disk.setCapacity(disk.folderBytes() + kFree);
        clock = 500;
        for (int i = 0; i < 40; ++i) {
            const auto put = s->put("later", Value(i));
            QVERIFY(!put.ok);
            QVERIFY2(put.error.contains(path), qPrintable(put.error));
        }
        QVERIFY(!QFileInfo::exists(s->keptCopyPath()));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.kvpart")}).isEmpty());   // no part left taking room
        // Each try writes what fits of the copy: at once after the first failure, then not before a while.
        QVERIFY(disk.written() > 0);
        QVERIFY2(disk.written() <= 2 * kFree, qPrintable(QString::number(disk.written())));

        disk.setCapacity(disk.folderBytes() + 1024 * 1024);
        s.reset();
        s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->size(), 30);
        for (int i = 0; i < 30; ++i) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(i)), answer(i, 1000));
        QCOMPARE(fileBytes(s->replacedFilePath()), randomBytes(4096));
    }

    // What lies at the kept name (or the name a copy is written under before it is whole) beside a store of
    // 50 values: only a copy that reads through as a whole store is taken back, and the file at the
    // store's name is then moved aside and named. Anything else is moved aside untouched, named, and the
    // store opens as it stands.
    void onlyAWholeKeptCopyIsTakenBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cutAt");   // bytes of a whole 10-value copy kept; -1: all, -2: 11 bytes of junk
        QTest::addColumn<bool>("takenBack");
        const QString kept = QStringLiteral("lesson_progress-kept.kvst"), part = QStringLiteral("lesson_progress-kept.kvpart");
        QTest::newRow("an empty copy") << kept << 0 << false;
        QTest::newRow("a copy cut in the middle") << kept << 5000 << false;
        QTest::newRow("11 bytes under the kept name") << kept << -2 << false;
        QTest::newRow("a whole copy never renamed") << part << -1 << false;
        QTest::newRow("a whole copy") << kept << -1 << true;
    }
    void onlyAWholeKeptCopyIsTakenBack()
    {
        QFETCH(QString, name);
        QFETCH(int, cutAt);
        QFETCH(bool, takenBack);
        QTemporaryDir dir;
        const QByteArray whole = wholeStore(QStringLiteral("kept"), 10, 1000);
        const QString path = storeOfHandIns(dir, 50, 200);
        const QByteArray store = fileBytes(path);
        const QByteArray odd = cutAt == -2 ? QByteArray("\x0b\x00\x00\x00junk!!!", 11) : cutAt == -1 ? whole : whole.left(cutAt);
        QVERIFY(whole.size() > 5000);
        writeBytes(dir.filePath(name), odd);

        auto s = openIn(dir);
        QVERIFY(s);
        QVERIFY(!QFileInfo::exists(dir.filePath(name)));
        if (takenBack) {
            QCOMPARE(s->size(), 10);
            QCOMPARE(s->get("kept_3"), answer(3, 1000));
            QCOMPARE(fileBytes(s->replacedFilePath()), store);
            QVERIFY(s->setAsideCopyPaths().isEmpty());
        } else {
            QCOMPARE(s->size(), 50);
            for (int i = 0; i < 50; ++i) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(i)), answer(i, 200));
            QVERIFY(s->replacedFilePath().isEmpty());
            QCOMPARE(s->setAsideCopyPaths().size(), 1);
            QCOMPARE(fileBytes(s->setAsideCopyPaths().first()), odd);
        }
        // Nothing is taken twice: the next start opens what this one did.
        QVERIFY(s->put("after", Value(1)).ok);
        s.reset();
        s = openIn(dir);
        QVERIFY(s->replacedFilePath().isEmpty() && s->setAsideCopyPaths().isEmpty());
        QCOMPARE(s->size(), takenBack ? 11 : 51);
    }

    // A look at the store's name that fails for a moment (a backup tool locking the folder, a passing I/O
    // error) proves nothing: that one write is refused, the next is written, and no copy is kept.
    void aFailedLookAtTheNameFailsOnlyThatWrite()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        QVERIFY(s->put("hand_in_1", Value(1)).ok);
        LookFailsOnce disk(s->storeFilePath());
        clock += 1000;   // past the buffered write's pause between looks
        const auto refused = s->put("hand_in_2", Value(2));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(s->storeFilePath()), qPrintable(refused.error));
        QVERIFY(!s->contains("hand_in_2"));
        QVERIFY(s->put("hand_in_2", Value(2)).ok);
        QVERIFY(s->putAll({{"hand_in_3", Value(3)}}, store::Durability::Synced).ok);
        QVERIFY(!QFileInfo::exists(s->keptCopyPath()));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.kvpart")}).isEmpty());
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->size(), 3);
        QVERIFY(s->replacedFilePath().isEmpty());
    }

    // A copy of what the store held whose file cannot be looked at once made leaves no file behind, however
    // often it is tried.
    void aKeptCopyThatCannotBeMadeLeavesNothing()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        QVERIFY(s->put("hand_in", answer(1, 1000)).ok);
        const QString path = s->storeFilePath();
        writeBytes(dir.filePath(QStringLiteral("other.bin")), randomBytes(100));
        QVERIFY(std::rename(QFile::encodeName(dir.filePath(QStringLiteral("other.bin"))).constData(), QFile::encodeName(path).constData()) == 0);
        LookFailsOnce disk(dir.filePath(QStringLiteral("lesson_progress-kept.kvpart")), 1000);
        for (int i = 0; i < 5; ++i, clock += 5000) QVERIFY(!s->sync().ok && !s->put("later", Value(i)).ok);
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("lesson_progress-kept*")}).isEmpty());
    }

    // Another file renamed onto the store's name, then a write and the close at once, with no sync between:
    // the close looks at the name too, so the write is kept with the rest.
    void aWriteJustBeforeTheCloseIsKeptToo()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        s->setClockForTesting([] { return qint64(0); });
        QVERIFY(s->put("hand_in", answer(1, 1000)).ok);
        const QString path = s->storeFilePath();
        const QString other = dir.filePath(QStringLiteral("restored-copy.bin"));
        writeBytes(other, randomBytes(4096));
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(s->put("late", Value(1)).ok);
        s.reset();
        QCOMPARE(fileBytes(path), randomBytes(4096));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("lesson_progress-kept.kvst"))));
        s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->get("hand_in"), answer(1, 1000));
        QCOMPARE(s->get("late"), Value(1));
    }

    // A compaction that fails for a reason other than room (something the store cannot remove at the
    // compaction file's name, a failing write, sync or open of that file): the dead bytes stay within their
    // bound throughout; past it writes are refused as on a full disk, tried again once a second, and "ok"
    // within two seconds of the fault clearing. The store opens after a restart with what it acknowledged.
    void deadBytesStayBoundedWhateverMakesACompactionFail_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a folder at the compaction file's name") << "folder";
        QTest::newRow("EIO writing the compaction file") << "write";
        QTest::newRow("EIO syncing the compaction file") << "sync";
        QTest::newRow("EIO making the compaction file") << "open";
    }
    void deadBytesStayBoundedWhateverMakesACompactionFail()
    {
        QFETCH(QString, fault);
        class CompactionFails : public FaultyDisk {
        public:
            QString fault;
            bool failing = true;
            bool onCompaction(int fd) const { return failing && pathOf(fd).endsWith(QLatin1String(".kvsc")); }
            qint64 write(int fd, qint64 offset, const char *data, qint64 size) override
            {
                if (fault == QLatin1String("write") && onCompaction(fd)) return errno = EIO, -1;
                return FaultyDisk::write(fd, offset, data, size);
            }
            std::optional<int> syncCall(int fd) override
            {
                if (fault == QLatin1String("sync") && onCompaction(fd)) return errno = EIO, -1;
                return std::nullopt;
            }
            int refuseNewFile(const QString &path) override
            {
                return fault == QLatin1String("open") && failing && path.endsWith(QLatin1String(".kvsc")) ? EIO : 0;
            }
        } disk;
        disk.fault = fault;
        QTemporaryDir dir;
        qint64 clock = 0;
        const auto opened = [&] { return openWithClock(dir, clock); };
        auto s = opened();
        if (fault == QLatin1String("folder")) QVERIFY(QDir().mkpath(s->compactionFilePath()));
        int refused = 0;
        qint64 refusedAt = -1, okAgainAt = -1;
        for (int round = 0; round < 40; ++round) {
            for (int v = 0; v < 20; ++v) {
                const QString key = QStringLiteral("hand_in_%1").arg(v);
                const Value before = s->get(key);
                const auto result = s->put(key, answer(round + v, 3000));
                if (!result.ok) {
                    QVERIFY2(result.error.contains(QStringLiteral("no room")), qPrintable(result.error));
                    QCOMPARE(s->get(key), before);
                    if (refused++ == 0) refusedAt = clock;
                }
                if (refused > 0 && disk.failing && clock - refusedAt >= 3000) disk.failing = false;   // the fault clears
                if (result.ok && refused > 0 && !disk.failing && okAgainAt < 0) okAgainAt = clock;
                QVERIFY2(s->deadBytes() <= s->liveBytes() + StoreEngine::kDeadBytesFloor,
                         qPrintable(QStringLiteral("%1 dead, %2 live").arg(s->deadBytes()).arg(s->liveBytes())));
                clock += 100;
            }
        }
        if (fault == QLatin1String("folder")) {
            QCOMPARE(refused, 0);   // another name serves
            QVERIFY(QFileInfo(dir.filePath(QStringLiteral("lesson_progress.kvsc"))).isDir());
        } else {
            QVERIFY(refused > 0);
            QVERIFY(okAgainAt >= 0);
            QVERIFY2(okAgainAt - (refusedAt + 3000) <= 2000, qPrintable(QString::number(okAgainAt - refusedAt)));
        }
        const QList<std::pair<QString, Value>> held = [&] {
            QList<std::pair<QString, Value>> out;
            for (int v = 0; v < 20; ++v) out.append({QStringLiteral("hand_in_%1").arg(v), s->get(QStringLiteral("hand_in_%1").arg(v))});
            return out;
        }();
        s.reset();
        s = opened();
        QVERIFY(s);
        for (const auto &[key, value] : held) QCOMPARE(s->get(key), value);
    }

    // Values rewritten again and again where the free-room figure is right but the disk small, or the
    // figure is 0, far too large (a quota the figure does not show) or missing: the dead bytes never pass
    // the live bytes and the floor, in the same run and after a restart, and writes go on. Where a quota is
    // reached, or the dead bytes' compaction finds no room, writes are refused as on a full disk without
    // piling anything on, and once there is room again the next one stands.
    void deadBytesStayBoundedWhateverTheDiskSays_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<qint64>("reported");   // -2: the true figure
        QTest::addColumn<int>("fullError");
        QTest::addColumn<qint64>("capacity");   // of the disk, or the quota on it
        QTest::addColumn<qint64>("raisedTo");   // once a write is refused for room; 0: none may be
        QTest::addColumn<QString>("refusal");
        constexpr qint64 kTrue = -2, kTerabyte = qint64(1) << 40, kDisk = 400 * 1024;
        const QString full = QStringLiteral("no room to write to the store file");
        QTest::newRow("60 values of 3 KB on a small disk") << 60 << 3000 << 10 << kTrue << ENOSPC << kDisk << qint64(0) << QString();
        QTest::newRow("one 8 KB value, room said to be 0") << 1 << 8000 << 300 << qint64(0) << ENOSPC << kDisk << qint64(0) << QString();
        QTest::newRow("one 8 KB value, room said to be 1 TB") << 1 << 8000 << 300 << kTerabyte << ENOSPC << kDisk << qint64(0) << QString();
        QTest::newRow("one 8 KB value, a 20 KB quota reached, room said to be 1 TB")
            << 1 << 8000 << 300 << kTerabyte << EDQUOT << qint64(20 * 1024) << kDisk << QString::fromLocal8Bit(std::strerror(EDQUOT));
        QTest::newRow("one 8 KB value, no figure") << 1 << 8000 << 300 << qint64(-1) << ENOSPC << kDisk << qint64(0) << QString();
        QTest::newRow("40 values of 3 KB, room said to be 1 TB") << 40 << 3000 << 10 << kTerabyte << ENOSPC << kDisk << qint64(1024 * 1024) << full;
    }
    void deadBytesStayBoundedWhateverTheDiskSays()
    {
        QFETCH(int, values);
        QFETCH(int, bytes);
        QFETCH(int, rounds);
        QFETCH(qint64, reported);
        QFETCH(int, fullError);
        QFETCH(qint64, capacity);
        QFETCH(qint64, raisedTo);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), capacity);
        if (reported != -2) disk.setReportedRoom(reported);
        disk.setFullError(fullError);
        // A failed compaction waits a while before the next try: that while is skipped, not slept.
        QElapsedTimer timer;
        timer.start();
        qint64 skipped = 0;
        const auto opened = [&] {
            auto store = openIn(dir);
            if (store) store->setClockForTesting([&] { return timer.elapsed() + skipped; });
            return store;
        };
        auto s = opened();
        const auto bounded = [&](StoreEngine &store) {
            return store.deadBytes() <= store.liveBytes() + StoreEngine::kDeadBytesFloor
                   && QFileInfo(store.storeFilePath()).size() <= 2 * store.liveBytes() + StoreEngine::kDeadBytesFloor + bytes + 64;
        };
        bool raised = false;
        for (int restart = 0; restart < 2; ++restart) {
            for (int round = 0; round < rounds; ++round) {
                for (int v = 0; v < values; ++v) {
                    const QString key = QStringLiteral("hand_in_%1").arg(v);
                    auto result = s->put(key, answer(round + v + restart, bytes));
                    if (!result.ok && raisedTo > 0 && !raised) {
                        raised = true;
                        QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
                        const qint64 size = QFileInfo(s->storeFilePath()).size();
                        QVERIFY(!s->put(key, answer(round + v + restart, bytes)).ok);   // refused again, nothing piled on
                        QCOMPARE(QFileInfo(s->storeFilePath()).size(), size);
                        QVERIFY(!QFileInfo::exists(s->compactionFilePath()));   // no copy left taking room
                        QVERIFY(bounded(*s));
                        disk.setCapacity(raisedTo);
                        skipped += store::StoreRecovery::kCompactionRetryMs;
                        result = s->put(key, answer(round + v + restart, bytes));
                    }
                    QVERIFY2(result.ok, qPrintable(QStringLiteral("round %1, value %2: %3").arg(round).arg(v).arg(result.error)));
                    QVERIFY2(bounded(*s), qPrintable(QStringLiteral("%1 dead, %2 live").arg(s->deadBytes()).arg(s->liveBytes())));
                }
            }
            s.reset();
            s = opened();
            QVERIFY(s);
            for (int v = 0; v < values; ++v) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(v)), answer(rounds - 1 + v + restart, bytes));
        }
        QCOMPARE(raised, raisedTo > 0);
    }

    // A batch far larger than the live values: the room it leaves is weighed with the batch counted as
    // live, so the dead values go before it is added, not after the room for their copy is gone.
    void aLargeBatchCountsInTheRoomItLeaves()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 1024 * 1024);
        auto s = openIn(dir);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), answer(round + i, 1000)).ok);
        QCOMPARE(s->deadFrames(), 10);
        disk.setCapacity(disk.folderBytes() + 250 * 1024);
        QList<std::pair<store::StoreKey, Value>> batch;
        for (int i = 0; i < 5; ++i) batch.append({QStringLiteral("big%1").arg(i), answer(i, 30000)});
        QVERIFY(s->putAll(batch).ok);
        QCOMPARE(s->deadFrames(), 0);
        QVERIFY(!QFileInfo::exists(s->compactionFilePath()));
    }

    // An earlier run closed after a failed sync ("Close anyway"): what its file holds may be the system's
    // cache alone. The reopened store counts none of it as on the disk until a sync of the file and its
    // folder succeeds.
    void anOpenCountsNothingAsSyncedUntilItSyncs()
    {
        QTemporaryDir dir;
        {
            auto s = openIn(dir);
            QVERIFY(s->put("hand_in", answer(1, 500)).ok);
            s->setSyncHookForTesting([] { return false; });
            QVERIFY(!s->sync().ok);
        }
        SmallDisk disk(dir.path(), 1024 * 1024);
        auto s = openIn(dir);
        QVERIFY(s->hasUnsyncedWrites());
        int syncs = 0;
        bool syncWorks = false;
        s->setSyncHookForTesting([&] { ++syncs; return syncWorks; });
        QVERIFY(!s->sync().ok);
        QCOMPARE(syncs, 1);
        QVERIFY(s->hasUnsyncedWrites());
        syncWorks = true;
        const int folderSyncsBefore = disk.syncCalls();
        QVERIFY(s->sync().ok);
        QCOMPARE(syncs, 2);
        QVERIFY(disk.syncCalls() > folderSyncsBefore);   // the folder too
        QVERIFY(!s->hasUnsyncedWrites());
    }

    // A sync the system interrupts for ever (EINTR) ends after a bounded number of tries, as a failed sync,
    // for a sync and for a write that must be on the disk; once the system lets it through, it succeeds.
    void aSyncInterruptedForEverFails()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 1024 * 1024);
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        QVERIFY(s->put("hand_in", Value(1)).ok);
        disk.setSyncInterrupted(true);
        const int before = disk.syncCalls();
        const auto synced = s->sync();
        QVERIFY(!synced.ok);
        QVERIFY2(synced.error.contains(QStringLiteral("sync")), qPrintable(synced.error));
        QVERIFY(disk.syncCalls() - before <= store::files::kInterruptedTries);
        clock += 5000;
        QVERIFY(!s->putAll({{"hand_in", Value(2)}}, store::Durability::Synced).ok);
        QVERIFY(disk.syncCalls() - before <= 2 * store::files::kInterruptedTries);

        disk.setSyncInterrupted(false);
        clock += 5000;
        QVERIFY(s->putAll({{"hand_in", Value(3)}}, store::Durability::Synced).ok);
        QVERIFY(!s->hasUnsyncedWrites());
    }

    // Another file renamed onto the store's name while a sync is under way: the sync, and a write that must
    // be on the disk, are not answered "done", since what they synced is no longer the store's file.
    void aFileRenamedOntoTheNameDuringASyncIsNotDone_data()
    {
        QTest::addColumn<bool>("syncedWrite");
        QTest::newRow("a sync") << false;
        QTest::newRow("a synced write") << true;
    }
    void aFileRenamedOntoTheNameDuringASyncIsNotDone()
    {
        QFETCH(bool, syncedWrite);
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->put("hand_in_1", answer(1, 500)).ok);
        QVERIFY(s->sync().ok);
        class RenameDuringSync : public FaultyDisk {
        public:
            QString from, to;
            std::optional<int> syncCall(int) override
            {
                if (!from.isEmpty()) std::rename(QFile::encodeName(std::exchange(from, QString())).constData(), QFile::encodeName(to).constData());
                return std::nullopt;
            }
        } disk;
        const QByteArray foreign = randomBytes(2048);
        disk.from = dir.filePath(QStringLiteral("restored.bin"));
        disk.to = s->storeFilePath();
        writeBytes(disk.from, foreign);
        const auto result = syncedWrite ? s->putAll({{"hand_in_2", answer(2, 500)}}, store::Durability::Synced)
                                        : (s->put("hand_in_2", answer(2, 500)).ok ? s->sync() : store::WriteResult{false, {}});
        QVERIFY(disk.from.isEmpty());   // renamed while it synced
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(s->storeFilePath()), qPrintable(result.error));
        s.reset();
        QCOMPARE(fileBytes(disk.to), foreign);
        s = openIn(dir);
        QCOMPARE(s->get("hand_in_1"), answer(1, 500));
        // A buffered write was answered "ok" and is kept; a synced one refused is not.
        QCOMPARE(s->contains("hand_in_2"), !syncedWrite);
        QCOMPARE(fileBytes(s->replacedFilePath()), foreign);
    }

    // Another file put at the store's name just before the compaction's file is renamed onto it: the
    // compaction never replaces it. Its bytes stay as they were, the compaction fails, and the store keeps
    // what it held, which the next start takes back. Where the swap back fails, the store's new file stays
    // at the name holding all it holds, the other file is moved aside and named while the store is open,
    // and the compaction says it did not go as it should.
    void aFileAtTheNameJustBeforeTheCompactionsRenameSurvives_data()
    {
        QTest::addColumn<bool>("swapBackFails");
        QTest::newRow("swapped back") << false;
        QTest::newRow("the swap back fails") << true;
    }
    void aFileAtTheNameJustBeforeTheCompactionsRenameSurvives()
    {
        QFETCH(bool, swapBackFails);
        QTemporaryDir dir;
        auto s = openIn(dir);
        s->setClockForTesting([] { return qint64(0); });
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("hand_in_%1").arg(i), answer(round + i, 300)).ok);
        class RenameBeforeTheRename : public FaultyDisk {
        public:
            QString from, to;
            int swaps = 0;
            bool swapBackFails = false;
            void renaming(const QString &, const QString &target) override
            {
                if (target == to && !from.isEmpty())
                    std::rename(QFile::encodeName(std::exchange(from, QString())).constData(), QFile::encodeName(to).constData());
            }
            int renameFails(const QString &, const QString &target) override { return target == to && ++swaps == 2 && swapBackFails ? EIO : 0; }
        } disk;
        disk.swapBackFails = swapBackFails;
        const QByteArray foreign = randomBytes(4096);
        disk.from = dir.filePath(QStringLiteral("restored.bin"));
        disk.to = s->storeFilePath();
        writeBytes(disk.from, foreign);
        const auto compaction = s->compactNow();
        QVERIFY(disk.from.isEmpty());
        QVERIFY(!compaction.ok);
        const QStringList told = QDir(dir.path()).entryList({QStringLiteral("lesson_progress-replaced-*")}, QDir::Files);
        if (swapBackFails) {
            QCOMPARE(told.size(), 1);
            QVERIFY2(compaction.error.contains(dir.filePath(told.first())), qPrintable(compaction.error));
            QCOMPARE(fileBytes(dir.filePath(told.first())), foreign);
            QVERIFY(s->put("later", Value(1)).ok);
        } else {
            QVERIFY(told.isEmpty());
            QCOMPARE(fileBytes(disk.to), foreign);
            QVERIFY(!s->put("later", Value(1)).ok);
            s.reset();
            QCOMPARE(fileBytes(disk.to), foreign);
        }
        s.reset();
        s = openIn(dir);
        for (int i = 0; i < 10; ++i) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(i)), answer(2 + i, 300));
        if (swapBackFails) {
            // Named at this start, once.
            QCOMPARE(s->get("later"), Value(1));
            QCOMPARE(s->movedLastRun(StoreEngine::MovedAside::Replaced), QStringList{dir.filePath(told.first())});
            QCOMPARE(s->keys().size(), 11);
            s.reset();
            s = openIn(dir);
            QVERIFY(s->movedLastRun(StoreEngine::MovedAside::Replaced).isEmpty());
        } else {
            QCOMPARE(fileBytes(s->replacedFilePath()), foreign);
        }
    }

    // A kept copy that cannot be read now (an I/O error opening or reading it) is no proof it is wrong:
    // every file stays where it is and the start fails, naming the copy and what to do. So does a copy
    // found wrong whose move aside fails. Once the fault clears, the next start takes a whole copy back, or
    // moves a wrong one aside.
    void aKeptCopyIsSetAsideOnlyWhenReadToItsEndAndFoundWrong_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("whole");
        QTest::newRow("EIO looking at the copy once opened") << "look" << true;
        QTest::newRow("EIO on the copy's first read") << "read" << true;
        QTest::newRow("a copy cut short whose move aside fails") << "move" << false;
    }
    void aKeptCopyIsSetAsideOnlyWhenReadToItsEndAndFoundWrong()
    {
        QFETCH(QString, fault);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QByteArray copy = wholeStore(QStringLiteral("hand_in"), 40, 200);
        const QByteArray kept = whole ? copy : copy.left(copy.size() / 2 + 3);
        const QByteArray other = randomBytes(64);
        const QString keptPath = dir.filePath(QStringLiteral("lesson_progress-kept.kvst"));
        const QString storePath = dir.filePath(QStringLiteral("lesson_progress.kvst"));
        writeBytes(keptPath, kept);
        writeBytes(storePath, other);
        {
            class Fault : public FaultyDisk {
            public:
                QString fault, kept;
                int lookFails(const QString &path) override { return fault == QLatin1String("look") && path == kept ? EIO : 0; }
                int readFails(int fd) override { return fault == QLatin1String("read") && pathOf(fd) == kept ? EIO : 0; }
                int renameFails(const QString &from, const QString &) override { return fault == QLatin1String("move") && from == kept ? EIO : 0; }
            } disk;
            disk.fault = fault;
            disk.kept = keptPath;
            QString error;
            QVERIFY(!StoreEngine::open(QStringLiteral("lesson_progress"), dir.path(), &error));
            QVERIFY2(error.contains(keptPath) && error.contains(QStringLiteral("start")), qPrintable(error));
            QCOMPARE(fileBytes(keptPath), kept);
            QCOMPARE(fileBytes(storePath), other);
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.kvst")}, QDir::Files | QDir::System).size(), 2);
        }
        auto s = openIn(dir);
        QVERIFY(s);
        QVERIFY(!QFileInfo::exists(keptPath));
        if (whole) {
            QCOMPARE(s->size(), 40);
            for (int i = 0; i < 40; ++i) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(i)), answer(i, 200));
            QCOMPARE(fileBytes(s->replacedFilePath()), other);
        } else {
            QCOMPARE(s->setAsideCopyPaths().size(), 1);
            QCOMPARE(fileBytes(s->setAsideCopyPaths().first()), kept);
        }
    }

    // A very large file at the kept copy's name (sparse, so it costs the disk nothing): alone, or after a
    // whole copy's frames. It is read a frame at a time and stops at the first that does not check, so
    // the start takes neither the memory nor the time of the file, and the store opens as it stands.
    void aLargeFileAtTheKeptNameCostsTheStartNothing_data()
    {
        QTest::addColumn<bool>("framesFirst");
        QTest::newRow("40 GB of nothing") << false;
        QTest::newRow("a whole copy, then 40 GB of nothing") << true;
    }
    void aLargeFileAtTheKeptNameCostsTheStartNothing()
    {
        QFETCH(bool, framesFirst);
        constexpr qint64 kSize = qint64(40) << 30;
        QTemporaryDir dir;
        const QByteArray copy = wholeStore(QStringLiteral("kept"), 1, 500);
        QVERIFY(!storeOfHandIns(dir, 10, 200).isEmpty());
        const QString keptPath = dir.filePath(QStringLiteral("lesson_progress-kept.kvst"));
        {
            QFile file(keptPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (framesFirst) file.write(copy);
            if (!file.resize(kSize)) QSKIP("this file system holds no 40 GB sparse file");
        }
        const long peakBefore = peakMemoryKB();
        QElapsedTimer timer;
        timer.start();
        auto s = openIn(dir);
        QVERIFY(s);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(peakMemoryKB() - peakBefore < 64 * 1024, qPrintable(QString::number(peakMemoryKB() - peakBefore)));
        QCOMPARE(s->size(), 10);
        QCOMPARE(s->setAsideCopyPaths().size(), 1);
        QCOMPARE(QFileInfo(s->setAsideCopyPaths().first()).size(), kSize);
    }

    // What the store's own moves leave where the file system cannot rename without replacing (a second
    // name made, then the first let go) and a start cut in between: the store file, or the kept copy,
    // under two of the store's own names. The start removes the working name and opens the file; a second
    // name anywhere else is refused as before.
    void theStoresOwnSecondNamesNeverStopAStart_data()
    {
        QTest::addColumn<QString>("first");    // which file gets the second name
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the store file, also the kept copy") << "lesson_progress.kvst" << "lesson_progress-kept.kvst" << true;
        QTest::newRow("the store file, also the kept copy's part") << "lesson_progress.kvst" << "lesson_progress-kept.kvpart" << true;
        QTest::newRow("the store file, also the compaction file") << "lesson_progress.kvst" << "lesson_progress.kvsc" << true;
        QTest::newRow("the kept copy, also its part") << "lesson_progress-kept.kvst" << "lesson_progress-kept.kvpart" << true;
        QTest::newRow("the store file, also another name") << "lesson_progress.kvst" << "backup.kvst" << false;
    }
    void theStoresOwnSecondNamesNeverStopAStart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QByteArray copy = wholeStore(QStringLiteral("kept"), 5, 300);
        QVERIFY(!storeOfHandIns(dir, 10, 200).isEmpty());
        const bool keptCopy = first.contains(QLatin1String("-kept"));
        if (keptCopy) writeBytes(dir.filePath(first), copy);
        QVERIFY(::link(QFile::encodeName(dir.filePath(first)).constData(), QFile::encodeName(dir.filePath(second)).constData()) == 0);
        for (int start = 0; start < 2; ++start) {
            QString error;
            auto s = StoreEngine::open(QStringLiteral("lesson_progress"), dir.path(), &error);
            if (!opens) {
                QVERIFY(!s);
                QVERIFY2(error.contains(QStringLiteral("2 names")), qPrintable(error));
                continue;
            }
            QVERIFY2(s, qPrintable(error));
            QVERIFY(!QFileInfo::exists(dir.filePath(second)));
            QVERIFY(s->setAsideCopyPaths().isEmpty());
            QCOMPARE(s->size(), (keptCopy ? 5 : 10) + start);
            QCOMPARE(s->get(keptCopy ? "kept_2" : "hand_in_2"), keptCopy ? answer(2, 300) : answer(2, 200));
            QVERIFY(s->put("later", Value(start)).ok);
            s.reset();
        }
    }

    // Another program moves the kept copy away after the store made it (a sync client's handling of a
    // conflict): the store makes it again, at the latest when it closes, so the next start still takes
    // back all it acknowledged.
    void aKeptCopyMovedAwayIsMadeAgain()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        s->setClockForTesting([] { return qint64(0); });
        for (int i = 0; i < 40; ++i) QVERIFY(s->put(QStringLiteral("hand_in_%1").arg(i), answer(i, 200)).ok);
        const QString path = s->storeFilePath();
        const QString other = dir.filePath(QStringLiteral("restored-copy.bin"));
        writeBytes(other, randomBytes(64));
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(!s->sync().ok);
        QVERIFY(QFileInfo::exists(s->keptCopyPath()));
        const QString movedAway = dir.filePath(QStringLiteral("lesson_progress-kept (conflict).kvst"));
        QVERIFY(std::rename(QFile::encodeName(s->keptCopyPath()).constData(), QFile::encodeName(movedAway).constData()) == 0);
        s.reset();
        s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->size(), 40);
        for (int i = 0; i < 40; ++i) QCOMPARE(s->get(QStringLiteral("hand_in_%1").arg(i)), answer(i, 200));
    }


    // A disk that filled up from outside and is then given back twice the live bytes, with the free room
    // counted in whole blocks as a real disk counts it. Writes are refused while it is full; once the room
    // is back the store compacts and answers "ok" within two seconds, whatever the block rounding, and its
    // dead frames never take the room the compaction needs. A restart with what is then free opens and
    // writes too.
    void deadFramesNeverTakeTheRoomACompactionNeeds_data()
    {
        QTest::addColumn<int>("bytes");   // each of 20 values
        for (int bytes = 620; bytes < 1000; bytes += 19)
            QTest::newRow(qPrintable(QStringLiteral("20 values of %1 bytes").arg(bytes))) << bytes;
    }
    void deadFramesNeverTakeTheRoomACompactionNeeds()
    {
        QFETCH(int, bytes);
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 1024 * 1024);
        disk.setBlockSize(4096);
        qint64 clock = 0;
        const auto opened = [&] { return openWithClock(dir, clock); };
        auto s = opened();
        int round = 0;
        const auto writeRound = [&] {
            int ok = 0;
            for (int v = 0; v < 20; ++v, clock += 50) ok += s->put(QStringLiteral("hand_in_%1").arg(v), answer(round + v, bytes)).ok ? 1 : 0;
            ++round;
            return ok;
        };
        for (int i = 0; i < 3; ++i) QCOMPARE(writeRound(), 20);
        disk.setTakenByOthers(disk.free());   // another program fills the disk
        for (int i = 0; i < 3; ++i) writeRound();
        const qint64 live = s->liveBytes();
        disk.setTakenByOthers(1024 * 1024 - disk.folderBytes() - 2 * live);   // and gives back twice the live bytes
        const qint64 givenBack = clock;
        qint64 okAt = -1;
        while (clock - givenBack < 10000) {
            const bool ok = s->put(QStringLiteral("hand_in_%1").arg(round % 20), answer(round, bytes)).ok;
            ++round;
            if (ok && okAt < 0) okAt = clock;
            clock += 50;
        }
        QVERIFY2(okAt >= 0 && okAt - givenBack <= 2000, qPrintable(QStringLiteral("first ok %1 ms after").arg(okAt - givenBack)));
        QVERIFY2(writeRound() == 20, "every write goes through once the store has compacted");
        QVERIFY(disk.free() >= 0);
        s.reset();
        s = opened();
        QVERIFY(s);
        QCOMPARE(writeRound(), 20);
    }

    // Why writes are refused, as the store tells its callers: another file at its name, a full disk, or a
    // compaction that fails for a reason other than room, each with what a notice needs; a write that goes
    // through clears it.
    void theStoreSaysWhyItRefusesWrites_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("cause");
        QTest::newRow("another file at the store's name") << "replaced" << int(store::Holdup::Cause::Replaced);
        QTest::newRow("a full disk") << "full" << int(store::Holdup::Cause::Room);
        QTest::newRow("EIO making the compaction file") << "compaction" << int(store::Holdup::Cause::Compaction);
    }
    void theStoreSaysWhyItRefusesWrites()
    {
        QFETCH(QString, fault);
        QFETCH(int, cause);
        QTemporaryDir dir;
        qint64 clock = 0;
        auto s = openIn(dir);
        s->setClockForTesting([&] { return clock; });
        QCOMPARE(s->holdup().cause, store::Holdup::Cause::None);
        class Fault : public SmallDisk {
        public:
            using SmallDisk::SmallDisk;
            bool compaction = false;
            int refuseNewFile(const QString &path) override
            {
                return compaction && path.endsWith(QLatin1String(".kvsc")) ? EIO : SmallDisk::refuseNewFile(path);
            }
        } disk(dir.path(), qint64(1) << 30);
        disk.compaction = fault == QLatin1String("compaction");
        if (fault == QLatin1String("replaced")) {
            QVERIFY(s->put("hand_in", answer(1, 500)).ok);
            const QString other = dir.filePath(QStringLiteral("other.bin"));
            writeBytes(other, randomBytes(64));
            QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(s->storeFilePath()).constData()) == 0);
        } else if (fault == QLatin1String("full")) {
            disk.setCapacity(disk.folderBytes() + 100);
        }
        bool refused = false;
        for (int round = 0; round < 60 && !refused; ++round, clock += 100)
            refused = !s->put(QStringLiteral("hand_in_%1").arg(round % 10), answer(round, 3000)).ok;
        QVERIFY(refused);
        const store::Holdup held = s->holdup();
        QCOMPARE(int(held.cause), cause);
        QCOMPARE(held.heldCopyKept, fault == QLatin1String("replaced"));
        QCOMPARE(held.roomNeeded > 0, fault == QLatin1String("full"));
        QCOMPARE(held.reason.contains(QStringLiteral("compaction file")), fault == QLatin1String("compaction"));
        if (fault == QLatin1String("replaced")) return;   // nothing more is written this run
        disk.compaction = false;
        disk.setCapacity(qint64(1) << 30);
        clock += 5000;
        QVERIFY(s->put("hand_in_0", Value(1)).ok);
        QCOMPARE(s->holdup().cause, store::Holdup::Cause::None);
    }

    // A write the system interrupts for ever (EINTR) ends with an error after a bounded number of tries,
    // never holding the thread.
    void aWriteInterruptedForEverFails()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        class Interrupted : public FaultyDisk {
        public:
            int calls = 0;
            qint64 write(int, qint64, const char *, qint64) override { return ++calls, errno = EINTR, -1; }
        } disk;
        const auto result = s->put("hand_in", Value(1));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QString::fromLocal8Bit(std::strerror(EINTR))), qPrintable(result.error));
        QVERIFY(disk.calls >= 1 && disk.calls <= 2 * store::files::kInterruptedTries);
        QVERIFY(!s->contains("hand_in"));
    }

    // The unreadable end found at an open is cut only once its copy and the folder naming it are on the
    // disk: while they cannot be synced, the store opens with the frames before it, the file stays as it
    // was, and writes wait, told why.
    void aDamagedEndIsCutOnlyOnceItsCopyIsOnTheDisk()
    {
        QTemporaryDir dir;
        QString path;
        {
            auto s = openIn(dir);
            QVERIFY(s->put("a", Value(1)).ok);
            path = s->storeFilePath();
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("\x30\x00\x00\x00torn", 8);
        }
        const QByteArray bytes = fileBytes(path);
        SmallDisk disk(dir.path(), 1024 * 1024);
        disk.setFolderSyncFails(true);
        auto s = openIn(dir);
        QVERIFY(s);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        QCOMPARE(s->get("a"), Value(1));
        QVERIFY(s->damagedCopyPath().isEmpty());
        QCOMPARE(fileBytes(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.kvdamaged")}, QDir::Files).size(), 0);
        const auto refused = s->put("b", Value(2));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(path) && refused.error.contains(QStringLiteral("damaged end")), qPrintable(refused.error));
        QCOMPARE(fileBytes(path), bytes);

        disk.setFolderSyncFails(false);
        clock += 5000;
        QVERIFY(s->put("b", Value(2)).ok);
        QCOMPARE(fileBytes(s->damagedCopyPath()), QByteArray("\x30\x00\x00\x00torn", 8));
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("a"), Value(1));
        QCOMPARE(s->get("b"), Value(2));
        QVERIFY(fileBytes(path).startsWith(bytes.chopped(8)));
    }
};

QTEST_GUILESS_MAIN(TestStoreOutside)
#include "tst_store_outside.moc"
