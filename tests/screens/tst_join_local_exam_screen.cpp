// A student joins an exam that a teacher's machine hosts, both in this process on 127.0.0.1: finding the
// host, connecting with the session code, picking a roster name, sitting the exam and handing it in.
#include "screens/account_screen.h"
#include "screens/net/host_exam_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "screens/teacher_exam_screen.h"
#include "services/net/lan_host_service.h"
#include "support/backend_fixture.h"
#include "support/fake_backend.h"
#include "support/fake_lifecycle.h"
#include "support/lan_fixture.h"
#include "support/page_host.h"
#include "support/snack_bars.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Owns the LAN fixture, lifecycle and page host for one test; members are destroyed in reverse
// order, so the host and its pages go before the LAN fixture.
struct Joining {
    Joining()
    {
        host.navigator()->push(new QWidget);
        screen = new JoinLocalExamScreen;
        host.navigator()->push(screen);
        host.settle();
    }
    // Looks a field up by object name inside the screen.
    QLineEdit *field(const char *name) const { return screen->findChild<QLineEdit *>(name); }
    // Clicks and waits for the step it starts; false when the click started nothing.
    bool step(const QString &button, int waitMs = 3000)
    {
        // The spy exists before the click, so a stepFinished emitted during the click is caught by
        // the isEmpty check instead of being waited for.
        QSignalSpy done(screen, &JoinLocalExamScreen::stepFinished);
        if (!clickButton(screen, button)) return false;
        const bool finished = !done.isEmpty() || done.wait(waitMs);
        host.settle();
        return finished;
    }
    void type(const char *name, const QString &text)
    {
        // Clearing first makes type replace the field text instead of appending to it.
        field(name)->clear();
        QTest::keyClicks(field(name), text);
    }
    QString takeSnack() const { return takeSnackBar(*host.navigator()); }
    // Only buttons visible within the screen count, so cards the screen has hidden are left out.
    QList<QPushButton *> cards(const char *name) const
    {
        QList<QPushButton *> out;
        for (QPushButton *b : screen->findChildren<QPushButton *>(name))
            if (b->isVisibleTo(screen)) out << b;
        return out;
    }
    QStringList cardNames(const char *name) const
    {
        QStringList out;
        // The accessible name holds the name the tests compare, such as a student or exam title.
        for (QPushButton *b : cards(name)) out << b->accessibleName();
        return out;
    }
    // The roster part is visible only once a connect has succeeded.
    bool rosterShown() const { return screen->findChild<QWidget *>("rosterPart")->isVisibleTo(screen); }
    // The host started, Ama connected and sitting the exam with "B" picked; nullptr when any step failed.
    TeacherExamScreen *sittingAsAma();

    LanFixture lan;
    FakeLifecycle lifecycle;
    PageHost host;
    JoinLocalExamScreen *screen = nullptr;
};

// Starts the sitting that the tap on a roster name opened, and picks "B" for the first question.
TeacherExamScreen *sitAndAnswer(PageHost &host)
{
    TeacherExamScreen *exam = nullptr;
    // Polls up to 3 seconds for the navigator to show the exam page; exam is set inside the
    // lambda.
    QTest::qWaitFor([&] { return (exam = host.current<TeacherExamScreen>()) != nullptr; }, 3000);
    if (!exam) return nullptr;
    host.settle();
    auto *startCode = exam->findChild<QLineEdit *>("startCode");
    QTest::keyClicks(startCode, "go");
    QTest::keyClick(startCode, Qt::Key_Return);
    if (!QTest::qWaitFor([exam] { return exam->isStarted(); }, 3000)) return nullptr;
    host.settle();
    // Clicks only the first radio button labelled B, so one answer is chosen.
    for (QRadioButton *r : exam->findChildren<QRadioButton *>())
        if (r->text() == u"B") {
            r->click();
            break;
        }
    return exam;
}

