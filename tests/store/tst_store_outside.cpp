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
        QVERIFY(s->keptCopyPath().isEmpty());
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

    // Several kept copies beside the store (a start that stopped half-way, copies made by hand): the newest
    // takes the name, by its time and then its number, and the older ones are moved aside so that no later
    // start takes one of them for the store.
    void theNewestKeptCopyIsTakenBackOnce()
    {
        QTemporaryDir dir, elsewhere;
        const QString stem = dir.filePath(QStringLiteral("lesson_progress"));
        auto s = openIn(dir);
        const QString path = s->storeFilePath();
        QVERIFY(s->put("round", Value(QStringLiteral("at the name"))).ok);
        s.reset();
        const QByteArray atTheName = fileBytes(path);
        for (const char *kept : {"-kept-20260101-000000", "-kept-20260101-000000-10", "-kept-20260101-000000-2"}) {
            s = openIn(elsewhere);
            QVERIFY(s->put("round", Value(QString::fromLatin1(kept))).ok);
            const QString made = s->storeFilePath();
            s.reset();
            QVERIFY(QFile::copy(made, stem + QLatin1String(kept) + QStringLiteral(".kvst")));
        }

        s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->get("round"), Value(QStringLiteral("-kept-20260101-000000-10")));
        QCOMPARE(fileBytes(s->replacedFilePath()), atTheName);
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("lesson_progress-kept-*")}).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("lesson_progress-earlier-*.kvst")}).size(), 2);
        s.reset();
        s = openIn(dir);
        QVERIFY(s->replacedFilePath().isEmpty());
        QCOMPARE(s->get("round"), Value(QStringLiteral("-kept-20260101-000000-10")));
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
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("lesson_progress-kept-*.kvst")}, QDir::Files).size(), 1);
        s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->get("hand_in"), answer(1, 1000));
        QCOMPARE(s->get("late"), Value(1));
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
        QVERIFY(!s->syncedSinceOpen());
        QVERIFY(s->hasUnsyncedWrites());
        int syncs = 0;
        bool syncWorks = false;
        s->setSyncHookForTesting([&] { ++syncs; return syncWorks; });
        QVERIFY(!s->sync().ok);
        QCOMPARE(syncs, 1);
        QVERIFY(!s->syncedSinceOpen());
        syncWorks = true;
        const int folderSyncsBefore = disk.syncCalls();
        QVERIFY(s->sync().ok);
        QCOMPARE(syncs, 2);
        QVERIFY(disk.syncCalls() > folderSyncsBefore);   // the folder too
        QVERIFY(s->syncedSinceOpen());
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
        QVERIFY(disk.syncCalls() - before <= store::files::kSyncTries);
        clock += 5000;
        QVERIFY(!s->putAll({{"hand_in", Value(2)}}, store::Durability::Synced).ok);
        QVERIFY(disk.syncCalls() - before <= 2 * store::files::kSyncTries);

        disk.setSyncInterrupted(false);
        clock += 5000;
        QVERIFY(s->putAll({{"hand_in", Value(3)}}, store::Durability::Synced).ok);
        QVERIFY(s->syncedSinceOpen());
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
