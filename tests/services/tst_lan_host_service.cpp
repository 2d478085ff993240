// The teacher's exam host as students' machines meet it on 127.0.0.1: the session code, the routes, the
// scoring and keeping of submissions, the limits on peers, and the discovery responder.
#include "services/lan_scoring.h"
#include "services/lan_earlier_codes.h"
#include "services/net/lan_host_service.h"
#include "services/net/lan_peer_limits.h"
#include "services/secret_hash.h"
#include "models/class_exam_models.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "store/store_recovery.h"
#include "support/fake_clock.h"
#include "support/lan_fixture.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"

#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>

#include <cstdio>

#include <algorithm>
#include <functional>

namespace {

QString started(const LanPackage &package = samplePackage())
{
    const auto outcome = runTask(LanHostService::start(package));
    return outcome.failed() ? outcome.error : QString();
}

QByteArray submission(qint64 studentId, const QByteArray &choice, const QByteArray &extra = {})
{
    return R"({"clientSubmissionId":"s_1","studentId":)" + QByteArray::number(studentId)
           + R"(,"studentName":"Someone","answers":{"1":")" + choice + R"(","2":"4"},"theoryAnswers":{"3":"Because"},)"
           + R"("leftDuringExam":false,"timeUsedSeconds":)" + (extra.isEmpty() ? QByteArray("60") : extra) + "}";
}

// What the store keeps for exam 42: the counted hand-ins as "id/score" in list order, then those kept
// apart as "id@machine/score". A key written empty holds nothing.
QStringList storedIds()
{
    QList<std::pair<qint64, QString>> counted;
    QStringList apart;
    const QString prefix = LanHostService::storageKey(42) + u'_';
    for (const QString &key : Store::keys()) {
        if (!key.startsWith(prefix) || Store::get(key).isNull()) continue;
        const ValueMap record = Store::get(key).toMap();
        const ValueMap s = record.value(QStringLiteral("submission")).toMap();
        const QString score = u'/' + QString::number(s.value(QStringLiteral("score")).toInt());
        if (key.contains(u'@')) apart.append(key.mid(prefix.size()) + score);
        else counted.append({record.value(QStringLiteral("order")).toInt(), QString::number(s.value(QStringLiteral("studentId")).toInt()) + score});
    }
    std::sort(counted.begin(), counted.end());
    std::sort(apart.begin(), apart.end());
    QStringList out;
    for (const auto &c : counted) out.append(c.second);
    return out + apart;
}

// What the host holds, saved or not, in the same form as storedIds().
QStringList heldIds()
{
    QStringList out;
    for (const LanHandIn &h : LanHostService::submissions().counted())
        out.append(QString::number(h.submission.studentId) + u'/' + QString::number(h.submission.score));
    QStringList apart;
    for (const LanHandIn &h : LanHostService::submissions().apart())
        apart.append(QString::number(h.submission.studentId) + u'@' + h.from + u'/' + QString::number(h.submission.score));
    std::sort(apart.begin(), apart.end());
    return out + apart;
}

// The host stopped and started again on the store opened anew, syncs answered by `syncHook`: the new
// session's submit path.
QString restartedOnAReopenedStore(LanFixture &lan, std::function<bool()> syncHook)
{
    QCoro::waitFor(LanHostService::stop());
    LanHostService::submissions().setValue({});
    lan.store.reopen();
    Store::box()->setSyncHookForTesting(std::move(syncHook));
    if (!started().isEmpty()) return QString();
    return withCode(QStringLiteral("/submit"));
}

QHostAddress machine(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n)); }

// The machine each submitted hand-in came from, in list order.
QStringList submittedFrom()
{
    QStringList out;
    for (const LanHandIn &h : LanHostService::submissions().submitted()) out.append(h.from);
    return out;
}

// The teacher's "count this one" for the two hand-ins of the student as the list shows them now.
LanHostService::Swap countInstead(qint64 studentId, const QString &from)
{
    quint64 apart = 0, counted = 0;
    for (const LanHandIn &h : LanHostService::submissions().apart())
        if (h.submission.studentId == studentId && h.from == from) apart = h.revision;
    for (const LanHandIn &h : LanHostService::submissions().counted())
        if (h.submission.studentId == studentId) counted = h.revision;
    return LanHostService::countInstead(studentId, from, apart, counted);
}


QByteArray handIn(qint64 studentId, const QByteArray &choice, const QByteArray &attempt, const QByteArray &essay = "Because")
{
    QByteArray body = R"({"studentId":)" + QByteArray::number(studentId) + R"(,"answers":{"1":")" + choice
                      + R"("},"theoryAnswers":{"3":")" + essay + R"("},"timeUsedSeconds":60)";
    if (!attempt.isEmpty()) body += R"(,"clientSubmissionId":")" + attempt + R"(")";
    return body + "}";
}

// Ama's hand-in from the machine 127.0.0.<from>: the answer's status.
int amaFrom(int from, const QByteArray &choice, const QByteArray &attempt)
{
    return LanFixture::post(withCode(QStringLiteral("/submit")), handIn(7, choice, attempt), "application/json", machine(from)).status;
}

} // namespace

class TestLanHostService : public QObject {
    Q_OBJECT
private slots:
    void theSessionCodeGuardsEveryRouteButOptions()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const QString code = LanHostService::sessionCode();
        QCOMPARE(code.size(), 5);
        for (QChar c : code) QVERIFY(QByteArray(LanHostService::kCodeAlphabet).contains(char(c.unicode())));