TeacherExamScreen *Joining::sittingAsAma()
{
    // runTask drives the host start to its end; a failed start gives nullptr at once.
    if (runTask(LanHostService::start(samplePackage())).failed()) return nullptr;
    type("hostAddressField", lan.address());
    type("sessionCodeField", LanHostService::sessionCode());
    // Connects with the fixture's address and the running host's code; an empty roster also counts
    // as failure.
    if (!step("Connect") || cards("rosterStudent").isEmpty()) return nullptr;
    cards("rosterStudent").first()->click();
    return sitAndAnswer(host);
}

bool submit(TeacherExamScreen *exam)
{
    // The spy is made before the click so an immediate submitFinished is still seen.
    QSignalSpy done(exam, &TeacherExamScreen::submitFinished);
    QPushButton *button = buttonWithText<QPushButton>(exam, "Submit exam");
    if (!button) return false;
    button->click();
    // True means the submit finished, not that it was accepted; callers check isSubmitted for
    // that.
    return !done.isEmpty() || done.wait(3000);
}

} // namespace

class TestJoinLocalExamScreen : public QObject {
    Q_OBJECT
private slots:
    void theAccountTabOpensTheJoiningPage()
    {
        BackendFixture backend;   // signed in: the actions show
        PageHost host;
        host.navigator()->push(new AccountScreen);
        host.settle();
        QVERIFY(clickButton(host.navigator()->currentPage(), "Join a local exam (offline)"));
        host.settle();
        QVERIFY(host.current<JoinLocalExamScreen>());
    }

    void aStudentFindsTheHostSitsTheExamAndTheTeacherSeesTheScore()
    {
        BackendFixture backend(false);
        // The host code is typed as "mock1", so this route is only reached if the code is
        // upper-cased on the way.
        backend.backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"),
                           FakeBackend::json(200, "{\"package\":" + samplePackageJson() + "}"));
        Joining j;
        // The teacher's side, in a window of its own.
        PageHost teacher;
        auto *hosting = new HostExamScreen;
        teacher.navigator()->push(hosting);
        teacher.settle();
        QTest::keyClicks(hosting->findChild<QLineEdit *>("hostCodeField"), "mock1");
        // Downloads the package, starts the LAN session, and succeeds only if the host then
        // reports running.
        QVERIFY(QCoro::waitFor([hosting]() -> QCoro::Task<bool> {
            co_await hosting->download();
            co_await hosting->startSession();
            co_return LanHostService::isRunning();
        }()));

        // Discovery finds the one running host and shows a card titled with its exam.
        QVERIFY(j.step("Find nearby exams"));
        QCOMPARE(j.cardNames("foundHost"), QStringList{"Computing — Term test"});
        j.cards("foundHost").first()->click();
        QCOMPARE(j.field("hostAddressField")->text(), j.lan.address());
        QCOMPARE(j.takeSnack(), QStringLiteral("Address filled in. Enter the session code, then Connect."));
        QVERIFY(!j.rosterShown());   // filled in, not connected

        // A code typed in lower case shows upper-cased in the field.
        j.type("sessionCodeField", LanHostService::sessionCode().toLower());
        QCOMPARE(j.field("sessionCodeField")->text(), LanHostService::sessionCode());
        QVERIFY(j.step("Connect"));
        QVERIFY(j.rosterShown());
        QCOMPARE(j.screen->findChild<QLabel *>("examLabel")->text(), QStringLiteral("Computing — Term test"));
        QCOMPARE(j.cardNames("rosterStudent"), (QStringList{"Ama", "Kofi"}));

        j.cards("rosterStudent").first()->click();
        TeacherExamScreen *exam = sitAndAnswer(j.host);
        QVERIFY(exam);
        j.type("hostAddressField", QStringLiteral("127.0.0.1:1"));   // where answers go was fixed when the exam opened
        QVERIFY(submit(exam));
        QVERIFY(exam->isSubmitted());
        // The sample exam has three marked questions; picking B scores 2 of them.
        QCOMPARE(exam->findChild<QLabel *>("scoreLine")->text(), QStringLiteral("Auto-marked score: 2 / 3"));

