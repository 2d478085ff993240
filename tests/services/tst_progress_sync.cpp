/*
 * Exercises ProgressSyncService against a FakeBackend. An upload gathers the current student's
 * stored records into one document and PUTs it. A download GETs a document and writes its parts
 * back into the Store. Each test builds a BackendFixture, which supplies the fake backend, a store
 * and, by default, a signed-in account. It then puts records under per-student keys, registers a
 * canned or never-answering reply, and drives the service's coroutines to the end with
 * QCoro::waitFor. The assertions read back either the requests the backend recorded or the Store.
 */
#include "services/progress_sync_service.h"
#include "services/auth_headers.h"
#include "services/auth_service.h"
#include "helpers/student_identity.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"
#include "ui/async.h"

#include <QTest>

namespace {
// Builds the smallest quiz record the sync code handles, a lesson id and a best score, so the
// tests can tell records apart by score.
ValueMap lesson(const QString &id, int best) { return ValueMap{{"lessonId", id}, {"bestScore", best}}; }
// Returns the "data" object of the last PUT to the progress endpoint, or an empty map when no
// upload was sent, so a test can assert on exactly what reached the server.
ValueMap sentDocument(const FakeBackend &backend)
{
    const auto puts = backend.requests("PUT", "/api/me/progress");
    return puts.isEmpty() ? ValueMap{} : store::parseJson(puts.last().body)->toMap().value("data").toMap();
}
} // namespace

