// The teacher's hosting page: the download by host code, the running session with its live list, the stop
// question, the upload, and leaving; the exam host listens on 127.0.0.1 only.
#include "screens/net/host_exam_screen.h"
#include "screens/teacher_landing_screen.h"
#include "services/net/lan_host_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/backend_fixture.h"
#include "support/lan_fixture.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/snack_bars.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "widgets/hand_in_list.h"
#include "ui/snack_bar.h"
#include "ui/window_close_guard.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QTest>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPackagePath = QStringLiteral("/api/host/exams/MOCK1/package");
const QString kResultsPath = QStringLiteral("/api/host/exams/MOCK1/results");

QByteArray submissionOf(qint64 id, const QByteArray &choice = "B")
{
    return R"({"clientSubmissionId":"c","studentId":)" + QByteArray::number(id) + R"(,"studentName":"x","answers":{"1":")" + choice
           + R"("}})";
}

struct Hosting {
    explicit Hosting(int extraRoster = 0)
    {
        backend.backend.on("GET", kPackagePath, FakeBackend::json(200, "{\"package\":" + samplePackageJson(extraRoster) + "}"));
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.43.1")});
        host.navigator()->push(new QWidget);
        screen = new HostExamScreen;
        host.navigator()->push(screen);
        host.settle();
    }
    ~Hosting() { LanHostService::setLocalAddressesForTesting(std::nullopt); }

    void run(QCoro::Task<> (HostExamScreen::*step)(), const QString &button)
    {
        QSignalSpy done(screen, &HostExamScreen::stepFinished);
        QVERIFY(clickButton(screen, button));
        QVERIFY(!done.isEmpty() || done.wait(3000));
        host.settle();   // widgets built by the step show once events run
        Q_UNUSED(step)
    }
    void download(const QString &typed = QStringLiteral(" mock1 "))
    {
        auto *field = screen->findChild<QLineEdit *>("hostCodeField");
        QVERIFY(field);
        QTest::keyClicks(field, typed);
        run(&HostExamScreen::download, QStringLiteral("Download exam"));
    }
    // Downloads, starts the session and answers where hand-ins go.
    QString running()
    {
        download();
        run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        return QStringLiteral("/submit?code=") + LanHostService::sessionCode();
    }
    // A classmate on 127.0.0.2 hands in first under the student, choosing `theirs`; the student's own
    // computer, 127.0.0.3, choosing `mine`, is kept apart.
    void classmateFirst(const QString &submit, qint64 student, const QByteArray &theirs, const QByteArray &mine)
    {
        const QByteArray id = QByteArray::number(student);
        QCOMPARE(lan.post(submit, R"({"clientSubmissionId":"theirs","studentId":)" + id + R"(,"answers":{"1":")" + theirs + R"("}})",
                          "application/json", QHostAddress(QStringLiteral("127.0.0.2"))).status, 200);
        QCOMPARE(lan.post(submit, R"({"clientSubmissionId":"mine","studentId":)" + id + R"(,"answers":{"1":")" + mine + R"("}})",
                          "application/json", QHostAddress(QStringLiteral("127.0.0.3"))).status, 409);
        host.settle();
    }
    QString takeSnack() const { return takeSnackBar(*host.navigator()); }
    // Top to bottom as laid out.
    QStringList shown(const char *name) const
    {
        QList<QLabel *> labels;
        for (QLabel *l : screen->findChildren<QLabel *>(name))
            if (l->isVisibleTo(screen)) labels << l;
        std::stable_sort(labels.begin(), labels.end(), [this](QLabel *a, QLabel *b) { return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y(); });
        QStringList out;
        for (QLabel *l : std::as_const(labels)) out << l->text();
        return out;
    }
    QWidget *dialog() const { return topPopupContent(*host.navigator(), Route::Kind::Dialog); }
    // What the store has not taken is written again every `ms`.
    static void retryEvery(int ms)
    {
        LanHostTimeouts timeouts;
        timeouts.retryUnsavedMs = ms;
        LanHostService::setTimeoutsForTesting(timeouts);
    }
    // The students' hand-in lines as shown, names and scores, those kept apart included: line by line top to
    // bottom, each line's texts as they read and its score at the end.
    QStringList handInLines() const
    {
        const auto byTop = [](QWidget *a, QWidget *b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); };
        QList<QWidget *> rows;
        for (QWidget *w : screen->findChildren<QWidget *>())
            if (w->isVisibleTo(screen) && QStringList{"submissionLine", "uncountedLine", "apartHandIn"}.contains(w->objectName())) rows << w;
        std::stable_sort(rows.begin(), rows.end(), byTop);
        QStringList lines;
        for (QWidget *row : std::as_const(rows)) {
            QList<QLabel *> labels;
            for (QLabel *l : row->findChildren<QLabel *>())
                if (l->isVisibleTo(screen) && !l->text().isEmpty() && !l->objectName().isEmpty() && !l->objectName().endsWith(u"Mark")) labels << l;
            std::stable_sort(labels.begin(), labels.end(), [&](QLabel *a, QLabel *b) {
                const bool scoreA = a->objectName().endsWith(u"Score"), scoreB = b->objectName().endsWith(u"Score");
                return scoreA != scoreB ? scoreB : byTop(a, b);
            });
            for (QLabel *l : std::as_const(labels)) lines << l->text();
        }
        return lines;
    }

    BackendFixture backend{false};
    LanFixture lan;
    PageHost host;
    HostExamScreen *screen = nullptr;
};

