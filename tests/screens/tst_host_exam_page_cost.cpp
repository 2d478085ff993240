// What one hand-in costs the window while the hosting page lists a class of 60: the host's answer and the
// page's update together, against the host's answer alone (the page not told), both in this thread's
// processor time (the disk's sync, which the window only waits for, is left out). The two are taken by
// turns in the same run, so a loaded machine weighs on both alike.
#include "screens/net/host_exam_screen.h"
#include "services/net/lan_host_service.h"
#include "support/backend_fixture.h"
#include "support/lan_fixture.h"
#include "support/page_host.h"
#include "support/thread_time.h"
#include "support/widget_finders.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

constexpr int kStudents = 60;
// How many times the host's own cost a hand-in may take with the page told. Measured here, quiet: a changed
// line 1.45 to 1.61 times, a new line, which also lays out the page's foot afresh as it grows, 3.3 to 4.1
// times; beside twelve busy loops on two cores 1.36 to 1.45 and 3.4 to 4.0 (elsewhere 5.4 to 7.3 for a new
// line). A page that built every line again on each hand-in took 25 to 32 times (76 to 123 ms). Both sides
// run the same loopback request from the tests' support: built at -O2 it changed neither figure.
constexpr double kMostTimesAlone = 4;
constexpr double kMostTimesAloneForANewLine = 10;

QByteArray handIn(int student, int round)
{
    return "{\"clientSubmissionId\":\"s" + QByteArray::number(student) + "\",\"studentId\":" + QByteArray::number(100 + student)
           + ",\"answers\":{\"1\":\"" + (round % 2 ? "A" : "B") + "\"}}";
}

} // namespace

class TestHostExamPageCost : public QObject {
    Q_OBJECT
private slots:
    void aHandInCostsTheWindowLittleWithAClassListed()
    {
        BackendFixture backend(false);
        LanFixture lan;
        backend.backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"),
                           FakeBackend::json(200, "{\"package\":" + samplePackageJson(kStudents) + "}"));
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.43.1")});
        PageHost host(QSize(1280, 720));
        auto *screen = new HostExamScreen;
        host.navigator()->push(screen);
        host.settle();
        QTest::keyClicks(screen->findChild<QLineEdit *>("hostCodeField"), QStringLiteral("MOCK1"));
        QSignalSpy done(screen, &HostExamScreen::stepFinished);
        QVERIFY(clickButton(screen, QStringLiteral("Download exam")));
        QTRY_COMPARE(done.size(), 1);
        host.settle();
        QVERIFY(clickButton(screen, QStringLiteral("Start session")));
        QTRY_COMPARE(done.size(), 2);
        const QString submit = withCode(QStringLiteral("/submit"));
        // One hand-in's cost, with the page told of it or not; a page not told catches up afterwards, unmeasured.
        const auto cost = [&](int student, int round, bool told) {
            std::optional<QSignalBlocker> quiet;
            if (!told) quiet.emplace(&LanHostService::submissions());
            const qint64 start = threadTimeNanos();
            if (LanFixture::post(submit, handIn(student, round)).status != 200) return qint64(-1);
            host.settle();
            const qint64 spent = threadTimeNanos() - start;
            if (quiet) {
                quiet.reset();
                emit LanHostService::submissions().changed();
                host.settle();
            }
            return spent;
        };
        const auto median = [](QList<qint64> costs) {
            std::sort(costs.begin(), costs.end());
            return costs.first() < 0 ? qint64(-1) : costs.at(costs.size() / 2);
        };
        // The second half of the class hands in for the first time, each a new line in a list of 30 to 60.
        for (int i = 0; i < kStudents / 2; ++i) QCOMPARE(LanFixture::post(submit, handIn(i, 0)).status, 200);
        host.settle();
        QList<qint64> newLines, newAlone;
        for (int i = kStudents / 2; i < kStudents; ++i) (i % 2 ? newAlone : newLines).append(cost(i, 0, i % 2 == 0));
        // Then students hand in again, each changing a line of the 60.
        QList<qint64> changedLines, changedAlone;
        for (int round = 1; round <= 6; ++round)
            for (int i = 0; i < kStudents; i += 3) {
                const bool told = (i / 3 + round) % 2 == 0;
                (told ? changedLines : changedAlone).append(cost(i, round, told));
            }
        const qint64 first = median(newLines), firstAlone = median(newAlone);
        const qint64 changed = median(changedLines), alone = median(changedAlone);
        QVERIFY(first > 0 && firstAlone > 0 && changed > 0 && alone > 0);
        const double firstTimes = double(first) / double(firstAlone);
        const double changedTimes = double(changed) / double(alone);
        qInfo("a hand-in with %d students listed: %.2f ms for a new line against %.2f ms alone (%.2f times), %.2f ms for a "
              "changed one against %.2f ms alone (%.2f times) (medians)",
              kStudents, first / 1e6, firstAlone / 1e6, firstTimes, changed / 1e6, alone / 1e6, changedTimes);
        QVERIFY2(firstTimes <= kMostTimesAloneForANewLine, qPrintable(QStringLiteral("%1 times").arg(firstTimes)));
        QVERIFY2(changedTimes <= kMostTimesAlone, qPrintable(QStringLiteral("%1 times").arg(changedTimes)));
        LanHostService::setLocalAddressesForTesting(std::nullopt);
    }
};

QTEST_MAIN(TestHostExamPageCost)
#include "tst_host_exam_page_cost.moc"
