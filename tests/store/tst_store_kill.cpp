// A writer process killed at random moments must leave a store that opens with every batch it had
// announced, nothing half-applied, a file that replays to its end, and its lock released.

#define KORVANI_STORE_KILL_PLAN_ONLY
#include "store/helper_store_writer.cpp"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTest>

using store::StoreEngine;

namespace {

struct Announced {
    int lastPut = 0;
    int lastRetired = 0;
    int compactions = 0;
};

Announced readAnnouncements(const QString &logPath)
{
    QFile log(logPath);
    Announced a;
    if (!log.open(QIODevice::ReadOnly)) return a;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue; // a line cut by the kill has no number yet
        const int n = parts[1].toInt();
        if (parts[0] == "put") a.lastPut = std::max(a.lastPut, n);
        else if (parts[0] == "retired") a.lastRetired = std::max(a.lastRetired, n);
        else if (parts[0] == "compacted") ++a.compactions;
    }
    return a;
}

QHash<QString, Value> contents(const StoreEngine &engine)
{
    QHash<QString, Value> out;
    for (const QString &key : engine.textKeys()) out.insert(key, engine.get(key));
    return out;
}

// The first key whose value differs between the two states, for a readable failure.
QString firstDifference(const QHash<QString, Value> &actual, const QHash<QString, Value> &expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key())) return it.key() + QStringLiteral(" is missing");
        if (actual.value(it.key()) != it.value()) return it.key() + QStringLiteral(" has another value");
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key())) return it.key() + QStringLiteral(" should not be there");
    return {};
}

} // namespace

class TestStoreKill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_helper = qEnvironmentVariable("KORVANI_BUILD_DIR") + QStringLiteral("/tests/helper_store_writer");
        QVERIFY2(QFileInfo(m_helper).isExecutable(), qPrintable(m_helper + QStringLiteral(" is not built")));
    }

    void lockIsHeldWhileWritingAndFreedByTheKill()
    {
        QTemporaryDir dir;
        QProcess writer;
        startWriter(writer, dir.path(), dir.filePath(QStringLiteral("writer.log")));
        QTRY_VERIFY_WITH_TIMEOUT(readAnnouncements(dir.filePath(QStringLiteral("writer.log"))).lastPut > 0, 10000);

        QString error;
        QVERIFY(!StoreEngine::open(QLatin1String(storekill::kStoreName), dir.path(), &error));
        QVERIFY2(error.contains(QStringLiteral("in use")), qPrintable(error));

        killWriter(writer);
        const auto engine = StoreEngine::open(QLatin1String(storekill::kStoreName), dir.path(), &error);
        QVERIFY2(engine, qPrintable(error));
        QVERIFY(engine->get(storekill::counterKey()).toInt() > 0);
    }

    void everyAnnouncedBatchSurvivesRandomKills()
    {
        QTemporaryDir dir;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        qInfo("seed %u", seed);
        int lastCounter = 0, roundsThatWrote = 0, compactions = 0;
        for (int round = 0; round < 20; ++round) {
            const QString logPath = dir.filePath(QStringLiteral("round%1.log").arg(round));
            QProcess writer;
            startWriter(writer, dir.filePath(QStringLiteral("store")), logPath);
            // Most kills land while batches are flowing; every fifth may land in start-up or the open.
            if (round % 5 != 0) QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(logPath).size() > 0, 10000);
            QThread::msleep(rng.bounded(2, 200));
            killWriter(writer);
            if (QTest::currentTestFailed()) return;

            const Announced announced = readAnnouncements(logPath);
            compactions += announced.compactions;
            if (announced.lastPut > 0) ++roundsThatWrote;
            int counter = 0;
            checkStore(dir.filePath(QStringLiteral("store")), announced, counter);
            if (QTest::currentTestFailed()) {
                qWarning("round %d (seed %u): announced put %d, retired %d", round, seed, announced.lastPut, announced.lastRetired);
                return;
            }
            QVERIFY2(counter >= lastCounter, "the counter went back");
            lastCounter = counter;
        }
        qInfo("%d of 20 rounds wrote, %d batches in all, %d compactions announced", roundsThatWrote, lastCounter, compactions);
        // Otherwise the kills all landed before the writer got going and nothing was tested.
        QVERIFY2(roundsThatWrote >= 12, qPrintable(QStringLiteral("only %1 rounds wrote").arg(roundsThatWrote)));
        QVERIFY2(compactions > 0, "no round compacted the file");
    }

private:
    void startWriter(QProcess &writer, const QString &storeDir, const QString &logPath)
    {
        // A file rather than a pipe: the writer never blocks on us, and what it flushed survives the kill.
        writer.setStandardOutputFile(logPath);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(m_helper, {storeDir});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
    }

    void killWriter(QProcess &writer)
    {
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));
        // A writer that ended by itself hit a failed write.
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit,
                 qPrintable(QStringLiteral("the writer exited with %1").arg(writer.exitCode())));
    }

    // Reopens the store after a kill and checks it against the announcements; counter gets its counter.
    void checkStore(const QString &storeDir, const Announced &announced, int &counter)
    {
        QString error;
        auto engine = StoreEngine::open(QLatin1String(storekill::kStoreName), storeDir, &error);
        QVERIFY2(engine, qPrintable(QStringLiteral("reopen after the kill: ") + error));
        const QString storePath = engine->storeFilePath();
        QVERIFY2(!QFileInfo::exists(engine->compactionFilePath()), "a leftover compaction file survived the open");

        const QHash<QString, Value> state = contents(*engine);
        counter = int(engine->get(storekill::counterKey()).toInt());
        QVERIFY2(counter >= announced.lastPut,
                 qPrintable(QStringLiteral("batch %1 was announced but the counter is %2").arg(announced.lastPut).arg(counter)));

        // Only the last batch's retirement may be missing, and not once it was announced.
        const QString asRetired = firstDifference(state, storekill::expectedState(counter, true));
        const bool retirementAnnounced = announced.lastRetired >= counter;
        const QString asUnretired = retirementAnnounced ? QStringLiteral("its retirement was announced")
                                                        : firstDifference(state, storekill::expectedState(counter, false));
        QVERIFY2(asRetired.isEmpty() || asUnretired.isEmpty(),
                 qPrintable(QStringLiteral("after batch %1: %2; %3").arg(counter).arg(asRetired, asUnretired)));
        engine.reset();

        // The open cut any torn end away: what is left must replay to its last byte.
        QFile file(storePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto replay = store::format::replay(bytes.constData(), bytes.size(), [](store::format::Frame &&, qint64, quint32) {});
        QVERIFY2(!replay.decodeFailed, qPrintable(replay.error));
        QCOMPARE(replay.goodLength, qint64(bytes.size()));

        auto again = StoreEngine::open(QLatin1String(storekill::kStoreName), storeDir, &error);
        QVERIFY2(again, qPrintable(QStringLiteral("second reopen: ") + error));
        QVERIFY(contents(*again) == state);
    }

    QString m_helper;
};

QTEST_GUILESS_MAIN(TestStoreKill)
#include "tst_store_kill.moc"