class TestProgressSync : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and clears the service's in-memory state, so an upload or
    // follow-up left over from one test cannot run into the next.
    void cleanup() { ProgressSyncService::resetForTesting(); }

    // The only stored record belongs to a student whose name merely starts with "Ama". The upload
    // must find nothing of Ama's and then send no request at all, not even an empty document.
    void nothingToSendSendsNothing()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        Store::put("quiz_Ama Lee_L1", Value(lesson("L1", 3)));   // another student's record
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        QCoro::waitFor(ProgressSyncService::uploadNow());
        QVERIFY(f.backend.requests().isEmpty());
    }

    // The stored student name has spaces around it, and the assertions show the upload still
    // claims "Ann" keys. It must also tell "Ann" apart from "Ann Lee", whose keys share the
    // "quiz_Ann_" prefix.
    void uploadCarriesOnlyThisStudentsParts()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, " Ann ");
        Store::put("quiz_Ann_L1", Value(lesson("L1", 4)));
        Store::put("quiz_Ann_Lee_L2", Value(lesson("L2", 9)));   // "Ann Lee"'s, not Ann's
        Store::put("game_progress_Ann", Value(ValueMap{{"pointsBalance", 12}}));
        Store::put("earned_badges_Ann_General_Science", Value(QStringList{"First mastery"}));
        Store::put("earned_badges_Ann_Mathematics", Value(QStringList{}));
        Store::put("certificates_Ann", Value(ValueList{Value(ValueMap{{"subject", "ICT"}, {"earnedAt", "2025-01-01T10:00:00"}}),
                                                       Value(ValueMap{{"subject", "Computing"}, {"earnedAt", "2025-02-01T10:00:00"}})}));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        QCoro::waitFor(ProgressSyncService::uploadNow());
        const ValueMap doc = sentDocument(f.backend);
        // The expected key list is not alphabetical, so this pins the order in which the uploaded
        // document's parts appear.
        QCOMPARE(doc.keys(), (QStringList{"quizzes", "gameProgress", "certificates", "badges"}));
        QCOMPARE(doc.value("quizzes").toMap().keys(), QStringList{"L1"});
        // ICT was earned in January and Computing in February. Computing coming first shows the
        // certificates are ordered by earnedAt, newest first.
        QCOMPARE(doc.value("certificates").toList().first()["subject"].toText(), QString("Computing"));   // newest first
        // The Mathematics badge list is empty and is left out. The underscore in the
        // General_Science key part comes back as a space in the subject name.
        QCOMPARE(store::toJsonText(doc.value("badges")), QString(R"({"General Science":["First mastery"]})"));
        // The request carries the bearer token of the account that the fixture signs in by
        // default.
        QCOMPARE(f.backend.requests().first().header("Authorization"), QByteArray("Bearer token-uid-1"));
    }

    // Even with no quiz records the document still carries "quizzes", as an empty map. Parts that
    // have no records, such as certificates and badges, are left out entirely.
    void onlyGameProgressGivesEmptyQuizzes()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Kofi");
        Store::put("game_progress_Kofi", Value(ValueMap{{"pointsBalance", 1}}));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        QCoro::waitFor(ProgressSyncService::uploadNow());
        QCOMPARE(sentDocument(f.backend), (ValueMap{{"quizzes", Value(ValueMap{})}, {"gameProgress", Value(ValueMap{{"pointsBalance", 1}})}}));
    }

    // Three uploads are started before any completes, with the score raised from 1 to 3 in
    // between. Only two PUTs may go out: the first, and one follow-up standing for both later
    // calls. That follow-up must read the store when it is sent, so it carries score 3 rather than
    // 2.
    void overlappingUploadsCollapseIntoOneFollowUp()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Kofi");
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 1)));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        auto first = ProgressSyncService::uploadNow();
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 2)));
        auto second = ProgressSyncService::uploadNow();
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 3)));
        auto third = ProgressSyncService::uploadNow();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(third));
        QCOMPARE(f.backend.requests().size(), 2);
        QCOMPARE(sentDocument(f.backend).value("quizzes")["L1"]["bestScore"].toInt(), 3);   // the newest lands last
    }

    // Both endpoints never answer. Each call must give up at the service's deadline, scaled as the
    // fixture sets it, so the two calls run back to back take about twice that long.
    void uploadAndDownloadAbandonedAtTheirDeadline()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Kofi");
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 1)));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::never());
        f.backend.on("GET", "/api/me/progress", FakeBackend::never());
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(ProgressSyncService::uploadNow());
        // A download abandoned at its deadline reports false.
        QVERIFY(!QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        // Two calls, each abandoned at its deadline.
        const qint64 deadlineMs = BackendHttp::scaledDeadline(ProgressSyncService::kDeadline).count();
        // The lower bound allows 40 ms of timer slack below the two deadlines. The upper bound
        // allows two seconds of scheduling delay.
        QVERIFY2(clock.elapsed() >= 2 * deadlineMs - 40 && clock.elapsed() < 2 * deadlineMs + 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.backend.requests().size(), 2);
    }

    // The restored document mixes usable parts, malformed parts and parts whose keys would fall
    // into another student's space. Only the usable ones may be written. A lesson already stored
    // but not listed in the document, C here, stays as it was.
    void restoreWritesOnlyPresentWellFormedParts()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ann");
        Store::put("quiz_Ann_C", Value(lesson("C", 1)));
        Store::put("quiz_Ann_Lee_L9", Value(lesson("L9", 7)));   // "Ann Lee"'s record
        Store::put("streak_Ann", Value(ValueMap{{"current", 2}}));
        Store::put("certificates_Ann", Value(ValueList{Value(ValueMap{{"subject", "ICT"}})}));
        Store::put("earned_badges_Ann_ICT", Value(QStringList{"Starter"}));
        // A 300-character lesson id goes into the document alongside the other malformed quiz
        // entries.
        const QByteArray longId(300, 'x');
        f.backend.on("GET", "/api/me/progress", FakeBackend::json(200, R"({"data":{
            "quizzes":{"A":{"lessonId":"A","bestScore":5},"B":{"bestScore":6},"Lee_L9":{"lessonId":"Lee_L9"},
                       "bad key":{"x":1},"notamap":3,")" + longId + R"(":{"x":1}},
            "streak":null, "certificates":[], "gameProgress":{"pointsBalance":8},
            "badges":{"General Science":["First mastery",4],"Lee_ICT":["x"]}}})"));
        QVERIFY(QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        QCOMPARE(Store::get("quiz_Ann_A")["bestScore"].toInt(), 5);
        // Entry B has no lessonId, so the restore names it after its key in the document.
        QCOMPARE(Store::get("quiz_Ann_B"), Value(ValueMap{{"bestScore", 6}, {"lessonId", "B"}}));   // named as its lesson
        QCOMPARE(Store::get("quiz_Ann_C")["bestScore"].toInt(), 1);        // not listed: kept
        // Restoring "Lee_L9" for Ann would write the key "quiz_Ann_Lee_L9", which belongs to "Ann
        // Lee". It is skipped, and that record keeps lessonId L9.
        QCOMPARE(Store::get("quiz_Ann_Lee_L9")["lessonId"].toText(), QString("L9"));   // never overwritten
        QVERIFY(!Store::contains("quiz_Ann_bad key") && !Store::contains("quiz_Ann_notamap"));
        QCOMPARE(Store::get("streak_Ann")["current"].toInt(), 2);         // null leaves it
        QCOMPARE(Store::get("certificates_Ann").toList().size(), 1);     // empty list leaves them
        QCOMPARE(Store::get("game_progress_Ann")["pointsBalance"].toInt(), 8);
        // The number 4 in the General Science list is dropped, leaving only the string badge.
        QCOMPARE(Store::get("earned_badges_Ann_General_Science").toTextList(), QStringList{"First mastery"});
        QCOMPARE(Store::get("earned_badges_Ann_ICT").toTextList(), QStringList{"Starter"});
        // "Lee_ICT" is skipped for the same reason as "Lee_L9": its key would belong to "Ann Lee".
        QVERIFY(!Store::contains("earned_badges_Ann_Lee_ICT"));
    }

    // One rule for whose records they are: what a restore writes is what the next upload sends.
    void restoreThenUploadSendsExactlyTheRecordsRestored()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ann");
        Store::put("quiz_Ann_Lee_L9", Value(lesson("L9", 7)));   // "Ann Lee"'s record
        f.backend.on("GET", "/api/me/progress", FakeBackend::json(200, R"({"data":{"quizzes":{
            "A":{"lessonId":"A","bestScore":5}, "B":{"bestScore":6}, "N":{"lessonId":null,"bestScore":2},
            "C":{"lessonId":"D","bestScore":1}, "E":{"lessonId":5}, "Lee_L9":{"bestScore":9}}}})"));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        QVERIFY(QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        QCoro::waitFor(ProgressSyncService::uploadNow());

        const ValueMap sent = sentDocument(f.backend).value("quizzes").toMap();
        // A keeps its own id. B has none and N has a null one, and both are named by their key. C
        // names another lesson ("D") and E has a number for an id, so neither is restored. Lee_L9
        // would land in "Ann Lee"'s key, so it is skipped as well.
        QCOMPARE(sent.keys(), (QStringList{"A", "B", "N"}));
        QCOMPARE(sent.value("B"), Value(ValueMap{{"bestScore", 6}, {"lessonId", "B"}}));
        QCOMPARE(sent.value("N"), Value(ValueMap{{"lessonId", "N"}, {"bestScore", 2}}));
        // Each uploaded entry must equal the record the restore stored, so download and upload
        // agree on whose records they are.
        for (const QString &lessonId : sent.keys()) QCOMPARE(Store::get("quiz_Ann_" + lessonId), sent.value(lessonId));
        QVERIFY(!Store::contains("quiz_Ann_C") && !Store::contains("quiz_Ann_E"));   // records of another lesson
        QCOMPARE(Store::get("quiz_Ann_Lee_L9"), Value(lesson("L9", 7)));
    }

    // The store's writes go through a hook. The first write reaches the file and every later one
    // reports zero bytes written. The quiz record is written before the streak, so the restore
    // must return false, keep the quiz record and leave the streak absent.
    void aWriteTheStoreRefusesMakesTheRestoreFalse()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ann");
        // Creating the device id first means its own store write cannot be the one that takes the
        // single successful write.
        DeviceIdentity::id();   // made once, before the disk fails
        f.backend.on("GET", "/api/me/progress",
                     FakeBackend::json(200, R"({"data":{"quizzes":{"A":{"lessonId":"A"}},"streak":{"current":3}}})"));
        store::StoreEngine *engine = f.store.engine();
        int writes = 0;
        engine->setWriteHookForTesting([&](const char *data, qint64 size) -> qint64 {
            if (++writes > 1) return 0;   // the disk fails after the first record
            QFile file(engine->storeFilePath());
            if (!file.open(QIODevice::Append)) return 0;
            return file.write(data, size);
        });
        QVERIFY(!QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        engine->setWriteHookForTesting({});
        // Two writes means the restore stopped at the first refused write instead of going on to
        // further parts.
        QCOMPARE(writes, 2);
        QCOMPARE(Store::get("quiz_Ann_A"), Value(ValueMap{{"lessonId", "A"}}));   // written before the failure: stays
        QVERIFY(!Store::contains("streak_Ann"));
    }

    // Each row is a reply the restore must refuse: an error status, a data field that is not an
    // object, text that is not JSON, an object with no parts, and the signed-out device reply. In
    // every row the restore must return false and leave the store's keys as they were.
    void restoreRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not 200") << 500 << QByteArray(R"({"data":{"streak":{"current":1}}})");
        QTest::newRow("data not a map") << 200 << QByteArray(R"({"data":[1]})");
        QTest::newRow("not json") << 200 << QByteArray("oops");
        QTest::newRow("nothing present") << 200 << QByteArray(R"({"data":{}})");
        QTest::newRow("device signed out") << 401 << QByteArray(R"({"error":"device_signed_out"})");
    }
    void restoreRefusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Ann");
        f.backend.on("GET", "/api/me/progress", FakeBackend::json(status, body));
        DeviceIdentity::id();   // the request's device header makes it once; it is no restored part
        // The key list is captured only after the device id exists, so any key the restore adds
        // would show up as a difference.
        const QStringList before = Store::keys();
        QVERIFY(!QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        QCOMPARE(Store::keys(), before);
    }

    // Signing out waits for the upload that carries the latest state, never longer than one upload may take,
    // even when an earlier upload is still in flight.
    void waitingLastsAtMostOneUpload()
    {
        BackendFixture f;
        BackendHttp::setDeadlineScaleForTesting(0.05);
        const qint64 deadlineMs = BackendHttp::scaledDeadline(ProgressSyncService::kDeadline).count();
        Store::put(StoreKeys::kCurrentStudentName, "Kofi");
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 1)));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::never());
        runWithoutWaiting(ProgressSyncService::uploadNow());   // an answer's upload
        // Waits until the first PUT is actually on the wire, so the timed call below overlaps it.
        QTRY_COMPARE(f.backend.requests("PUT", "/api/me/progress").size(), 1);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(ProgressSyncService::uploadNow());
        // Bounds: 50 ms of slack under one deadline, and less than one and a half deadlines above
        // it.
        QVERIFY2(clock.elapsed() >= deadlineMs - 50 && clock.elapsed() < deadlineMs * 3 / 2, qPrintable(QString::number(clock.elapsed())));
        // Its follow-up still goes out with the latest state; the test waits for it to end.
        QTRY_COMPARE(f.backend.requests("PUT", "/api/me/progress").size(), 2);
        // Gives the hanging follow-up time to reach its own deadline before the fixture is torn
        // down.
        QTest::qWait(int(deadlineMs) + 100);
    }

    // A hold on account uid-1 blocks uploads. It survives a reset of the service's in-memory
    // state, because the hold is kept in the store. It applies only to that account, and it lasts
    // until releaseHold.
    void aHeldAccountUploadsNothingUntilReleased()
    {
        BackendFixture f;
        Store::put(StoreKeys::kCurrentStudentName, "Kofi");
        Store::put("quiz_Kofi_L1", Value(lesson("L1", 1)));
        f.backend.on("PUT", "/api/me/progress", FakeBackend::json(200, "{}"));
        ProgressSyncService::holdUploadsFor("uid-1");
        QCoro::waitFor(ProgressSyncService::uploadNow());
        ProgressSyncService::resetForTesting();   // as after a restart: the store keeps the hold
        QVERIFY(ProgressSyncService::uploadsHeld());
        QCoro::waitFor(ProgressSyncService::uploadNow());
        QVERIFY(f.backend.requests().isEmpty());

        f.signIn("uid-2", "kofi@example.com");   // another account is not held
        QVERIFY(!ProgressSyncService::uploadsHeld());
        QCoro::waitFor(ProgressSyncService::uploadNow());
        QCOMPARE(f.backend.requests("PUT", "/api/me/progress").size(), 1);

        // Signing in with no arguments returns to the default account, uid-1, whose token the
        // final upload must carry.
        f.signIn();
        ProgressSyncService::releaseHold();
        QCoro::waitFor(ProgressSyncService::uploadNow());
        QCOMPARE(f.backend.requests("PUT", "/api/me/progress").size(), 2);
        QCOMPARE(f.backend.requests().last().header("Authorization"), QByteArray("Bearer token-uid-1"));
    }

    // The fixture starts without a signed-in account, as the later signIn shows. Neither a
    // download nor an upload may then make a request. Once signed in, removing the current student
    // name must also stop the download before any request.
    void signedOutOrNoStudentAsksNothing()
    {
        BackendFixture f(false);
        Store::put(StoreKeys::kCurrentStudentName, "Ann");
        Store::put("quiz_Ann_A", Value(lesson("A", 1)));
        QVERIFY(!QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        QCoro::waitFor(ProgressSyncService::uploadNow());
        f.signIn();
        Store::remove(StoreKeys::kCurrentStudentName);
        QVERIFY(!QCoro::waitFor(ProgressSyncService::downloadAndApply()));
        QVERIFY(f.backend.requests().isEmpty());
    }
};

// Runs the tests without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProgressSync)
#include "tst_progress_sync.moc"
