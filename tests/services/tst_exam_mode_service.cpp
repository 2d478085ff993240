/*
 * Checks the start and exit codes of exam mode: how setCodes stores them, how checkStart and
 * checkExit compare typed text, and that the exit code is kept only as a salted hash, both in the
 * stored value and in the raw store file. The helpers wait on the service's coroutines
 * synchronously, and fileBytes reads the append-only store file so a slot can search it for clear
 * text. The compaction slots pair a SmallDisk with engine test hooks and reset the service
 * afterwards so its retry timer does not outlive the slot.
 */
#include "services/exam_mode_service.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"

#include <QScopeGuard>
#include <QTest>

namespace {
// Reads the whole store file. A file that cannot be opened gives empty bytes, so callers check for
// non-empty first and a "does not contain" check is not passed by an empty read.
QByteArray fileBytes(const TempStore &store)
{
    QFile f(store.engine()->storeFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// checkExit and hashCode run as coroutines, and QCoro::waitFor runs an event loop until each one
// finishes.
bool checkExit(const QString &typed) { return QCoro::waitFor(ExamModeService::checkExit(typed)); }
QString hashCode(const QString &code) { return QCoro::waitFor(ExamModeService::hashCode(code)); }
} // namespace

class TestExamModeService : public QObject {
    Q_OBJECT
private slots:
    void codesCompareTrimmedWithCaseIgnored()
    {
        TempStore store;
        QVERIFY(!ExamModeService::requiresStartCode());
        QVERIFY(!ExamModeService::requiresExitCode());
        // The start code " go24 " is stored trimmed, as the next line expects.
        QVERIFY(*runTask(ExamModeService::setCodes(" go24 ", QString("end99"))).value);
        QCOMPARE(Store::get("exam_start_code").toText(), QString("go24"));
        QVERIFY(ExamModeService::requiresStartCode());
        QVERIFY(ExamModeService::requiresExitCode());
        // Typed codes are trimmed and compared with case ignored, and "GO2" shows the match is
        // exact, not a prefix.
        QVERIFY(ExamModeService::checkStart(" GO24 "));
        QVERIFY(!ExamModeService::checkStart("GO2"));
        QVERIFY(checkExit(" END99 "));
        QVERIFY(checkExit("end99"));
        QVERIFY(!checkExit("END98"));
        // Once an exit code is set, an empty entry does not match it.
        QVERIFY(!checkExit(""));
    }

    void theExitCodeIsNeverKeptInClear()
    {
        TempStore store;
        QVERIFY(*runTask(ExamModeService::setCodes("", QString("Secret7"))).value);
        const QString stored = Store::get("exam_exit_code").toText();
        QVERIFY(ExamModeService::isHashed(stored));
        // The stored hash must not reveal the code in any letter case.
        QVERIFY(!stored.contains("SECRET7", Qt::CaseInsensitive));
        // The raw file is searched as well, since an append-only store could still hold the clear
        // text of an earlier write.
        QVERIFY(!fileBytes(store).isEmpty());
        QVERIFY(!fileBytes(store).contains("ecret7"));
        // Two saves of one code are salted apart.
        QVERIFY(hashCode("Secret7") != hashCode("Secret7"));

        // No exit code given keeps the one set; "" turns it off.
        QVERIFY(*runTask(ExamModeService::setCodes("a", std::nullopt)).value);
        // Passing std::nullopt leaves the stored hash byte for byte unchanged.
        QCOMPARE(Store::get("exam_exit_code").toText(), stored);
        // A code of only spaces trims to empty and turns the exit code off.
        QVERIFY(*runTask(ExamModeService::setCodes("a", QString("  "))).value);
        QCOMPARE(Store::get("exam_exit_code").toText(), QString());
        QVERIFY(!ExamModeService::requiresExitCode());
        QVERIFY(checkExit("  "));   // with none set only a blank entry matches
    }

    // The store appends every write, so the clear copy would stay in the file until some later compaction.
    void aClearCodeFromAnEarlierBuildLeavesTheFile_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("hashed on first read") << "read";
        QTest::newRow("kept when the start code is saved") << "keep";
        QTest::newRow("replaced by a new code") << "replace";
    }
    void aClearCodeFromAnEarlierBuildLeavesTheFile()
    {
        QFETCH(QString, step);
        TempStore store;
        // Writes the codes straight into the store in clear text, bypassing setCodes, so the slot
        // can watch the service replace them.
        Store::put("exam_start_code", QString("go24"));
        Store::put("exam_exit_code", QString(" end99 "));
        QVERIFY(fileBytes(store).contains("end99"));
        if (step == "read") {
            // Reading whether an exit code is required is enough to start hashing the clear value.
            QVERIFY(ExamModeService::requiresExitCode());
            QTRY_VERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));   // hashed on a worker
        }
        // Saving only a new start code must still hash the kept exit code and purge its clear copy
        // from the file.
        if (step == "keep") QVERIFY(*runTask(ExamModeService::setCodes("go25", std::nullopt)).value);
        if (step == "replace") QVERIFY(*runTask(ExamModeService::setCodes("go25", QString("new77"))).value);
        QVERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));
        // The old code keeps matching after hashing and stops matching only once a new code
        // replaces it.
        QCOMPARE(checkExit("END99"), step != "replace");
        QVERIFY(!fileBytes(store).contains("end99"));
        // Reopening reads the file afresh, which shows that the hash, not only an in-memory value,
        // was written to disk.
        store.reopen();
        QVERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));
        QCOMPARE(checkExit("END99"), step != "replace");
    }

    // The compaction that drops the clear copy is tried whatever the disk's room figure says, and tried
    // again after it failed until the copy has left the file.
    void aClearCodeLeavesTheFileEvenWhereACompactionFails_data()
    {
        QTest::addColumn<bool>("roomSaidToBeZero");
        QTest::newRow("room said to be 0") << true;
        QTest::newRow("the first compactions fail") << false;
    }
    void aClearCodeLeavesTheFileEvenWhereACompactionFails()
    {
        // The retry timer stops with the test, also when a check fails early.
        const auto stopRetries = qScopeGuard([] { ExamModeService::resetForTesting(); });
        QFETCH(bool, roomSaidToBeZero);
        TempStore store;
        // Runs the store on a small simulated disk of 1 MiB.
        SmallDisk disk(store.directory(), 1024 * 1024);
        // One row reports no free room at all, and the other makes every compaction write fail
        // through a write limit of 0.
        if (roomSaidToBeZero) disk.setReportedRoom(0);
        else store.engine()->setCompactionWriteLimitForTesting(0);
        Store::put("exam_exit_code", QString(" end99 "));
        QVERIFY(ExamModeService::requiresExitCode());
        QTRY_VERIFY(ExamModeService::isHashed(Store::get("exam_exit_code").toText()));
        if (!roomSaidToBeZero) {
            // While compaction fails, the value is already hashed but the clear copy is still in
            // the file.
            QVERIFY(fileBytes(store).contains("end99"));
            // A limit of -1 lifts the restriction so that the next retry can succeed.
            store.engine()->setCompactionWriteLimitForTesting(-1);
        }
        // The retry runs on a timer, so the slot waits up to five seconds for the clear copy to
        // leave the file.
        QTRY_VERIFY_WITH_TIMEOUT(!fileBytes(store).contains("end99"), 5000);
        QVERIFY(checkExit("END99"));
    }

    void storedValuesOfAnotherKindMatchNothing()
    {
        TempStore store;
        // Integer values stand where text codes belong.
        Store::put("exam_start_code", 42);
        Store::put("exam_exit_code", 42);
        QVERIFY(ExamModeService::requiresStartCode());
        QVERIFY(ExamModeService::requiresExitCode());
        // Such a value still means a code is required, but it cannot be read as an exit code.
        QVERIFY(!ExamModeService::exitCodeReadable());
        // No typed text matches a non-text code, whether it spells the number, is empty or is
        // "null".
        for (const char *typed : {"42", "", "null"}) {
            QVERIFY(!ExamModeService::checkStart(typed));
            QVERIFY(!checkExit(typed));
        }
    }

    void aFailedWriteFailsTheSave()
    {
        TempStore store;
        // Makes every write fail; setCodes then completes with false rather than failing the task.
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(!*runTask(ExamModeService::setCodes("a", QString("b"))).value);
    }

    void theDeviceLockHooksDoNothing()
    {
        TempStore store;
        // start and isDeviceOwner both complete with false here.
        QCOMPARE(*runTask(ExamModeService::start()).value, false);
        QCOMPARE(*runTask(ExamModeService::isDeviceOwner()).value, false);
        QCoro::waitFor(ExamModeService::stop());
        // None of the lock hooks writes anything to the store.
        QVERIFY(Store::keys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExamModeService)
#include "tst_exam_mode_service.moc"