        const RawHttpAnswer options = lan.raw("OPTIONS /anything HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(options.status, 204);
        QVERIFY(options.body.isEmpty());
        QCOMPARE(options.header("Access-Control-Allow-Origin"), QByteArray("*"));
        QCOMPARE(options.header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
        QCOMPARE(options.header("Access-Control-Allow-Headers"), QByteArray("Content-Type"));
        QVERIFY(options.header("Content-Type").isEmpty());

        const RawHttpAnswer noCode = lan.get(QStringLiteral("/no/such/route"));
        QCOMPARE(noCode.status, 401);
        QCOMPARE(noCode.body, QByteArray(R"({"error":"bad_session_code"})"));
        QCOMPARE(noCode.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(noCode.header("Access-Control-Allow-Origin"), QByteArray("*"));

        const RawHttpAnswer lower = lan.get(withCode(QStringLiteral("/session"), code.toLower()));
        QCOMPARE(lower.status, 200);
        QCOMPARE(lower.body, QByteArray(R"({"subject":"Computing","title":"Term test","questionCount":3,)"
                                        R"("roster":[{"id":7,"name":"Ama"},{"id":8,"name":"Kofi"}]})"));

        for (const QString &path : {QStringLiteral("/session/"), QStringLiteral("/nothing")}) {
            const RawHttpAnswer a = lan.get(withCode(path));
            QCOMPARE(a.status, 404);
            QCOMPARE(a.body, QByteArray(R"({"error":"not_found"})"));
        }
        QCOMPARE(lan.get(withCode(QStringLiteral("/submit"))).status, 404);
        QCOMPARE(lan.post(withCode(QStringLiteral("/session")), "{}").status, 404);
    }

    void theExamLeavesTheAnswersAtHome()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const RawHttpAnswer exam = lan.get(withCode(QStringLiteral("/exam")));
        QCOMPARE(exam.status, 200);
        QVERIFY(!exam.body.contains("correctAnswer"));
        QCOMPARE(exam.body, QByteArray(
            R"({"exam":{"id":42,"subject":"Computing","title":"Term test","durationMinutes":30,"startCode":"GO",)"
            R"("exitCode":null,"allowExitWithoutCode":true,"questionsPerPage":null,"exitCodeHash":null,"questions":[)"
            R"({"id":1,"type":"mcq","prompt":"Pick B","points":2,"options":["A","B"]},)"
            R"({"id":2,"type":"mcq","prompt":"Two plus two","points":1,"options":["1","B","true"]},)"
            R"({"id":3,"type":"theory","prompt":"Why?","points":5,"options":null}]}})"));
    }

    void eachRosterStudentKeepsOneScoredSubmission()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QSignalSpy told(&LanHostService::submissions(), &LanSubmissionList::changed);

        // Case counts: "b" is not "B".
        RawHttpAnswer first = lan.post(withCode(QStringLiteral("/submit")), submission(7, "b"));
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray(R"({"ok":true,"score":1,"autoMarkedTotal":3})"));
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "A")).status, 200);
        RawHttpAnswer again = lan.post(withCode(QStringLiteral("/submit")), submission(7, "B"));
        QCOMPARE(again.body, QByteArray(R"({"ok":true,"score":3,"autoMarkedTotal":3})"));
        QCOMPARE(heldIds(), QStringList({"7/3", "8/1"}));
        QCOMPARE(storedIds(), heldIds());
        QCOMPARE(told.size(), 3);

        const LanSubmission ama = LanHostService::submissions().value().first();
        QCOMPARE(ama.studentName, QStringLiteral("Ama"));   // the roster's name, not the one sent
        QCOMPARE(ama.clientSubmissionId, QStringLiteral("s_1"));
        QCOMPARE(store::toJson(Value(ama.mcqReview)),
                 QByteArray(R"([{"prompt":"Pick B","selected":"B","correct":"B","awarded":2},)"
                            R"({"prompt":"Two plus two","selected":"4","correct":"4","awarded":1}])"));
        QCOMPARE(store::toJson(Value(ama.theoryReview)), QByteArray(R"([{"question":"Why?","answer":"Because"}])"));
    }

    void aSubmissionThatCannotBeKeptIsRefusedAndStoredNowhere_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("time used as a real") << submission(7, "B", "12.5") << QByteArray("application/json") << 500;
        QTest::newRow("answers not an object") << QByteArray(R"({"studentId":7,"answers":[]})") << QByteArray("application/json") << 500;
        QTest::newRow("not an object") << QByteArray("[1]") << QByteArray("application/json") << 500;
        QTest::newRow("not UTF-8") << QByteArray("{\"studentName\":\"\xff\"}") << QByteArray("application/json") << 500;
        QTest::newRow("student not on the roster") << submission(99, "B") << QByteArray("application/json") << 422;
        QTest::newRow("student id 0") << submission(0, "B") << QByteArray("application/json") << 422;
        QTest::newRow("no student id") << QByteArray(R"({"answers":{}})") << QByteArray("application/json") << 422;
        QTest::newRow("a browser's form post") << submission(7, "B") << QByteArray("text/plain") << 415;
    }

    void aSubmissionThatCannotBeKeptIsRefusedAndStoredNowhere()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        LanFixture lan;
        QCOMPARE(started(), QString());
        QStringList before = Store::keys();
        before.sort();
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), body, contentType).status, status);
        QVERIFY(LanHostService::submissions().value().isEmpty());
        // Hand-ins go under the exam's key, each student's with "_" and its id after it: none is there, and
        // the store holds what it held after the start.
        for (const QString &key : Store::keys())
            QVERIFY2(!key.startsWith(LanHostService::storageKey(42)), qPrintable(key));
        QStringList after = Store::keys();
        after.sort();
        QCOMPARE(after, before);
    }

    void scoringFollowsThePackage()
    {
        const LanPackage package = samplePackage();
        const auto body = store::parseJson(QByteArray(R"({"studentId":8,"answers":{"2":4}})"))->toMap();
        const LanSubmission s = lanscoring::score(package, body, QDateTime::currentDateTime());
        // A number answer is taken in its text form; an unanswered question still counts in the total.
        QCOMPARE(s.score, 1);
        QCOMPARE(s.autoMarkedTotal, 3);
        QCOMPARE(s.mcqReview.first().toMap().value(QStringLiteral("selected")).toText(), QString());
        QCOMPARE(s.clientSubmissionId, QStringLiteral("lan_8"));
        QCOMPARE(s.theoryReview.first().toMap().value(QStringLiteral("answer")).toText(), QString());
    }

    void busyPortsLeaveTheHostStoppedWithTheServersMessage()
    {
        LanFixture lan;
        QList<QTcpServer *> taken;
        LanHostNetwork network;
        network.httpAddress = QHostAddress::LocalHost;
        network.httpPorts.clear();
        network.discoveryPort = LanFixture::freeUdpPort();
        for (int i = 0; i < 4; ++i) {
            auto *server = new QTcpServer(this);
            QVERIFY(server->listen(QHostAddress::LocalHost, 0));
            network.httpPorts.append(server->serverPort());
            taken.append(server);
        }
        LanHostService::setNetworkForTesting(network);
        const QString error = started();
        QVERIFY2(error.startsWith(QStringLiteral("Could not start the exam server: ")), qPrintable(error));
        QVERIFY(error.size() > QStringLiteral("Could not start the exam server: ").size());
        QVERIFY(!LanHostService::isRunning());
        QCOMPARE(LanHostService::port(), quint16(0));
        qDeleteAll(taken);
    }

    void aRestartMakesANewCodeAndBringsBackWhatWasStored()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "B")).status, 200);
        const QString firstCode = LanHostService::sessionCode();
        QCoro::waitFor(LanHostService::stop());
        QVERIFY(!LanHostService::isRunning());
        QCOMPARE(heldIds(), QStringList({"8/3"}));   // a stop keeps them

        LanHostService::submissions().setValue({});   // the restart must take them from the store
        lan.store.reopen();
        QCOMPARE(started(), QString());
        QVERIFY(LanHostService::sessionCode() != firstCode);
        QCOMPARE(heldIds(), QStringList({"8/3"}));
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"), firstCode)).status, 401);

        QCoro::waitFor(LanHostService::clearPersisted());
        QCOMPARE(heldIds(), QStringList({"8/3"}));   // the screen still lists them
        QVERIFY(storedIds().isEmpty());
        // A hand-in after the clearing stores all that is listed again.
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(7, "A")).status, 200);
        QCOMPARE(storedIds(), QStringList({"8/3", "7/1"}));
        QCoro::waitFor(LanHostService::clearPersisted());
        QCOMPARE(started(), QString());
        QVERIFY(heldIds().isEmpty());
    }

    void aDamagedStoredListGivesBackWhatCameBeforeTheDamage()
    {
        LanFixture lan;
        const ValueMap good = lanscoring::score(samplePackage(), store::parseJson(QByteArray(R"({"studentId":7})"))->toMap(),
                                                    QDateTime::currentDateTime()).toJson();
        Store::put(LanHostService::storageKey(42), Value(ValueList{Value(good), Value(QStringLiteral("junk")), Value(good)}));
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), QStringList({"7/0"}));
    }

    void guessingTheCodeLocksTheGuesserOut()
    {
        LanFixture lan;
        FakeClock clock;
        QCOMPARE(started(), QString());
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i)
            QCOMPARE(lan.get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZ") + QString::number(i))).status, 401);
        // Even the right code is refused now, so a hit cannot be told from a miss.
        const RawHttpAnswer locked = lan.get(withCode(QStringLiteral("/session")));
        QCOMPARE(locked.status, 429);
        QCOMPARE(lan.raw("OPTIONS /session HTTP/1.1\r\nHost: x\r\n\r\n").status, 204);
        clock.advance(LanHostService::kBadCodeLockoutMs + 1);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 200);
    }

    void aLockOutOutlastsAFloodOfOtherGuessers()
    {
        LanFixture lan;
        FakeClock clock;
        QCOMPARE(started(), QString());
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i)
            QCOMPARE(lan.get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZZ")), machine(2)).status, 401);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(2)).status, 429);

        // More addresses than the table holds each guess once, a batch at a time.
        const int guessers = int(lanpeers::kMaxKeys) + 200;
        QObject owner;
        int answered = 0;
        for (int first = 0; first < guessers; first += 250) {
            QList<QTcpSocket *> batch;
            for (int i = first; i < std::min(guessers, first + 250); ++i) {
                QTcpSocket *socket = lan.open(QHostAddress(QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1)), &owner);
                QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
                    socket->write("GET /session?code=ZZZZZ HTTP/1.1\r\nHost: x\r\n\r\n");
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &answered] {
                    if (socket->readAll().startsWith("HTTP/1.1 401")) ++answered;
                });
                batch.append(socket);
            }
            QVERIFY(QTest::qWaitFor([&] { return stillOpen(batch) == 0 && answered >= std::min(guessers, first + 250); }, 10000));
            qDeleteAll(batch);
        }
        QCOMPARE(answered, guessers);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(2)).status, 429);
        clock.advance(LanHostService::kBadCodeLockoutMs + 1);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(2)).status, 200);
    }

    void theLastSlotsAreKeptForAddressesHoldingNone()
    {
        LanFixture lan;
        constexpr int kSlots = 300;
        LanHostService::setConnectionSlotsForTesting(kSlots);
        QCOMPARE(started(), QString());
        QObject owner;
        const QList<QTcpSocket *> one = openConnections({machine(50)}, 1, &owner);
        QList<QHostAddress> many;
        for (int i = 1; i <= 31; ++i) many.append(QHostAddress(QStringLiteral("127.0.1.%1").arg(i)));
        const QList<QTcpSocket *> crowd = openConnections(many, LanHostService::kMaxConnectionsPerAddress, &owner);
        // Some of the crowd were turned away once the shared slots were taken; the rest stay open.
        QTRY_VERIFY_WITH_TIMEOUT(stillOpen(crowd) < many.size() * LanHostService::kMaxConnectionsPerAddress, 5000);
        QVERIFY(stillOpen(crowd) + stillOpen(one) >= kSlots - kSlots * LanHostService::kReservedForNewAddressesPercent / 100);
        // A machine that already holds a connection waits; one that holds none gets in.
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(50)).status, 0);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(51)).status, 200);
    }

    void aHandInFromAnotherMachineIsKeptApartAndNeverCounted()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        auto send = [&](int from, const QByteArray &choice, const QByteArray &attempt) {
            return lan.post(withCode(QStringLiteral("/submit")), handIn(7, choice, attempt), "application/json", machine(from));
        };
        QCOMPARE(send(2, "B", "first").status, 200);
        QCOMPARE(heldIds(), QStringList{"7/2"});

        // A classmate on another machine, with an attempt of their own or none: refused, kept apart.
        const RawHttpAnswer other = send(3, "A", "mine");
        QCOMPARE(other.status, 409);
        QCOMPARE(other.body, QByteArray(R"({"error":"already_submitted"})"));
        QCOMPARE(send(4, "A", "").status, 409);
        QCOMPARE(send(4, "A", "lan_7").status, 409);   // the id the host gives a hand-in without one
        QCOMPARE(heldIds(), (QStringList{"7/2", "7@127.0.0.3/0", "7@127.0.0.4/0"}));

        // The same attempt retried from a machine whose address changed replaces it, and the first machine
        // may replace it with a later attempt too.
        QCOMPARE(send(5, "A", "first").status, 200);
        QCOMPARE(heldIds(), (QStringList{"7/0", "7@127.0.0.3/0", "7@127.0.0.4/0"}));
        QCOMPARE(send(2, "B", "second").status, 409);   // the counted one is now the fifth machine's
        QCOMPARE(send(5, "B", "second").status, 200);
        QCOMPARE(heldIds(), (QStringList{"7/2", "7@127.0.0.2/2", "7@127.0.0.3/0", "7@127.0.0.4/0"}));
        QCOMPARE(storedIds(), heldIds());

        // Only a few other machines are kept apart under one student; past them a hand-in is refused as such,
        // and the teacher is told how many were.
        QCOMPARE(send(20, "A", "x").status, 409);
        for (int from = 21; from < 30; ++from) {
            const RawHttpAnswer refused = send(from, "A", "x");
            QCOMPARE(refused.status, 403);
            QCOMPARE(refused.body, QByteArray(R"({"error":"too_many_hand_ins"})"));
        }
        QCOMPARE(LanHostService::submissions().apart().size(), LanHostService::kMaxApartPerStudent);
        QCOMPARE(LanHostService::submissions().notices().refused, (QHash<qint64, int>{{7, 9}}));

        // A restart brings back which machine made the counted one.
        QCoro::waitFor(LanHostService::stop());
        const QStringList before = heldIds();
        lan.store.reopen();
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), before);
        QCOMPARE(send(3, "B", "again").status, 409);
        QCOMPARE(send(5, "A", "third").status, 200);
        QCOMPARE(LanHostService::submissions().value().first().score, 0);
    }

    // Another program replaced the store's file while hand-ins came in: a start of another exam is refused
    // as before, and says what helps (opening the program again), not freeing disk space.
    void anotherExamWaitsForHandInsAReplacedFileHolds()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "A"), "application/json", machine(2)).status, 200);
        const QString path = Store::box()->storeFilePath();
        const QString other = path + QStringLiteral(".other");
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(64, 'x')) == 64);
        file.close();
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(7, "B"), "application/json", machine(3)).status, 503);
        LanPackage next = samplePackage();
        next.exam.id = 43;
        const QString refusal = started(next);
        QVERIFY2(refusal.contains(QStringLiteral("not saved yet (Ama)")) && refusal.contains(QStringLiteral("opened again"))
                     && !refusal.contains(QStringLiteral("disk space")),
                 qPrintable(refusal));
        QCoro::waitFor(LanHostService::stop());
        LanHostService::submissions().setValue({});
    }

    // A hand-in the store does not take is answered as not stored, never "ok", and is written with the next
    // write that succeeds; nothing answered "ok" is ever lost, a restart included.
    void aHandInIsAnsweredOkOnlyOnceItIsStored()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "A"), "application/json", machine(2)).status, 200);
        {
            FailingWrites full;
            const RawHttpAnswer refused = lan.post(withCode(QStringLiteral("/submit")), submission(7, "B"), "application/json", machine(3));
            QCOMPARE(refused.status, 503);
            QCOMPARE(refused.body, QByteArray(R"({"error":"not_stored"})"));
            // The student hands in again while the disk still fails: told the same.
            QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(7, "B"), "application/json", machine(3)).status, 503);
            QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});
            QCOMPARE(LanHostService::submissions().value().size(), 1);   // not submitted until stored
            QCOMPARE(storedIds(), QStringList{"8/1"});
            // The teacher stops and starts again meanwhile: what the store has not taken stays held.
            QCOMPARE(started(), QString());
            QCOMPARE(heldIds(), (QStringList{"8/1", "7/3"}));
            QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});
            // Another exam would drop it: refused until it is stored.
            LanPackage other = samplePackage();
            other.exam.id = 43;
            const QString refusal = started(other);
            QVERIFY2(refusal.contains(QStringLiteral("not saved yet (Ama)")) && refusal.contains(QStringLiteral("Free some disk space")),
                     qPrintable(refusal));
            QCOMPARE(LanHostService::currentPackage()->exam.id, 42);
            QCOMPARE(heldIds(), (QStringList{"8/1", "7/3"}));
        }
        // The disk is back: the restart's stop tries what waits once, and the student's next try is answered ok.
        QCOMPARE(started(), QString());
        QCOMPARE(storedIds(), (QStringList{"8/1", "7/3"}));
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(7, "B"), "application/json", machine(3)).status, 200);

        QCoro::waitFor(LanHostService::stop());
        LanHostService::submissions().setValue({});
        lan.store.reopen();
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), (QStringList{"8/1", "7/3"}));
        QVERIFY(LanHostService::submissions().waitingNames().isEmpty());
    }

    // The disk is full when the teacher stops: the hand-in the store has not taken stays held, with no new
    // start, and is tried again every few seconds, or at once when the page asks (leaving it, closing the
    // program), until the disk takes it; a restart of the program then finds it.
    void aHandInLeftUnsavedAtTheStopIsStoredOnceTheDiskTakesIt_data()
    {
        QTest::addColumn<int>("retryMs");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a few seconds later") << 50 << false;
        QTest::newRow("when asked") << 3600 * 1000 << true;
    }
    void aHandInLeftUnsavedAtTheStopIsStoredOnceTheDiskTakesIt()
    {
        QFETCH(int, retryMs);
        QFETCH(bool, asked);
        LanFixture lan;
        LanHostTimeouts timeouts;
        timeouts.retryUnsavedMs = retryMs;
        LanHostService::setTimeoutsForTesting(timeouts);
        QCOMPARE(started(), QString());
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "A")).status, 200);
        {
            FailingWrites full;
            QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(7, "B")).status, 503);
            QCoro::waitFor(LanHostService::stop());
            QTest::qWait(200);   // tries meanwhile fail too
            QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});
            QCOMPARE(storedIds(), QStringList{"8/1"});
        }
        if (asked) QVERIFY(LanHostService::saveWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(LanHostService::submissions().waitingNames().isEmpty(), 3000);
        QVERIFY(!LanHostService::isRunning());
        QCOMPARE(storedIds(), (QStringList{"8/1", "7/3"}));
        QCOMPARE(LanHostService::submissions().value().size(), 2);

        QCOMPARE(lan.restarted(), QString());
        QCOMPARE(heldIds(), (QStringList{"8/1", "7/3"}));
    }

    // An upload takes from the store the counted hand-ins it sent and, with each, the ones kept apart for its
    // student that the teacher saw: the next start of the exam begins empty. One kept apart that came
    // meanwhile stays, and the teacher can still count it.
    void anUploadClearsTheStudentsHandInsKeptApartWithTheCountedOne()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const auto send = amaFrom;
        QCOMPARE(send(2, "A", "theirs"), 200);
        QCOMPARE(send(3, "B", "mine"), 409);
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), submission(8, "A")).status, 200);
        const QList<LanHandIn> counted = LanHostService::submissions().counted();
        const QList<LanHandIn> apart = LanHostService::submissions().apart();
        QCOMPARE(send(4, "B", "later"), 409);   // while the upload is under way
        QCoro::waitFor(LanHostService::clearUploaded(counted, apart));
        QCOMPARE(storedIds(), QStringList{"7@127.0.0.4/2"});
        // What it sent stays listed as saved and submitted: the backend holds it, though the store does not.
        QCOMPARE(LanHostService::submissions().value().size(), 2);
        QVERIFY(LanHostService::submissions().waitingNames().isEmpty());

        QCOMPARE(lan.restarted(), QString());
        QCOMPARE(heldIds(), QStringList{"7@127.0.0.4/2"});
        QCOMPARE(countInstead(7, QStringLiteral("127.0.0.4")), LanHostService::Swap::Swapped);
        QCOMPARE(storedIds(), QStringList{"7/2"});
        QCoro::waitFor(LanHostService::clearUploaded(LanHostService::submissions().counted(), LanHostService::submissions().apart()));
        QCOMPARE(lan.restarted(), QString());
        QVERIFY(heldIds().isEmpty());
    }

    // The disk fills up while a hand-in's write sets off a compaction: the hand-in is stored and answered
    // "ok", the compaction's part goes, and the store keeps taking hand-ins.
    void aCompactionOutOfRoomLeavesTheHandInStoredAndAnswered()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        store::StoreEngine *box = Store::box();
        for (int i = 0; i < 100; ++i) QVERIFY(Store::put(QStringLiteral("filler_%1").arg(i), Value(QString(200, u'x'))).ok);
        const QString submit = withCode(QStringLiteral("/submit"));
        QCOMPARE(lan.post(submit, handIn(7, "A", "a1")).status, 200);
        for (int i = 0; i < 60; ++i) QVERIFY(Store::put(QStringLiteral("filler_%1").arg(i), Value(i)).ok);
        QCOMPARE(box->deadFrames(), 60);
        box->setCompactionWriteLimitForTesting(4096);

        QCOMPARE(lan.post(submit, handIn(7, "B", "a1")).status, 200);   // its write sets the compaction off
        QCOMPARE(box->deadFrames(), 61);                                  // which did not finish
        QVERIFY(!QFileInfo::exists(box->compactionFilePath()));
        QCOMPARE(lan.post(submit, handIn(8, "B", "a2")).status, 200);
        QCOMPARE(lan.restarted(), QString());
        QCOMPARE(heldIds(), (QStringList{"7/2", "8/2"}));
    }

    // A hand-in is answered once its write is on the disk: when the sync fails it is "not stored", and the
    // hand-ins that waited on the same sync are written again with the next.
    void aHandInWaitsForTheSync()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        store::StoreEngine *box = Store::box();
        int syncs = 0;
        bool fails = true;
        box->setSyncHookForTesting([&] { ++syncs; return !fails; });
        const QString submit = withCode(QStringLiteral("/submit"));
        QCOMPARE(lan.post(submit, handIn(7, "B", "a1")).status, 503);
        QCOMPARE(syncs, 1);
        QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});
        fails = false;
        // The store first writes again and syncs what the failed sync left, then the new hand-in's sync.
        QCOMPARE(lan.post(submit, handIn(8, "A", "a2")).status, 200);
        QCOMPARE(syncs, 3);
        QVERIFY(LanHostService::submissions().waitingNames().isEmpty());
        QCOMPARE(lan.post(submit, handIn(8, "A", "a2")).status, 200);   // nothing new to write: no sync
        QCOMPARE(syncs, 3);
        box->setSyncHookForTesting({});
        QCOMPARE(lan.restarted(), QString());
        QCOMPARE(heldIds(), (QStringList{"7/2", "8/0"}));
    }

    // The teacher closed anyway after a failed sync and starts again: what the reopened file holds may be
    // the system's cache alone, so a hand-in sent again unchanged is "ok" only once a sync succeeded.
    void anUnchangedHandInAfterAReopenWaitsForASync()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QString submit = withCode(QStringLiteral("/submit"));
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        QVERIFY(Store::put(QStringLiteral("other"), Value(1)).ok);
        Store::box()->setSyncHookForTesting([] { return false; });
        QVERIFY(!Store::box()->sync().ok);
        int syncs = 0;
        bool fails = true;
        submit = restartedOnAReopenedStore(lan, [&] { ++syncs; return !fails; });   // a new session's code
        QVERIFY(!submit.isEmpty());
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 503);
        QCOMPARE(syncs, 1);
        fails = false;
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        const int synced = syncs;
        QVERIFY(synced > 1);
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);   // on the disk now: answered at once
        QCOMPARE(syncs, synced);
        Store::box()->setSyncHookForTesting({});
        QCOMPARE(heldIds(), QStringList{"8/0"});
    }

    // Another student's sync in the new run does not bring back what the earlier run's failed sync lost:
    // a hand-in read back is written and synced again before its unchanged re-send is "ok".
    void aHandInReadBackIsWrittenAgainThoughTheStoreHasSynced()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QString submit = withCode(QStringLiteral("/submit"));
        Store::box()->setSyncHookForTesting([] { return false; });
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 503);   // written, its sync failed
        int syncs = 0;
        bool fails = false;
        submit = restartedOnAReopenedStore(lan, [&] { ++syncs; return !fails; });
        QVERIFY(!submit.isEmpty());
        QCOMPARE(lan.post(submit, handIn(7, "B", "a1"), "application/json", machine(3)).status, 200);
        QVERIFY(!Store::box()->hasUnsyncedWrites());
        fails = true;
        qint64 before = Store::box()->writeOffset();
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 503);
        QVERIFY(Store::box()->writeOffset() > before);
        fails = false;
        before = Store::box()->writeOffset();
        const int syncsBefore = syncs;
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        QVERIFY(syncs > syncsBefore);
        QCOMPARE(Store::box()->writeOffset(), before);   // written once: only the sync was left to do
        const int synced = syncs;
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        QCOMPARE(syncs, synced);
        Store::box()->setSyncHookForTesting({});
        QCOMPARE(heldIds(), (QStringList{"8/0", "7/2"}));
    }

    // A hand-in is answered by what happened to it: one stored and sent again unchanged is "ok" while the
    // disk refuses another student's.
    void aStoredHandInSentAgainIsOkWhileAnotherWaits()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const QString submit = withCode(QStringLiteral("/submit"));
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        FailingWrites full;
        QCOMPARE(lan.post(submit, handIn(7, "B", "a1"), "application/json", machine(3)).status, 503);
        for (int i = 0; i < 3; ++i) QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 200);
        QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});
    }

    // While the disk's sync keeps failing, nothing is written twice: a student's request writes only their
    // own hand-in, a re-sent one that waits on the sync only syncs, and the retry syncs what was written
    // before it writes anything new.
    void aFailingSyncIsNotHandedTheSameHandInsAgain()
    {
        LanFixture lan;
        LanHostService::setTimeoutsForTesting(LanHostTimeouts{.retryUnsavedMs = 3600 * 1000});
        QCOMPARE(started(), QString());
        store::StoreEngine *box = Store::box();
        bool fails = true;
        box->setSyncHookForTesting([&] { return !fails; });
        // The store paces its own retries of a failed sync; each step here comes after that pause.
        qint64 now = 1'000'000;
        box->setClockForTesting([&] { return now; });
        const auto later = [&] { now += 2 * store::StoreRecovery::kRetryMs; };
        const QString submit = withCode(QStringLiteral("/submit"));
        const qint64 before = box->writeOffset();
        QCOMPARE(lan.post(submit, handIn(7, "B", "a1", QByteArray(4000, 'x'))).status, 503);
        const qint64 ama = box->writeOffset() - before;
        for (int i = 0; i < 5; ++i) {
            later();
            QCOMPARE(lan.post(submit, handIn(7, "B", "a1", QByteArray(4000, 'x'))).status, 503);
            later();
            QVERIFY(!LanHostService::saveWaiting());
        }
        QCOMPARE(box->writeOffset() - before, ama);
        later();
        QCOMPARE(lan.post(submit, handIn(8, "A", "k1")).status, 503);
        QVERIFY(box->writeOffset() - before < ama * 3 / 2);   // Kofi's own, small
        fails = false;
        later();
        QVERIFY(LanHostService::saveWaiting());
        QCOMPARE(storedIds(), (QStringList{"7/2", "8/0"}));
        box->setSyncHookForTesting({});
        box->setClockForTesting({});
    }

    // Codes this host gave out earlier, in this run or in one before a restart of the program, are no
    // guesses: a student still holding one is refused as the session code says, however often, and never
    // locked out, so the right code still gets in from that computer. A code never given out still counts,
    // once the host has found it is none of the earlier ones.
    void anEarlierSessionCodeIsRefusedWithoutALockOut_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("earlier in this run") << false;
        QTest::newRow("before the program restarted") << true;
    }
    void anEarlierSessionCodeIsRefusedWithoutALockOut()
    {
        QFETCH(bool, restart);
        LanFixture lan;
        QCOMPARE(started(), QString());
        const QString earlier = LanHostService::sessionCode();
        QCOMPARE(restart ? lan.restarted() : started(), QString());
        QVERIFY(LanHostService::sessionCode() != earlier);
        const QString submit = withCode(QStringLiteral("/submit"), earlier);
        for (int i = 0; i < 40; ++i) {
            const RawHttpAnswer refused = lan.post(submit, handIn(7, "B", "a1"));
            QCOMPARE(refused.status, 401);
            QCOMPARE(refused.body, QByteArray(R"({"error":"bad_session_code"})"));
        }
        LanFixture::workersDone();   // the code's check against earlier runs has ended
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 200);
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), handIn(7, "B", "a1")).status, 200);
        // At rest only hashed.
        const ValueList kept = Store::get(LanEarlierCodes::storageKey(42)).toList();
        QCOMPARE(kept.size(), 2);
        for (const Value &code : kept) QVERIFY(SecretHash::isHash(code.toText()) && !code.toText().contains(earlier));
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i) lan.get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZZ")));
        QTRY_COMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 429);
    }

    // Only the latest codes are kept, in the store and in this run: an older one counts as any wrong code.
    void onlyTheLatestEarlierCodesAreKept()
    {
        LanFixture lan;
        QStringList codes;
        for (int i = 0; i < LanEarlierCodes::kKept + 2; ++i) {
            QCOMPARE(started(), QString());
            codes.append(LanHostService::sessionCode());
        }
        QCOMPARE(Store::get(LanEarlierCodes::storageKey(42)).toList().size(), LanEarlierCodes::kKept);
        const auto lockedAfterGuessing = [&](const QString &code, const QHostAddress &from) {
            for (int i = 0; i < LanHostService::kBadCodeLimit; ++i) lan.get(withCode(QStringLiteral("/session"), code), from);
            LanFixture::workersDone();   // the code's check against earlier runs has ended
            return lan.get(withCode(QStringLiteral("/session")), from).status == 429;
        };
        QVERIFY(lockedAfterGuessing(codes.at(0), machine(2)));
        QVERIFY(!lockedAfterGuessing(codes.at(1), machine(3)));
        QCOMPARE(lan.restarted(), QString());
        QVERIFY(lockedAfterGuessing(codes.at(1), machine(4)));
        QVERIFY(!lockedAfterGuessing(codes.at(2), machine(5)));
        QVERIFY(!lockedAfterGuessing(codes.last(), machine(6)));
    }

    // Answers settled at the stop reach their students whole before their connections close; a connection
    // with no answer coming is cut at once.
    void answersSettledAtTheStopReachTheirStudents()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QObject owner;
        QTcpSocket *halfway = LanFixture::open(machine(5), &owner);
        QVERIFY(halfway->waitForConnected(2000));
        halfway->write("GET /sess");
        // The stop comes as the hand-in's answer has just been written, before it is out.
        const auto stopNow = QObject::connect(&LanHostService::submissions(), &LanSubmissionList::changed, &owner, [] {
            QCoro::waitFor(LanHostService::stop());
        });
        const RawHttpAnswer answered = lan.post(withCode(QStringLiteral("/submit")), handIn(7, "B", "a1"));
        QObject::disconnect(stopNow);
        QVERIFY(!LanHostService::isRunning());
        QCOMPARE(answered.status, 200);
        QCOMPARE(store::parseJson(answered.body)->toMap().value("ok").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(halfway->state(), QAbstractSocket::UnconnectedState, 2000);
    }

    // A stop that comes while a start waits for the exit code's hash wins: the start opens nothing.
    void aStopDuringTheStartLeavesNothingOpen()
    {
        LanFixture lan;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        LanHostNetwork network = LanFixture::loopbackNetwork();
        network.httpPorts = {port};
        LanHostService::setNetworkForTesting(network);
        LanPackage package = samplePackage();
        package.exam.exitCode = QStringLiteral("BYE");
        QCoro::Task<QStringList> starting = LanHostService::start(package);
        QCoro::waitFor(LanHostService::stop());
        const auto outcome = runTask(std::move(starting));
        QVERIFY(outcome.failed());
        QVERIFY(!LanHostService::isRunning());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!socket.waitForConnected(500));
    }

    // The classmate handed in first as Ama; the teacher counts Ama's own instead, and it stays so.
    void theTeacherCountsAHandInKeptApart()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const auto send = amaFrom;
        QCOMPARE(send(2, "A", "theirs"), 200);
        QCOMPARE(send(3, "B", "mine"), 409);
        QCOMPARE(submittedFrom(), QStringList{"127.0.0.2"});

        QCOMPARE(countInstead(7, QStringLiteral("127.0.0.3")), LanHostService::Swap::Swapped);
        QCOMPARE(heldIds(), (QStringList{"7/2", "7@127.0.0.2/0"}));
        QCOMPARE(storedIds(), heldIds());
        QCOMPARE(submittedFrom(), QStringList{"127.0.0.3"});
        QCOMPARE(LanHostService::submissions().value().first().clientSubmissionId, QStringLiteral("mine"));
        // Now Ama's machine may hand in again, and the classmate's is kept apart.
        QCOMPARE(send(3, "B", "mine"), 200);
        QCOMPARE(send(2, "A", "theirs"), 409);

        QCOMPARE(countInstead(7, QStringLiteral("127.0.0.9")), LanHostService::Swap::Changed);
        QCOMPARE(countInstead(8, QStringLiteral("127.0.0.2")), LanHostService::Swap::Changed);
        {
            FailingWrites full;
            QCOMPARE(countInstead(7, QStringLiteral("127.0.0.2")), LanHostService::Swap::NotStored);
            QCOMPARE(heldIds(), (QStringList{"7/2", "7@127.0.0.2/0"}));
            QVERIFY(LanHostService::submissions().waitingNames().isEmpty());   // the store still holds them as shown
        }
        QCoro::waitFor(LanHostService::stop());
        lan.store.reopen();
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), (QStringList{"7/2", "7@127.0.0.2/0"}));
        QCOMPARE(submittedFrom(), QStringList{"127.0.0.3"});
    }

    // Refused hand-ins do not lock their address out: a classmate who handed in first under a name, or a
    // teacher's swap, must not leave the real student's retries locked out of the host.
    void refusedHandInsDoNotLockTheirAddressOut_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("another computer's attempt") << handIn(7, "A", "mine") << 409;
        QTest::newRow("a student not on the roster") << handIn(99, "A", "mine") << 422;
    }
    void refusedHandInsDoNotLockTheirAddressOut()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        LanFixture lan;
        QCOMPARE(started(), QString());
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), handIn(7, "B", "theirs"), "application/json", machine(2)).status, 200);
        for (int i = 0; i < 20; ++i) QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), body, "application/json", machine(5)).status, status);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session")), machine(5)).status, 200);
        QCOMPARE(lan.get(withCode(QStringLiteral("/exam")), machine(5)).status, 200);
        QCOMPARE(LanHostService::submissions().value().first().clientSubmissionId, QStringLiteral("theirs"));
    }

    // A locked-out address is told how long it waits, in the answer and in its header.
    void aLockOutSaysHowLongItLasts()
    {
        LanFixture lan;
        FakeClock clock;
        QCOMPARE(started(), QString());
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i)
            QCOMPARE(lan.get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZZ")), machine(5)).status, 401);
        clock.advance(30000);
        const RawHttpAnswer locked = lan.get(withCode(QStringLiteral("/session")), machine(5));
        QCOMPARE(locked.status, 429);
        QCOMPARE(locked.body, QByteArray(R"({"error":"too_many_attempts","retryAfterSeconds":90})"));
        QCOMPARE(locked.header("Retry-After"), QByteArray("90"));
    }

    void aHandInCostsAWriteOfItsOwnSize()
    {
        LanFixture lan;
        QCOMPARE(started(samplePackage(30)), QString());
        store::StoreEngine *box = Store::box();
        const QByteArray essay(20000, 'x');
        const QString submit = withCode(QStringLiteral("/submit"));
        qint64 at = box->writeOffset();
        QCOMPARE(lan.post(submit, handIn(7, "B", "a7", essay)).status, 200);
        const qint64 first = box->writeOffset() - at;
        QVERIFY(first > essay.size());
        for (int i = 0; i < 30; ++i) QCOMPARE(lan.post(submit, handIn(100 + i, "A", "a" + QByteArray::number(i), essay)).status, 200);

        QSignalSpy told(&LanHostService::submissions(), &LanSubmissionList::changed);
        at = box->writeOffset();
        QCOMPARE(lan.post(submit, handIn(7, "B", "a7", essay)).status, 200);   // the same again
        QCOMPARE(box->writeOffset(), at);
        QCOMPARE(told.size(), 0);

        QCOMPARE(lan.post(submit, handIn(7, "A", "a7", essay)).status, 200);
        QVERIFY2(box->writeOffset() - at < first * 3 / 2, qPrintable(QStringLiteral("%1 vs %2").arg(box->writeOffset() - at).arg(first)));
        QCOMPARE(told.size(), 1);
        QCOMPARE(heldIds().first(), QStringLiteral("7/0"));
        QCOMPARE(storedIds().size(), 31);
    }

    void anEarlierBuildsSingleListIsReadAndMovedToStudentKeys()
    {
        LanFixture lan;
        auto stored = [](const char *json) {
            return Value(lanscoring::score(samplePackage(), store::parseJson(QByteArray(json))->toMap(), QDateTime::currentDateTime()).toJson());
        };
        Store::put(LanHostService::storageKey(42),
                   Value(ValueList{stored(R"({"studentId":8,"answers":{"1":"B"}})"), stored(R"({"studentId":7})")}));
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), (QStringList{"8/2", "7/0"}));
        QVERIFY(!Store::contains(LanHostService::storageKey(42)));
        QCOMPARE(storedIds(), heldIds());
        QCoro::waitFor(LanHostService::clearPersisted());
        QVERIFY(storedIds().isEmpty());
    }

    void theExitCodeLeavesTheHostOnlyAsAHash()
    {
        LanFixture lan;
        LanPackage package = samplePackage();
        package.exam.exitCode = QStringLiteral(" End99 ");
        package.exam.allowExitWithoutCode = false;
        QCOMPARE(started(package), QString());
        QByteArray served;
        for (const QString &path : {QStringLiteral("/exam"), QStringLiteral("/session")}) served += lan.get(withCode(path)).body;
        QVERIFY(!served.toUpper().contains("END99"));
        const ExamDetail exam = ExamDetail::fromJson(store::parseJson(lan.get(withCode(QStringLiteral("/exam"))).body)->toMap().value("exam").toMap());
        QVERIFY(!exam.exitCode);
        QVERIFY(SecretHash::isHash(*exam.exitCodeHash));
        QVERIFY(SecretHash::matches(*exam.exitCodeHash, QStringLiteral("END99")));
        QVERIFY(!SecretHash::matches(*exam.exitCodeHash, QStringLiteral("END98")));
        QVERIFY(exam.requiresExitCodeToLeave());
    }

    // Each request meets the limits from a fresh start: a connection carries one request, and the host closes
    // it once the answer is out, whatever the request asked and whatever follows it.
    void aConnectionCarriesOneRequest_data()
    {
        QTest::addColumn<QByteArray>("following");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("a second request") << QByteArray("GET " + withCode(QStringLiteral("/exam")).toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("a hand-in") << QByteArray("POST " + withCode(QStringLiteral("/submit")).toUtf8()
                                                 + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                                                 + QByteArray::number(handIn(7, "B", "a1").size()) + "\r\n\r\n" + handIn(7, "B", "a1"));
        QTest::newRow("headers past the limit") << QByteArray("GET /session HTTP/1.1\r\nX-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n");
        QTest::newRow("a hundred requests") << QByteArray("GET " + withCode(QStringLiteral("/exam")).toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n").repeated(100);
    }
    void aConnectionCarriesOneRequest()
    {
        QFETCH(QByteArray, following);
        LanFixture lan;
        QCOMPARE(started(), QString());
        QObject owner;
        QTcpSocket *socket = lan.open(machine(6), &owner);
        QVERIFY(socket->waitForConnected(2000));
        QByteArray wire;
        QObject::connect(socket, &QIODevice::readyRead, &owner, [&] { wire += socket->readAll(); });
        // Sent together and then apart: neither way may a second request get in.
        const QByteArray first = "GET " + withCode(QStringLiteral("/session")).toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n";
        socket->write(first + following);
        QTRY_VERIFY_WITH_TIMEOUT(wire.contains("\r\n\r\n"), 3000);
        if (socket->state() == QAbstractSocket::ConnectedState) socket->write(following);
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 2000);
        QCOMPARE(wire.count("HTTP/1.1 "), 1);
        QVERIFY(wire.startsWith("HTTP/1.1 200"));
        QVERIFY(wire.contains(R"("questionCount":3)"));
        QVERIFY(LanHostService::submissions().value().isEmpty());
    }

    // A class connecting at the same moment is more than one turn of accepting: those past a turn wait for
    // the next, and every one is answered.
    void aBurstPastOneTurnIsServedWhole()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const QByteArray request = "GET " + withCode(QStringLiteral("/session")).toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n";
        QObject owner;
        QList<QTcpSocket *> sockets;
        QList<QByteArray> wires(100);
        for (int i = 0; i < 100; ++i) {
            QTcpSocket *socket = lan.open(machine(10 + i / LanHostService::kMaxConnectionsPerAddress), &owner);
            QObject::connect(socket, &QAbstractSocket::connected, &owner, [socket, request] { socket->write(request); });
            QObject::connect(socket, &QIODevice::readyRead, &owner, [socket, &wires, i] { wires[i] += socket->readAll(); });
            sockets.append(socket);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(wires.cbegin(), wires.cend(), [](const QByteArray &w) { return w.contains(R"("questionCount":3)"); }),
                                 5000);
        for (const QByteArray &wire : wires) QVERIFY(wire.startsWith("HTTP/1.1 200"));
    }

    // A request that comes in many pieces, cut inside its lines, is measured by what came: headers just below
    // their limit and a body of exactly the largest size are taken.
    void aRequestInPiecesIsCountedOnce()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const QByteArray filler = "X-Filler: " + QByteArray(LanHostService::kMaxHeaderBytes - 600, 'a') + "\r\n";
        QByteArray body = handIn(7, "B", "a1");
        body.insert(1, "\"pad\":\"" + QByteArray(LanHostService::kMaxBodyBytes - body.size() - 9, 'p') + "\",");
        QCOMPARE(body.size(), LanHostService::kMaxBodyBytes);
        const QByteArray request = "POST " + withCode(QStringLiteral("/submit")).toUtf8()
                                   + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + filler
                                   + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QObject owner;
        QTcpSocket *socket = lan.open(machine(6), &owner);
        QVERIFY(socket->waitForConnected(2000));
        QByteArray wire;
        QObject::connect(socket, &QIODevice::readyRead, &owner, [&] { wire += socket->readAll(); });
        // Pieces of 4,001 bytes fall inside the headers' lines and inside the body.
        for (qsizetype at = 0; at < request.size(); at += 4001) {
            socket->write(request.mid(at, 4001));
            QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY2(wire.startsWith("HTTP/1.1 200"), wire.left(60).constData());
        QCOMPARE(LanHostService::submissions().value().size(), 1);
    }

    void anOversizedRequestIsRefusedBeforeItIsRead()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        const RawHttpAnswer declared = lan.raw("POST " + withCode(QStringLiteral("/submit")).toUtf8()
                                               + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                                 "Content-Length: 300000\r\n\r\n{\"studentId\":7");
        QCOMPARE(declared.status, 413);
        const RawHttpAnswer headers = lan.raw("GET /session HTTP/1.1\r\nX-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n");
        QCOMPARE(headers.status, 431);
        QVERIFY(LanHostService::submissions().value().isEmpty());
        // The host still serves everyone else.
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 200);
    }

    void discoveryAnswersTheProbeAndNothingElse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("answered");
        QTest::newRow("the probe") << QByteArray("KORVANI_DISCOVER_V1") << true;
        QTest::newRow("the probe and more") << QByteArray("KORVANI_DISCOVER_V1 hello") << true;
        QTest::newRow("lower case") << QByteArray("korvani_discover_v1") << false;
        QTest::newRow("something before") << QByteArray(" KORVANI_DISCOVER_V1") << false;
    }

    void discoveryAnswersTheProbeAndNothingElse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, answered);
        LanFixture lan;
        QCOMPARE(started(), QString());
        QUdpSocket student;
        QVERIFY(student.bind(QHostAddress::LocalHost, 0));
        student.writeDatagram(datagram, QHostAddress::LocalHost, lan.discoveryPort());
        const bool arrived = QTest::qWaitFor([&] { return student.hasPendingDatagrams(); }, answered ? 2000 : 300);
        QCOMPARE(arrived, answered);
        if (!answered) return;
        QCOMPARE(student.receiveDatagram().data(),
                 QByteArray(R"({"app":"korvani","port":)") + QByteArray::number(LanHostService::port())
                     + R"(,"subject":"Computing","title":"Term test"})");
    }

    void onlyThisMachinesOwnNetworksCount()
    {
        QVERIFY(lanpeers::isOnOwnNetwork(QHostAddress(QStringLiteral("127.0.0.1"))));
        QVERIFY(lanpeers::isOnOwnNetwork(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
        // Documentation ranges: never a network of this machine.
        QVERIFY(!lanpeers::isOnOwnNetwork(QHostAddress(QStringLiteral("203.0.113.5"))));
        QVERIFY(!lanpeers::isOnOwnNetwork(QHostAddress(QStringLiteral("2001:db8::5"))));
    }

    // A sender that keeps asking keeps its limit however many others fill the table meanwhile.
    void theAnswerLimiterKeepsItsLimitsWhenFull()
    {
        FakeClock clock;
        lanpeers::RateLimiter limiter(LanHostService::kProbeAnswersPerSecond, 1000);
        for (int i = 0; i < LanHostService::kProbeAnswersPerSecond; ++i) QVERIFY(limiter.allow(QStringLiteral("keen")));
        for (int i = 0; i < 3 * lanpeers::kMaxKeys; ++i) {
            QVERIFY(limiter.allow(QStringLiteral("other %1").arg(i)));
            if (i % 100 == 0) QVERIFY2(!limiter.allow(QStringLiteral("keen")), qPrintable(QString::number(i)));
        }
        clock.advance(1000);
        QVERIFY(limiter.allow(QStringLiteral("keen")));
    }

    void discoveryAnswersOneSenderOnlySoOften()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        QUdpSocket student;
        QVERIFY(student.bind(QHostAddress::LocalHost, 0));
        for (int i = 0; i < 20; ++i) student.writeDatagram("KORVANI_DISCOVER_V1", QHostAddress::LocalHost, lan.discoveryPort());
        int answers = 0;
        const auto answered = [&] {
            while (student.hasPendingDatagrams()) {
                student.receiveDatagram();
                ++answers;
            }
            return answers;
        };
        // A loaded machine may answer late, never more often.
        QTRY_COMPARE(answered(), LanHostService::kProbeAnswersPerSecond);
        QTest::qWait(300);
        QCOMPARE(answered(), LanHostService::kProbeAnswersPerSecond);
    }
};

QTEST_GUILESS_MAIN(TestLanHostService)
#include "tst_lan_host_service.moc"