// The test closes its window: the test program goes on.
struct KeepRunningWhenClosed {
    KeepRunningWhenClosed() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    ~KeepRunningWhenClosed() { QGuiApplication::setQuitOnLastWindowClosed(true); }
};

// The notices' last sentence for the room the store needs beside its file now.
QString freeRoomNow()
{
    return handins::freeRoomSentence(Store::box()->roomToCompact());
}

// The disk under the store fails every write to a compaction file with EIO while `failing`, with 56 GB
// free: a compaction fails whatever the room.
class CompactionWritesFail : public store::files::DiskForTesting {
public:
    CompactionWritesFail() { store::files::setDiskForTesting(this); }
    ~CompactionWritesFail() override { store::files::setDiskForTesting(nullptr); }
    qint64 write(int fd, qint64 offset, const char *data, qint64 size) override
    {
        if (failing && QFile::symLinkTarget(u"/proc/self/fd/%1"_s.arg(fd)).endsWith(u".kvsc")) return errno = EIO, -1;
        return qint64(::pwrite(fd, data, size_t(size), off_t(offset)));
    }
    qint64 freeRoom(const QString &) override { return qint64(56) << 30; }
    int refuseNewFile(const QString &) override { return 0; }

    bool failing = true;
};

} // namespace

class TestHostExamScreen : public QObject {
    Q_OBJECT
private slots:
    // The room the store needs, rounded up so that freeing what it says is always enough.
    void theNeededRoomIsSaidInWholeUnits_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("room");
        constexpr qint64 kMB = 1024 * 1024;
        constexpr qint64 kGB = 1024 * kMB;
        QTest::newRow("a few bytes") << qint64(16 * 1024) << "1 MB";
        QTest::newRow("just 1 MB") << kMB << "1 MB";
        QTest::newRow("a byte over 1 MB") << kMB + 1 << "2 MB";
        QTest::newRow("1000 MB") << 1000 * kMB << "1000 MB";
        QTest::newRow("just under 1 GB") << kGB - 1 << "1 GB";
        QTest::newRow("a byte over 1 GB") << kGB + 1 << "1.1 GB";
        QTest::newRow("one and a half GB") << kGB * 3 / 2 << "1.5 GB";
        QTest::newRow("twelve GB") << 12 * kGB << "12 GB";
    }
    void theNeededRoomIsSaidInWholeUnits()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, room);
        QCOMPARE(handins::freeRoomSentence(bytes), "Check that this computer has at least " + room + " of free disk space.");
    }

    void theLandingPageOpensTheHostingPage()
    {
        LanFixture lan;
        PageHost host;
        host.navigator()->push(new TeacherLandingScreen);
        host.settle();
        QVERIFY(clickButton(host.navigator()->currentPage(), "Host an exam (offline / no internet)"));
        host.settle();
        QVERIFY(host.current<HostExamScreen>());
    }

    void aDownloadThatFailsStaysOnTheFirstStep()
    {
        Hosting h;
        h.run(&HostExamScreen::download, QStringLiteral("Download exam"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Enter the host code."));
        QVERIFY(h.backend.backend.requests().isEmpty());
        h.download(QStringLiteral("nope"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Host code not found."));
        QVERIFY(!h.screen->package());
        QCOMPARE(h.screen->findChild<QLineEdit *>("hostCodeField")->text(), QStringLiteral("NOPE"));
    }

    void theRunningSessionShowsWhereToConnectAndWhoSubmitted()
    {
        Hosting h;
        h.download();
        QVERIFY(h.screen->package());
        QCOMPARE(h.screen->hostCode(), QStringLiteral("MOCK1"));
        QCOMPARE(h.shown("packageLabel"), QStringList{"Computing — Term test"});
        QVERIFY(labelTexts(h.screen).contains("3 question(s) · 2 student(s)"));
        QVERIFY(!visibleButton(h.screen, "Stop session"));

        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        QVERIFY(LanHostService::isRunning());
        QVERIFY(!visibleButton(h.screen, "Start session"));
        QCOMPARE(h.shown("hostAddress"), QStringList{QStringLiteral("192.168.43.1:%1").arg(LanHostService::port())});
        QCOMPARE(h.shown("sessionCode"), QStringList{LanHostService::sessionCode()});
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 0 / 2"});
        QVERIFY(labelTexts(h.screen).contains("Waiting for students to submit…"));

        const QString code = QStringLiteral("?code=") + LanHostService::sessionCode();
        QCOMPARE(h.lan.post("/submit" + code, submissionOf(8, "A")).status, 200);
        QCOMPARE(h.lan.post("/submit" + code, submissionOf(7)).status, 200);
        h.host.settle();
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 2 / 2"});
        QCOMPARE(h.shown("submissionName"), (QStringList{"Kofi", "Ama"}));
        QCOMPARE(h.shown("submissionScore"), (QStringList{"0 / 3", "2 / 3"}));
    }

    void withoutAnAddressTheCardSaysSo()
    {
        Hosting h;
        LanHostService::setLocalAddressesForTesting(QStringList{});
        h.download();
        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        QVERIFY(labelTexts(h.screen).contains("(no WiFi address found — turn on WiFi/hotspot)"));
        QVERIFY(h.shown("hostAddress").isEmpty());
    }

    void busyPortsKeepTheStartButton()
    {
        Hosting h;
        h.download();
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        LanHostNetwork network;
        network.httpAddress = QHostAddress::LocalHost;
        network.httpPorts = {taken.serverPort()};
        network.discoveryPort = LanFixture::freeUdpPort();
        LanHostService::setNetworkForTesting(network);
        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        QVERIFY(h.takeSnack().startsWith(QStringLiteral("Could not start the session: Could not start the exam server: ")));
        QVERIFY(visibleButton(h.screen, "Start session"));
        QVERIFY(visibleButton(h.screen, "Start session")->isEnabled());
    }

    void stoppingAsksAndCountsWhoIsMissing()
    {
        Hosting h(28);
        h.download();
        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        const QString code = QStringLiteral("?code=") + LanHostService::sessionCode();
        for (int id = 100; id < 128; ++id) QCOMPARE(h.lan.post("/submit" + code, submissionOf(id)).status, 200);
        h.host.settle();
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 28 / 30"});

        QVERIFY(clickButton(h.screen, "Stop session"));
        h.host.settle();
        QWidget *dialog = h.dialog();
        QVERIFY(dialog);
        QVERIFY(labelTexts(dialog).contains("Stop the session?"));
        QVERIFY(labelTexts(dialog).contains(
            "2 student(s) have not submitted yet. Once you stop, they will not be able to rejoin this session."));
        QVERIFY(clickButton(dialog, "Cancel"));
        h.host.settle();
        QVERIFY(LanHostService::isRunning());

        QCOMPARE(h.lan.post("/submit" + code, submissionOf(7)).status, 200);
        QCOMPARE(h.lan.post("/submit" + code, submissionOf(8)).status, 200);
        QVERIFY(clickButton(h.screen, "Stop session"));
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains("All students have submitted. Students will not be able to rejoin once you stop."));
        QSignalSpy done(h.screen, &HostExamScreen::stepFinished);
        QVERIFY(clickButton(h.dialog(), "Stop session"));
        QVERIFY(done.wait(2000));
        QVERIFY(!LanHostService::isRunning());
        QVERIFY(visibleButton(h.screen, "Start session"));
    }

    void theUploadSendsWhatIsListedAndClearsTheStoreOnlyOnSuccess()
    {
        Hosting h;
        h.download();
        QVERIFY(clickButton(h.screen, "Upload results to dashboard"));   // nothing to send: nothing happens
        h.host.settle();
        QVERIFY(!h.host.navigator()->snackBars()->isShowing());
        QVERIFY(h.backend.backend.requests("POST").isEmpty());

        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        const QString code = QStringLiteral("?code=") + LanHostService::sessionCode();
        QCOMPARE(h.lan.post("/submit" + code, submissionOf(7)).status, 200);
        const QString key = LanHostService::storageKey(42) + QStringLiteral("_7");
        QVERIFY(Store::contains(key));

        h.backend.backend.on("POST", kResultsPath, QList<FakeBackend::Reply>{FakeBackend::json(500, "{}"), FakeBackend::json(200, R"({"stored":12})")});
        h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Upload failed. Connect to the internet and try again."));
        QVERIFY(Store::contains(key));
        h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Uploaded 12 result(s) to the dashboard."));
        QVERIFY(!Store::contains(key));
        h.host.settle();
        QCOMPARE(h.shown("submissionName"), QStringList{"Ama"});   // still listed
        QCOMPARE(h.backend.backend.requests("POST", kResultsPath).size(), 2);
    }

    void aHandInFromAnotherComputerShowsUnderItsStudentAndIsNotCounted()
    {
        Hosting h;
        const QString submit = h.running();
        const QHostAddress second(QStringLiteral("127.0.0.3"));
        QCOMPARE(h.lan.post(submit, submissionOf(7), "application/json", QHostAddress(QStringLiteral("127.0.0.2"))).status, 200);
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A"), "application/json").status, 200);
        QCOMPARE(h.lan.post(submit, R"({"clientSubmissionId":"d","studentId":7,"answers":{"1":"A"}})", "application/json", second).status, 409);
        h.host.settle();
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 2 / 2"});
        QCOMPARE(h.handInLines(), (QStringList{"Ama", "from 127.0.0.2", "2 / 3", "Also handed in from another computer (127.0.0.3), not counted", "0 / 3",
                                     "Kofi", "from 127.0.0.1", "0 / 3"}));
        QCOMPARE(LanHostService::submissions().value().size(), 2);   // what an upload sends
    }

    // A classmate handed in first as Ama; the teacher counts Ama's own after a question, and the upload
    // sends that one.
    void theTeacherCountsTheOtherHandInAndTheUploadSendsIt()
    {
        Hosting h;
        const QString submit = h.running();
        h.classmateFirst(submit, 7, "A", "B");

        // Asked first: "Cancel" changes nothing.
        QVERIFY(clickButton(h.screen, "Count this one"));
        h.host.settle();
        QVERIFY(h.dialog());
        QVERIFY(labelTexts(h.dialog()).contains("Count this hand-in instead?"));
        QVERIFY(labelTexts(h.dialog()).contains("Ama’s hand-in from 127.0.0.3 (2 / 3) will count and be uploaded. The one from 127.0.0.2 "
                                                "(0 / 3) that counts now will be kept apart instead."));
        QVERIFY(clickButton(h.dialog(), "Cancel"));
        h.host.settle();
        QCOMPARE(h.shown("submissionFrom"), QStringList{"from 127.0.0.2"});

        QSignalSpy done(h.screen, &HostExamScreen::stepFinished);
        QVERIFY(clickButton(h.screen, "Count this one"));
        h.host.settle();
        QVERIFY(clickButton(h.dialog(), "Count this one"));
        QVERIFY(done.wait(2000));
        h.host.settle();
        QCOMPARE(h.shown("submissionFrom"), QStringList{"from 127.0.0.3"});
        QCOMPARE(h.shown("submissionScore"), QStringList{"2 / 3"});
        QCOMPARE(h.shown("apartText"), QStringList{"Also handed in from another computer (127.0.0.2), not counted"});
        QCOMPARE(h.shown("apartScore"), QStringList{"0 / 3"});

        h.backend.backend.on("POST", kResultsPath, FakeBackend::json(200, R"({"stored":1})"));
        h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Uploaded 1 result(s) to the dashboard."));
        const ValueList sent = store::parseJson(h.backend.backend.requests("POST", kResultsPath).last().body)->toMap().value("results").toList();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toMap().value("clientSubmissionId").toText(), QStringLiteral("mine"));
        QCOMPARE(sent.first().toMap().value("score").toInt(), 2);
    }

    // The disk refuses a hand-in: its line says it is not saved and it does not count, the notice names the
    // student, and both go once the student's retry is stored.
    void aHandInThatCouldNotBeSavedIsNoticedUntilItIs()
    {
        Hosting h;
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A")).status, 200);
        h.host.settle();
        QVERIFY(h.shown("notStoredNotice").isEmpty());
        // Nearly 3 MB of other records: a compaction needs their room beside the file.
        QVERIFY(Store::put(QStringLiteral("other_records"), QString(2'900'000, u'x')).ok);
        {
            FailingWrites full;
            QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
            QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
            h.host.settle();
            QCOMPARE(h.shown("submissionName"), (QStringList{"Kofi", "Ama"}));
            QCOMPARE(h.shown("submissionNotSaved"), QStringList{"not saved yet"});
            QCOMPARE(h.shown("notSavedMark").size(), 1);
            QCOMPARE(h.shown("savedMark").size(), 1);   // Kofi's tick only
            QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 1 / 2"});
            QCOMPARE(h.shown("notStoredNotice"),
                     QStringList{"Not saved on this computer yet: Ama. Those students were told so and can hand in again. Check that this "
                                 "computer has at least 3 MB of free disk space."});
            // Stopping now says so.
            QVERIFY(clickButton(h.screen, "Stop session"));
            h.host.settle();
            QVERIFY(labelTexts(h.dialog()).contains(
                "1 student(s) have not submitted yet. Once you stop, they will not be able to rejoin this session.\n\nNot saved on this "
                "computer yet: Ama. They stay listed here and are saved as soon as this computer can store them."));
            QVERIFY(clickButton(h.dialog(), "Cancel"));
            h.host.settle();
        }
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 200);
        h.host.settle();
        QVERIFY(h.shown("notStoredNotice").isEmpty());
        QVERIFY(h.shown("submissionNotSaved").isEmpty());
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 2 / 2"});
    }

    // The disk is full when the teacher stops: the stop question names the student, and after the stop the
    // page still does, with the hand-in's line, until it is stored with no new start. A name's own final
    // dot ends the sentence.
    void aHandInNotSavedAtTheStopStaysNamedUntilItIsStored()
    {
        Hosting h;
        h.backend.backend.on("GET", kPackagePath, FakeBackend::json(200, "{\"package\":" + samplePackageJson().replace("\"Ama\"", "\"Ama B.\"") + "}"));
        Hosting::retryEvery(50);
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A")).status, 200);
        {
            FailingWrites full;
            QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
            QVERIFY(clickButton(h.screen, "Stop session"));
            h.host.settle();
            QVERIFY(labelTexts(h.dialog()).contains(
                "1 student(s) have not submitted yet. Once you stop, they will not be able to rejoin this session.\n\nNot saved on this "
                "computer yet: Ama B. They stay listed here and are saved as soon as this computer can store them."));
            QSignalSpy done(h.screen, &HostExamScreen::stepFinished);
            QVERIFY(clickButton(h.dialog(), "Stop session"));
            QVERIFY(done.wait(2000));
            QTest::qWait(200);   // tries meanwhile fail too
            h.host.settle();
            QVERIFY(!LanHostService::isRunning());
            QVERIFY(visibleButton(h.screen, "Start session"));
            QCOMPARE(h.shown("notStoredAfterStop"), QStringList{"Not saved on this computer yet: Ama B. They are saved as soon as this computer "
                                                             "can store them. " + freeRoomNow()});
            QCOMPARE(h.handInLines(), (QStringList{"Ama B.", "from 127.0.0.1", "not saved yet", "2 / 3"}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(h.shown("notStoredAfterStop").isEmpty(), 3000);
        QVERIFY(h.handInLines().isEmpty());
        QVERIFY(!LanHostService::isRunning());
        QVERIFY(Store::contains(LanHostService::storageKey(42) + QStringLiteral("_7")));
    }

    // While a hand-in waits to be stored, leaving the page and closing the program each ask first, naming
    // it; once it is stored, neither asks.
    void leavingOrClosingAsksWhileAHandInWaits()
    {
        Hosting h;
        Hosting::retryEvery(3600 * 1000);
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        FailingWrites full;
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
        QVERIFY(clickButton(h.screen, "Stop session"));
        h.host.settle();
        QVERIFY(clickButton(h.dialog(), "Stop session"));
        h.host.settle();

        QVERIFY(h.host.navigator()->maybePop());
        h.host.settle();
        QCOMPARE(h.host.current<HostExamScreen>(), h.screen);
        QVERIFY(labelTexts(h.dialog()).contains("Leave this page?"));
        QVERIFY(labelTexts(h.dialog()).contains("Not saved on this computer yet: Ama. They are saved as soon as this computer can store "
                                                "them, as long as this program stays open."));
        QVERIFY(clickButton(h.dialog(), "Stay"));
        h.host.settle();
        QCOMPARE(h.host.current<HostExamScreen>(), h.screen);

        QVERIFY(!h.host.window()->close());
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains("Close the program?"));
        QVERIFY(labelTexts(h.dialog()).contains("Not saved on this computer yet: Ama. If the program closes now, they are lost. Free some "
                                                "disk space on this computer, and they are saved within a few seconds."));
        QVERIFY(!h.host.window()->close());   // asked once only
        h.host.settle();
        QVERIFY(clickButton(h.dialog(), "Cancel"));
        h.host.settle();
        QVERIFY(!h.dialog());
        QVERIFY(h.host.window()->isVisible());
        QVERIFY(!h.host.window()->close());
        h.host.settle();
        QVERIFY(clickButton(h.dialog(), "Close anyway"));
        h.host.settle();
        QVERIFY(!h.host.window()->isVisible());
        h.host.window()->show();

        QVERIFY(h.host.navigator()->maybePop());
        h.host.settle();
        QVERIFY(clickButton(h.dialog(), "Leave"));
        h.host.settle();
        QVERIFY(!h.host.current<HostExamScreen>());
        QCOMPARE(LanHostService::submissions().waitingNames(), QStringList{"Ama"});   // still held, and tried again
    }

    // "Close the program?" says what would be lost now: a name is added as another hand-in fails, and once the
    // disk takes them all the program closes, as the teacher asked.
    void theCloseQuestionFollowsTheWaitingHandIns()
    {
        Hosting h;
        Hosting::retryEvery(50);
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        auto full = std::make_unique<FailingWrites>();
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
        QVERIFY(!h.host.window()->close());
        h.host.settle();
        const QString lost = u" If the program closes now, they are lost. Free some disk space on this computer, and they are saved within a few seconds."_s;
        QVERIFY(labelTexts(h.dialog()).contains(u"Not saved on this computer yet: Ama."_s + lost));
        QCOMPARE(h.lan.post(submit, submissionOf(8)).status, 503);
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains(u"Not saved on this computer yet: Ama, Kofi."_s + lost));
        full.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!h.host.window()->isVisible(), 3000);
        QVERIFY(LanHostService::submissions().waitingNames().isEmpty());
        QCOMPARE(LanHostService::submissions().value().size(), 2);
        h.host.window()->show();
        h.host.settle();
        QVERIFY(!h.dialog());
    }

    // What keeps a hand-in from the store is named with what helps: the room figure only on a full disk; a
    // failing disk or a compaction that fails for a reason other than room is named as it is. Once the
    // fault clears, the hand-in is saved.
    void theNoticesNameWhatKeepsAHandInFromTheStore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");   // empty: the room figure
        QTest::newRow("full disk") << "full" << QString();
        QTest::newRow("failing disk") << "failing" << "The disk did not take them (cannot write to the store file: Input/output error).";
        QTest::newRow("compaction fails")
            << "compaction"
            << "The progress file on this computer must be compacted before it takes them, and the compaction fails: the disk reported "
               "an error writing the compaction file (Input/output error).";
    }
    void theNoticesNameWhatKeepsAHandInFromTheStore()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        Hosting h;
        Hosting::retryEvery(3600 * 1000);
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A")).status, 200);
        std::optional<FailingWrites> writes;
        std::optional<CompactionWritesFail> compactions;
        if (fault == u"compaction") {
            compactions.emplace();
            // Other records rewritten in small steps until their earlier values reach their bound and wait
            // for a compaction, which fails: no rewrite of a hand-in fits any more.
            bool refused = false;
            for (int i = 0; i < 2000 && !refused; ++i) refused = !Store::put(QStringLiteral("other_records"), answer(i, 100)).ok;
            QVERIFY(refused);
        } else {
            writes.emplace(fault == u"full" ? ENOSPC : EIO);
        }
        QCOMPARE(h.lan.post(submit, submissionOf(8, "B")).status, 503);
        h.host.settle();
        const bool room = cause.isEmpty();
        if (room) cause = freeRoomNow();
        const QString named = u"Not saved on this computer yet: Kofi’s newer hand-in (the earlier one is saved)."_s;
        QCOMPARE(h.shown("notStoredNotice"), QStringList{named + " Those students were told so and can hand in again. " + cause});
        QVERIFY(!h.host.window()->close());
        h.host.settle();
        const QString closing = room ? u"Free some disk space on this computer, and they are saved within a few seconds."_s
                                     : "They are saved as soon as this computer can store them. " + cause;
        QVERIFY(labelTexts(h.dialog()).contains(named + " If the program closes now, they are lost. " + closing));
        QVERIFY(clickButton(h.dialog(), "Cancel"));
        h.host.settle();

        writes.reset();
        if (compactions) compactions->failing = false;
        // A compaction is tried again once a second.
        QTRY_VERIFY_WITH_TIMEOUT(LanHostService::saveWaiting(), 3000);
        h.host.settle();
        QVERIFY(h.shown("notStoredNotice").isEmpty());
    }

    // Another program (a sync tool) moves a copy onto the store's file while students hand in: nothing more
    // is written in this run, so no notice asks for disk space; each says that the hand-ins saved before
    // are kept and come back when the program is opened again, and the close question that closing is
    // safe for them. A restart brings them back.
    void afterAnotherProgramReplacedTheFileTheSavedHandInsComeBack()
    {
        Hosting h;
        Hosting::retryEvery(50);
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A")).status, 200);
        const QString copy = h.lan.store.directory() + u"/lesson_progress (synced copy).kvst"_s;
        writeBytes(copy, "a copy another computer had");
        QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(Store::box()->storeFilePath()).constData()), 0);
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
        h.host.settle();

        const QString named = u"Not saved on this computer yet: Ama."_s;
        const QString notNow = u" Another program put a different file in place of the progress saved on this computer, so nothing "
                               u"more is saved until the program is opened again."_s;
        const QString kept = u" The hand-ins saved before that are kept and come back when the program is opened again."_s;
        const QString told = u" Those students were told their hand-ins were not saved, and can hand in again once the program is opened "
                             u"again and the session started."_s;
        const QString safe = u" Closing now is safe for the hand-ins saved before that: they are kept and come back when the program is "
                             u"opened again."_s;
        QCOMPARE(h.shown("notStoredNotice"), QStringList{named + notNow + kept + told});
        QVERIFY(!h.host.window()->close());
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains(named + notNow + safe));
        // The question follows the list: Kofi's newer hand-in cannot be saved either.
        QCOMPARE(h.lan.post(submit, submissionOf(8, "B")).status, 503);
        h.host.settle();
        const QString bothNamed = u"Not saved on this computer yet: Kofi’s newer hand-in (the earlier one is saved), Ama."_s;
        QVERIFY(labelTexts(h.dialog()).contains(bothNamed + notNow + safe));
        QVERIFY(clickButton(h.dialog(), "Cancel"));
        h.host.settle();
        QVERIFY(clickButton(h.screen, "Stop session"));
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains("1 student(s) have not submitted yet. Once you stop, they will not be able to rejoin this "
                                                "session.\n\n" + bothNamed + notNow + kept));
        QSignalSpy done(h.screen, &HostExamScreen::stepFinished);
        QVERIFY(clickButton(h.dialog(), "Stop session"));
        QVERIFY(done.wait(2000));
        h.host.settle();
        QCOMPARE(h.shown("notStoredAfterStop"), QStringList{bothNamed + notNow + kept + told});
        QVERIFY(h.host.navigator()->maybePop());
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains(bothNamed + notNow + kept));
        QVERIFY(clickButton(h.dialog(), "Stay"));
        h.host.settle();
        for (const QString &text : labelTexts(h.screen)) QVERIFY2(!text.contains(u"disk space"), qPrintable(text));

        // Kofi's saved hand-in is back, not his newer one. (Ama's may be back too, when it reached the file
        // before the store saw the new one.)
        QCOMPARE(h.lan.restarted(), QString());
        const QList<LanSubmission> back = LanHostService::submissions().value();
        const auto kofis = std::find_if(back.begin(), back.end(), [](const LanSubmission &s) { return s.studentId == 8; });
        QVERIFY(kofis != back.end());
        QCOMPARE(kofis->score, 0);
    }

    // The page goes while Start waits for the exit code's hash: the host it was starting never opens.
    void leavingWhileStartingLeavesNothingListening()
    {
        Hosting h;
        h.backend.backend.on("GET", kPackagePath, FakeBackend::json(200, "{\"package\":" + samplePackageJson().replace("\"allowExitWithoutCode\":true", "\"exitCode\":\"BYE\",\"allowExitWithoutCode\":false") + "}"));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        LanHostNetwork network = LanFixture::loopbackNetwork();
        network.httpPorts = {probe.serverPort()};
        probe.close();
        LanHostService::setNetworkForTesting(network);
        h.download();
        // The workers are held, so the hash waits until the page has gone, however slow the machine.
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore held;
        for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([&held] { held.acquire(); });
        QVERIFY(clickButton(h.screen, "Start session"));
        QPointer<HostExamScreen> page(h.screen);
        QVERIFY(h.host.navigator()->maybePop());
        QTRY_VERIFY(!page);
        QVERIFY(!LanHostService::isRunning());
        held.release(pool->maxThreadCount());
        LanFixture::workersDone();   // the start has had its hash, and ended
        QVERIFY(!LanHostService::isRunning());
        QCOMPARE(LanHostService::port(), quint16(0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, network.httpPorts.first());
        QVERIFY2(!socket.waitForConnected(500), "the exam server listens with no page to stop it");
        QUdpSocket discovery;
        QVERIFY(discovery.bind(QHostAddress::LocalHost, 0));
        discovery.writeDatagram("KORVANI_DISCOVER_V1", QHostAddress::LocalHost, network.discoveryPort);
        QTest::qWait(200);
        QVERIFY(!discovery.hasPendingDatagrams());
        QVERIFY(!h.host.current<HostExamScreen>());
    }

    void nothingWaitingNothingIsAsked()
    {
        Hosting h;
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        {
            FailingWrites full;
            QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 503);
        }
        // The disk is back: closing stores the hand-in and asks nothing.
        QVERIFY(h.host.window()->close());
        QCOMPARE(LanHostService::submissions().value().size(), 1);
        h.host.window()->show();
        QVERIFY(h.host.navigator()->maybePop());
        h.host.settle();
        QVERIFY(!h.dialog());
        QVERIFY(!h.host.current<HostExamScreen>());
    }

    // An upload that sends a student's counted hand-in takes the ones kept apart for them from the store and
    // from the page: nothing is left to count instead. The counted line stays listed; the same hand-in sent
    // again after the upload is stored again, so a restart finds it, and nothing else comes back.
    void anUploadLeavesThePageAsTheStoreIs()
    {
        Hosting h;
        const QString submit = h.running();
        h.classmateFirst(submit, 7, "A", "B");
        h.backend.backend.on("POST", kResultsPath, FakeBackend::json(200, R"({"stored":1})"));
        h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
        QCOMPARE(h.takeSnack(), QStringLiteral("Uploaded 1 result(s) to the dashboard."));
        QCOMPARE(h.handInLines(), (QStringList{"Ama", "from 127.0.0.2", "0 / 3"}));
        QVERIFY(!visibleButton(h.screen, "Count this one"));
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 1 / 2"});
        QVERIFY(!Store::contains(LanHostService::storageKey(42) + QStringLiteral("_7")));

        QCOMPARE(h.lan.post(submit, R"({"clientSubmissionId":"theirs","studentId":7,"answers":{"1":"A"}})", "application/json",
                            QHostAddress(QStringLiteral("127.0.0.2"))).status, 200);
        QVERIFY(Store::contains(LanHostService::storageKey(42) + QStringLiteral("_7")));
        QCOMPARE(h.lan.restarted(), QString());
        h.host.settle();
        QCOMPARE(h.handInLines(), (QStringList{"Ama", "from 127.0.0.2", "0 / 3"}));
        QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 1 / 2"});
    }

    // Ama's hand-in is stored and her newer one meets a full disk: she stays counted with the stored result,
    // her line says the newer one is not saved yet, the questions name only the newer one as at risk, and
    // the upload sends the stored one and says the newer one waits. Once stored, the newer one counts.
    void aStoredHandInCountsWhileANewerOneWaits()
    {
        Hosting h;
        Hosting::retryEvery(3600 * 1000);
        const KeepRunningWhenClosed keepRunning;
        windowclose::guard(h.host.window());
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 200);
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A")).status, 200);
        const QString atRisk = u"Not saved on this computer yet: Ama’s newer hand-in (the earlier one is saved)."_s;
        {
            FailingWrites full;
            QCOMPARE(h.lan.post(submit, submissionOf(7, "A")).status, 503);
            h.host.settle();
            QCOMPARE(h.shown("submittedLine"), QStringList{"Submitted: 2 / 2"});
            QCOMPARE(h.handInLines(), (QStringList{"Ama", "from 127.0.0.1", "newer hand-in (0 / 3) not saved yet", "2 / 3",
                                                   "Kofi", "from 127.0.0.1", "0 / 3"}));
            QCOMPARE(h.shown("savedMark").size(), 2);
            QVERIFY(h.shown("notSavedMark").isEmpty());
            QCOMPARE(h.shown("notStoredNotice"), QStringList{atRisk + u" Those students were told so and can hand in again. "_s + freeRoomNow()});
            QVERIFY(!h.host.window()->close());
            h.host.settle();
            QVERIFY(labelTexts(h.dialog()).contains(atRisk + u" If the program closes now, they are lost. Free some disk space on this "
                                                             u"computer, and they are saved within a few seconds."_s));
            QVERIFY(clickButton(h.dialog(), "Cancel"));
            h.host.settle();

            h.backend.backend.on("POST", kResultsPath, FakeBackend::json(200, R"({"stored":2})"));
            h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
            QCOMPARE(h.takeSnack(), QStringLiteral("Uploaded 2 result(s) to the dashboard. 1 hand-in(s) not saved on this computer yet "
                                                   "were not sent: upload again once they are saved."));
            const ValueList sent = store::parseJson(h.backend.backend.requests("POST", kResultsPath).last().body)->toMap().value("results").toList();
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.first().toMap().value("learnerName").toText(), QStringLiteral("Ama"));
            QCOMPARE(sent.first().toMap().value("score").toInt(), 2);
        }
        QVERIFY(LanHostService::saveWaiting());
        h.host.settle();
        QCOMPARE(h.shown("submissionScore"), (QStringList{"0 / 3", "0 / 3"}));
        QVERIFY(h.shown("submissionNotSaved").isEmpty());
        QVERIFY(h.shown("notStoredNotice").isEmpty());
    }

    // A hand-in answered "ok" while the upload was under way was not sent: the upload leaves it stored, it
    // comes back after a restart, and the next upload sends it.
    void anUploadClearsOnlyWhatItSent()
    {
        Hosting h;
        const QString submit = h.running();
        const QHostAddress kofisComputer(QStringLiteral("127.0.0.5"));
        QCOMPARE(h.lan.post(submit, submissionOf(7)).status, 200);
        QCOMPARE(h.lan.post(submit, submissionOf(8, "A"), "application/json", kofisComputer).status, 200);
        int answered = 0;
        FakeBackend::Reply uploaded = FakeBackend::json(200, R"({"stored":2})");
        uploaded.before = [&] {
            // Meanwhile Kofi's computer hands in a new attempt and Ama's classmate's comes in too.
            answered += h.lan.post(submit, R"({"clientSubmissionId":"k2","studentId":8,"answers":{"1":"B"}})", "application/json", kofisComputer).status;
        };
        h.backend.backend.on("POST", kResultsPath, QList<FakeBackend::Reply>{uploaded, FakeBackend::json(200, R"({"stored":1})")});
        h.run(&HostExamScreen::upload, QStringLiteral("Upload results to dashboard"));
        QCOMPARE(answered, 200);
        QCOMPARE(h.takeSnack(), QStringLiteral("Uploaded 2 result(s) to the dashboard."));
        QVERIFY(!Store::contains(LanHostService::storageKey(42) + QStringLiteral("_7")));   // sent, cleared
        QVERIFY(Store::contains(LanHostService::storageKey(42) + QStringLiteral("_8")));    // arrived meanwhile
        h.host.settle();
        QCOMPARE(h.shown("submissionScore"), (QStringList{"2 / 3", "2 / 3"}));

        QCOMPARE(h.lan.restarted(), QString());
        QCOMPARE(LanHostService::submissions().value().size(), 1);
        QCOMPARE(LanHostService::submissions().value().first().clientSubmissionId, QStringLiteral("k2"));
    }

    // The teacher is asked about the hand-in they saw; Kofi's computer hands in again while the question is
    // open: the question shows the new score, and its button only closes it.
    void aSwapRacedByANewHandInChangesNothingAndSaysSo()
    {
        Hosting h;
        const QString submit = h.running();
        const QHostAddress kofi(QStringLiteral("127.0.0.3"));
        h.classmateFirst(submit, 8, "B", "A");
        QCOMPARE(h.shown("apartScore"), QStringList{"0 / 3"});
        QVERIFY(clickButton(h.screen, "Count this one"));
        h.host.settle();
        QVERIFY(labelTexts(h.dialog()).contains("Kofi’s hand-in from 127.0.0.3 (0 / 3) will count and be uploaded. The one from 127.0.0.2 "
                                                "(2 / 3) that counts now will be kept apart instead."));

        QCOMPARE(h.lan.post(submit, R"({"clientSubmissionId":"mine","studentId":8,"answers":{"1":"B","2":"4"}})", "application/json", kofi).status, 409);
        h.host.settle();
        bool toldInQuestion = false;
        for (const QString &text : labelTexts(h.dialog()))
            toldInQuestion |= text.startsWith(u"These hand-ins changed while this question was open.") && text.contains(u"127.0.0.3 (3 / 3)");
        QVERIFY(toldInQuestion);
        // The one button left says what it does.
        QVERIFY(!visibleButton(h.dialog(), "Count this one"));
        QVERIFY(!visibleButton(h.dialog(), "Cancel"));
        QVERIFY(clickButton(h.dialog(), "Close"));
        h.host.settle();
        QVERIFY(!h.dialog());
        QVERIFY(!h.host.navigator()->snackBars()->isShowing());
        QCOMPARE(h.shown("submissionFrom"), QStringList{"from 127.0.0.2"});
        QCOMPARE(h.shown("apartScore"), QStringList{"3 / 3"});
        QCOMPARE(LanHostService::submissions().value().first().clientSubmissionId, QStringLiteral("theirs"));
    }

    // More computers hand in under one name than are kept apart: the teacher sees how many were refused.
    void refusedHandInsShowUnderTheirStudent()
    {
        Hosting h;
        const QString submit = h.running();
        QCOMPARE(h.lan.post(submit, submissionOf(8)).status, 200);
        const QByteArray other = R"({"clientSubmissionId":"other","studentId":8,"answers":{"1":"A"}})";
        for (int i = 0; i < LanHostService::kMaxApartPerStudent; ++i)
            QCOMPARE(h.lan.post(submit, other, "application/json", QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + i))).status, 409);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(h.lan.post(submit, other, "application/json", QHostAddress(QStringLiteral("127.0.0.%1").arg(40 + i))).status, 403);
        h.host.settle();
        QCOMPARE(h.shown("apartText").size(), LanHostService::kMaxApartPerStudent);
        QCOMPARE(h.shown("refusedText"),
                 QStringList{"2 more hand-in(s) from other computers refused: no room is left to keep them apart"});
    }

    void anotherExamsSubmissionsAreNeverUploadedUnderThisCode()
    {
        Hosting h;
        const QString code = QStringLiteral("?code=");
        LanPackage other = samplePackage();
        other.exam.id = 99;
        QVERIFY(QCoro::waitFor([other]() -> QCoro::Task<bool> {
            co_await LanHostService::start(other);
            co_return true;
        }()));
        QCOMPARE(h.lan.post("/submit" + code + LanHostService::sessionCode(), submissionOf(7)).status, 200);
        QCoro::waitFor(LanHostService::stop());
        h.download();   // exam 42, not yet started: the host still holds exam 99's hand-ins
        QVERIFY(clickButton(h.screen, "Upload results to dashboard"));
        h.host.settle();
        QVERIFY(h.backend.backend.requests("POST").isEmpty());
        QVERIFY(!h.host.navigator()->snackBars()->isShowing());
    }

    void leavingThePageStopsTheHost()
    {
        Hosting h;
        h.download();
        h.run(&HostExamScreen::startSession, QStringLiteral("Start session"));
        QVERIFY(LanHostService::isRunning());
        QVERIFY(h.host.navigator()->maybePop());
        h.host.settle();
        QTRY_VERIFY(!LanHostService::isRunning());
    }
};

QTEST_MAIN(TestHostExamScreen)
#include "tst_host_exam_screen.moc"
