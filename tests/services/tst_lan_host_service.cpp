// The teacher's exam host as students' machines meet it on 127.0.0.1: the session code, the routes, the
// scoring and keeping of submissions, the limits on peers, and the discovery responder.
#include "services/lan_host_service.h"
#include "services/lan_peer_limits.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/lan_fixture.h"
#include "support/task_outcome.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUdpSocket>
#include <QTest>

namespace {

QString started(const LanPackage &package = samplePackage())
{
    const auto outcome = runTask(LanHostService::start(package));
    return outcome.failed() ? outcome.error : QString();
}

QString withCode(const QString &path, const QString &code = LanHostService::sessionCode())
{
    return path + QStringLiteral("?code=") + code;
}

QByteArray submission(qint64 studentId, const QByteArray &choice, const QByteArray &extra = {})
{
    return R"({"clientSubmissionId":"s_1","studentId":)" + QByteArray::number(studentId)
           + R"(,"studentName":"Someone","answers":{"1":")" + choice + R"(","2":"4"},"theoryAnswers":{"3":"Because"},)"
           + R"("leftDuringExam":false,"timeUsedSeconds":)" + (extra.isEmpty() ? QByteArray("60") : extra) + "}";
}

QStringList storedIds()
{
    QStringList out;
    for (const Value &item : Store::get(LanHostService::storageKey(42)).toList())
        out.append(QString::number(item.toMap().value(QStringLiteral("studentId")).toInt()) + u'/'
                   + QString::number(item.toMap().value(QStringLiteral("score")).toInt()));
    return out;
}

QStringList heldIds()
{
    QStringList out;
    for (const LanSubmission &s : LanHostService::submissions().value())
        out.append(QString::number(s.studentId) + u'/' + QString::number(s.score));
    return out;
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
            R"("exitCode":null,"allowExitWithoutCode":true,"questionsPerPage":null,"questions":[)"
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
        QCOMPARE(lan.post(withCode(QStringLiteral("/submit")), body, contentType).status, status);
        QVERIFY(LanHostService::submissions().value().isEmpty());
        QVERIFY(!Store::contains(LanHostService::storageKey(42)));
    }

    void scoringFollowsThePackage()
    {
        const LanPackage package = samplePackage();
        const auto body = store::parseJson(QByteArray(R"({"studentId":8,"answers":{"2":4}})"))->toMap();
        const LanSubmission s = LanHostService::score(package, body, QDateTime::currentDateTime());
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
        QVERIFY(!Store::contains(LanHostService::storageKey(42)));
        QCOMPARE(started(), QString());
        QVERIFY(heldIds().isEmpty());
    }

    void aDamagedStoredListGivesBackWhatCameBeforeTheDamage()
    {
        LanFixture lan;
        const ValueMap good = LanHostService::score(samplePackage(), store::parseJson(QByteArray(R"({"studentId":7})"))->toMap(),
                                                    QDateTime::currentDateTime()).toJson();
        Store::put(LanHostService::storageKey(42), Value(ValueList{Value(good), Value(QStringLiteral("junk")), Value(good)}));
        QCOMPARE(started(), QString());
        QCOMPARE(heldIds(), QStringList({"7/0"}));
    }

    void guessingTheCodeLocksTheGuesserOut()
    {
        LanFixture lan;
        QCOMPARE(started(), QString());
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i)
            QCOMPARE(lan.get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZ") + QString::number(i))).status, 401);
        // Even the right code is refused now, so a hit cannot be told from a miss.
        const RawHttpAnswer locked = lan.get(withCode(QStringLiteral("/session")));
        QCOMPARE(locked.status, 429);
        QCOMPARE(lan.raw("OPTIONS /session HTTP/1.1\r\nHost: x\r\n\r\n").status, 204);
        lanpeers::advanceForTesting(LanHostService::kBadCodeLockoutMs + 1);
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 200);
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