        teacher.settle();
        QStringList lines;
        for (QLabel *l : hosting->findChildren<QLabel *>())
            if (l->isVisibleTo(hosting) && l->objectName().startsWith(u"submission")) lines << l->text();
        // The host page lists each submission as the student's name, the address it came from and
        // the score.
        QCOMPARE(lines, (QStringList{"Ama", "from 127.0.0.1", "2 / 3"}));
        const LanSubmission kept = LanHostService::submissions().value().first();
        // Ama's roster id is 7; the client submission id starts with the exam id 42.
        QCOMPARE(kept.studentId, 7);
        QVERIFY(kept.clientSubmissionId.startsWith(u"exam_42_"));
    }

    void aHostStoppedDuringTheExamIsReportedAndTheRetryStaysRefused()
    {
        Joining j;
        const LanPackage package = samplePackage();
        QVERIFY(QCoro::waitFor([package]() -> QCoro::Task<bool> {
            co_await LanHostService::start(package);
            co_return true;
        }()));
        // Spaces around the address and code must not stop the connect.
        j.type("hostAddressField", QStringLiteral(" ") + j.lan.address() + QStringLiteral(" "));
        j.type("sessionCodeField", QStringLiteral(" ") + LanHostService::sessionCode());
        QVERIFY(j.step("Connect"));
        // Picks the second student on the roster.
        j.cards("rosterStudent").at(1)->click();
        TeacherExamScreen *exam = sitAndAnswer(j.host);
        QVERIFY(exam);
        // The host stops after the student answered, so the first submit cannot reach it.
        QCoro::waitFor(LanHostService::stop());
        QVERIFY(submit(exam));
        QCOMPARE(j.takeSnack(), QStringLiteral("Could not reach the exam host. Ask your teacher."));
        QVERIFY(!exam->isSubmitted());
        // Started again, the host has a new code: the code held for this exam is refused.
        QVERIFY(QCoro::waitFor([package]() -> QCoro::Task<bool> {
            co_await LanHostService::start(package);
            co_return true;
        }()));
        // The restarted host issued a new session code, so the code held by the exam is refused
        // and nothing is stored.
        QVERIFY(submit(exam));
        QCOMPARE(j.takeSnack(), QStringLiteral("Could not reach the exam host. Ask your teacher."));
        QVERIFY(LanHostService::submissions().value().isEmpty());
    }

    // The teacher's disk refuses the write: the student hears the answers were not saved, and a later hand-in
    // of the same attempt, once the disk takes it, is kept.
    void aHandInTheHostCouldNotStoreIsHandedInAgain()
    {
        Joining j;
        TeacherExamScreen *exam = j.sittingAsAma();
        QVERIFY(exam);
        {
            // Writes fail only while this object lives; the second submit after the block reaches
            // a disk that takes it.
            FailingWrites full;
            QVERIFY(submit(exam));
            QCOMPARE(j.takeSnack(),
                     QStringLiteral("Your answers were not saved: the teacher’s computer could not store them. Submit again, or tell your teacher."));
            QVERIFY(!exam->isSubmitted());
        }
        QVERIFY(submit(exam));
        QVERIFY(exam->isSubmitted());
        // The host stores each hand-in under the exam's key with the student id appended, here
        // exam 42 and student 7.
        const QString stored = LanHostService::storageKey(42) + QStringLiteral("_7");
        QVERIFY(Store::get(stored).toMap().value(QStringLiteral("submission")).toMap().value(QStringLiteral("clientSubmissionId")).toText().startsWith(u"exam_42_"));
        QCOMPARE(LanHostService::submissions().value().size(), 1);
    }

    // The teacher's program restarts during the exam, on the same port: the student's Submit, still with the
    // code held for this exam, is refused each time as before and never locks the computer out. Locked out
    // for wrong codes, the Submit tells the wait as the joining page does.
    void aRestartNeverLocksTheStudentOutAndALockOutTellsTheWait()
    {
        Joining j;
        TeacherExamScreen *exam = j.sittingAsAma();
        QVERIFY(exam);

        // The restarted host is limited to the port the first one used, so the exam's held address
        // still reaches it.
        LanHostNetwork samePort = LanFixture::loopbackNetwork();
        samePort.httpPorts = {LanHostService::port()};
        QCoro::waitFor(LanHostService::stop());
        LanHostService::resetForTesting();   // nothing held in memory outlives the program
        LanHostService::setNetworkForTesting(samePort);
        // Reopening the store makes the restarted host read only what was written to disk.
        j.lan.store.reopen();
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        // More submits with the old code than the bad-code limit allows, yet the plain session
        // request still gets 200, so these refusals never count toward a lock-out.
        for (int i = 0; i < LanHostService::kBadCodeLimit + 2; ++i) {
            QVERIFY(submit(exam));
            QCOMPARE(j.takeSnack(), QStringLiteral("Could not reach the exam host. Ask your teacher."));
        }
        QCOMPARE(LanFixture::get(withCode(QStringLiteral("/session"))).status, 200);

        // kBadCodeLimit requests with a wrong code lock this computer out, after which even the
        // session request gets 429.
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i) LanFixture::get(withCode(QStringLiteral("/session"), QStringLiteral("ZZZZZ")));
        QTRY_COMPARE(LanFixture::get(withCode(QStringLiteral("/session"))).status, 429);
        QVERIFY(submit(exam));
        // The submit page states the wait in minutes, as the joining page does.
        QCOMPARE(j.takeSnack(), QStringLiteral("This computer tried too many wrong session codes. Wait 2 minutes, then submit again."));
        QVERIFY(!exam->isSubmitted());
    }

    void aRefusedHandInSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Each row pairs a refused submit's status and error with the message the student sees; an
        // unknown error falls back to the generic one.
        QTest::newRow("someone else handed in under this name")
            << 409 << QByteArray(R"({"error":"already_submitted"})")
            << QStringLiteral("Someone already handed in under this name from another computer. Ask your teacher.");
        QTest::newRow("not on the class list") << 422 << QByteArray(R"({"error":"unknown_student"})")
                                               << QStringLiteral("Your name is not on this exam’s class list. Ask your teacher.");
        QTest::newRow("too many kept apart under the name")
            << 403 << QByteArray(R"({"error":"too_many_hand_ins"})")
            << QStringLiteral("Too many hand-ins under this name came from other computers, so this one was not kept. Ask your teacher.");
        QTest::newRow("not stored by the host")
            << 503 << QByteArray(R"({"error":"not_stored"})")
            << QStringLiteral("Your answers were not saved: the teacher’s computer could not store them. Submit again, or tell your teacher.");
        // A retryAfterSeconds of 90 is shown as a 2-minute wait.
        QTest::newRow("locked out for wrong codes") << 429 << QByteArray(R"({"error":"too_many_attempts","retryAfterSeconds":90})")
                                                    << QStringLiteral("This computer tried too many wrong session codes. Wait 2 minutes, then submit again.");
        QTest::newRow("any other failure") << 500 << QByteArray(R"({"error":"server_error"})")
                                           << QStringLiteral("Could not reach the exam host. Ask your teacher.");
    }
    void aRefusedHandInSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Joining j;
        // A FakeBackend answers /session, /exam and /submit, so the submit reply can be given any
        // status and body.
        FakeBackend teacher;
        teacher.on("GET", QStringLiteral("/session"), FakeBackend::json(200, R"({"subject":"Computing","roster":[{"id":7,"name":"Ama"}]})"));
        teacher.on("GET", QStringLiteral("/exam"),
                   FakeBackend::json(200, R"({"exam":{"id":42,"subject":"Computing","startCode":"GO",)"
                                          R"("questions":[{"id":1,"type":"mcq","prompt":"Pick B","options":["A","B"]}]}})"));
        teacher.on("POST", QStringLiteral("/submit"), FakeBackend::json(status, body));
        // The address field takes host and port only, so the scheme is cut from the base URL.
        j.type("hostAddressField", teacher.baseUrl().mid(QStringLiteral("http://").size()));
        // Any code works here, since the FakeBackend does not check it.
        j.type("sessionCodeField", QStringLiteral("ABCDE"));
        QVERIFY(j.step("Connect"));
        j.cards("rosterStudent").first()->click();
        TeacherExamScreen *exam = sitAndAnswer(j.host);
        QVERIFY(exam);
        QVERIFY(submit(exam));
        QCOMPARE(j.takeSnack(), message);
        QVERIFY(!exam->isSubmitted());
    }

    void connectingNeedsBothFieldsAndTheRightCode()
    {
        Joining j;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        // A blank address or a blank code starts no step within 200 ms and shows no snack bar.
        j.type("hostAddressField", QStringLiteral("   "));
        j.type("sessionCodeField", QStringLiteral("ABCDE"));
        QVERIFY(!j.step("Connect", 200));
        j.type("hostAddressField", j.lan.address());
        j.type("sessionCodeField", QString());
        QVERIFY(!j.step("Connect", 200));
        QVERIFY(!j.host.navigator()->snackBars()->isShowing());

        // A wrong code starts the connect, which fails with the generic message and shows no
        // roster.
        j.type("sessionCodeField", QStringLiteral("WRONG"));
        QVERIFY(j.step("Connect"));
        QCOMPARE(j.takeSnack(), QStringLiteral("Could not connect. Check the address, code and WiFi."));
        QVERIFY(!j.rosterShown());
    }

    // Wrong codes lock this computer out for a while: the page says how long to wait. An address typed
    // without its port reaches no host, and the page says so as for any connect that fails.
    void aLockOutAndAMissingPortSayWhatToDo()
    {
        Joining j;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        // Without a port the address reaches no host, giving the generic connect failure.
        j.type("hostAddressField", QStringLiteral("127.0.0.1"));
        j.type("sessionCodeField", LanHostService::sessionCode());
        QVERIFY(j.step("Connect"));
        QCOMPARE(j.takeSnack(), QStringLiteral("Could not connect. Check the address, code and WiFi."));
        QVERIFY(!j.rosterShown());

        j.type("hostAddressField", j.lan.address());
        j.type("sessionCodeField", QStringLiteral("WRONG"));
        // Each of kBadCodeLimit wrong codes fails like any connect; the next try, even with the
        // right code, is refused with the wait.
        for (int i = 0; i < LanHostService::kBadCodeLimit; ++i) {
            QVERIFY(j.step("Connect"));
            QCOMPARE(j.takeSnack(), QStringLiteral("Could not connect. Check the address, code and WiFi."));
        }
        j.type("sessionCodeField", LanHostService::sessionCode());
        QVERIFY(j.step("Connect"));
        QCOMPARE(j.takeSnack(), QStringLiteral("This computer tried too many wrong session codes. Wait 2 minutes, then connect again."));
        QVERIFY(!j.rosterShown());
    }

    void anEmptyRosterAndNoHostsSayWhatToDo()
    {
        Joining j;
        // With no host running, discovery ends with advice about the network.
        QVERIFY(j.step("Find nearby exams"));
        QCOMPARE(j.takeSnack(), QStringLiteral("No exams found. Make sure you are on the teacher’s WiFi."));
        LanPackage package = samplePackage();
        package.roster.clear();
        // The host starts with the roster emptied.
        QVERIFY(QCoro::waitFor([package]() -> QCoro::Task<bool> {
            co_await LanHostService::start(package);
            co_return true;
        }()));
        j.type("hostAddressField", j.lan.address());
        j.type("sessionCodeField", LanHostService::sessionCode());
        QVERIFY(j.step("Connect"));
        QVERIFY(j.rosterShown());
        // A connect to a host with no students still shows the roster part, holding only the
        // advice and no cards.
        QVERIFY(labelTexts(j.screen).contains("No students found for this class. Ask your teacher to approve you first."));
        QVERIFY(j.cards("rosterStudent").isEmpty());
    }
};

QTEST_MAIN(TestJoinLocalExamScreen)
#include "tst_join_local_exam_screen.moc"
