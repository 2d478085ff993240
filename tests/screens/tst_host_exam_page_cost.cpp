// What one hand-in costs the window while the hosting page lists a class of 60: the host's answer and the
// page's update together, in this thread's processor time (the disk's sync, which the window only waits
// for, is left out).
#include "screens/net/host_exam_screen.h"
#include "services/net/lan_host_service.h"
#include "support/backend_fixture.h"
#include "support/lan_fixture.h"
#include "support/page_host.h"
#include "support/thread_time.h"
#include "support/widget_finders.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kStudents = 60;
// A changed line, the common case, stays within 10 ms. A new line also lays out and paints the page's foot
// afresh as it grows: about 10 to 13 ms measured on a loaded machine, against about 100 ms before each
// line was kept; its bound leaves room for that.
constexpr qint64 kMostNanos = 10'000'000;
constexpr qint64 kMostForANewLineNanos = 15'000'000;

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
        const auto cost = [&](int student, int round) {
            const qint64 start = threadTimeNanos();
            if (LanFixture::post(submit, handIn(student, round)).status != 200) return qint64(-1);
            host.settle();
            return threadTimeNanos() - start;
        };
        const auto median = [](QList<qint64> costs) {
            std::sort(costs.begin(), costs.end());
            return costs.first() < 0 ? qint64(-1) : costs.at(costs.size() / 2);
        };
        // The second half of the class hands in for the first time, each a new line in a list of 30 to 60.
        for (int i = 0; i < kStudents / 2; ++i) QCOMPARE(LanFixture::post(submit, handIn(i, 0)).status, 200);
        host.settle();
        QList<qint64> firsts;
        for (int i = kStudents / 2; i < kStudents; ++i) firsts.append(cost(i, 0));
        const qint64 first = median(firsts);

        // Then students hand in again, each changing a line of the 60.
        const auto again = [&](int firstRound) {
            QList<qint64> costs;
            for (int round = firstRound; round < firstRound + 3; ++round)
                for (int i = 0; i < kStudents; i += 3) costs.append(cost(i, round));
            return median(costs);
        };
        const qint64 changed = again(1);
        // The same hand-ins with the page no longer told: what the host and the client cost alone.
        QObject::disconnect(&LanHostService::submissions(), nullptr, screen, nullptr);
        const qint64 alone = again(4);
        QVERIFY(first > 0 && changed > 0 && alone > 0);
        qInfo("a hand-in with %d students listed: %.2f ms for a new line, %.2f ms for a changed one; the host and the client alone "
              "%.2f ms (medians)", kStudents, first / 1e6, changed / 1e6, alone / 1e6);
        QVERIFY2(first <= kMostForANewLineNanos, qPrintable(QStringLiteral("%1 ms").arg(first / 1e6)));
        QVERIFY2(changed <= kMostNanos, qPrintable(QStringLiteral("%1 ms").arg(changed / 1e6)));
        LanHostService::setLocalAddressesForTesting(std::nullopt);
    }
};

QTEST_MAIN(TestHostExamPageCost)
#include "tst_host_exam_page_cost.moc"
