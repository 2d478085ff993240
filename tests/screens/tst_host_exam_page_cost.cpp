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
constexpr qint64 kMostNanos = 10'000'000;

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
        for (int i = 0; i < kStudents; ++i) QCOMPARE(LanFixture::post(submit, handIn(i, 0)).status, 200);
        host.settle();

        const auto medianCost = [&](int firstRound) {
            QList<qint64> costs;
            for (int round = firstRound; round < firstRound + 3; ++round) {
                for (int i = 0; i < kStudents; i += 3) {
                    const qint64 start = threadTimeNanos();
                    if (LanFixture::post(submit, handIn(i, round)).status != 200) return qint64(-1);
                    host.settle();
                    costs.append(threadTimeNanos() - start);
                }
            }
            std::sort(costs.begin(), costs.end());
            return costs.at(costs.size() / 2);
        };
        const qint64 median = medianCost(1);
        // The same hand-ins with the page no longer told: what the host and the client cost alone.
        QObject::disconnect(&LanHostService::submissions(), nullptr, screen, nullptr);
        const qint64 alone = medianCost(4);
        QVERIFY(median > 0 && alone > 0);
        qInfo("a hand-in with %d students listed: %.2f ms, of which the host and the client alone %.2f ms (medians)", kStudents,
              median / 1e6, alone / 1e6);
        QVERIFY2(median <= kMostNanos, qPrintable(QStringLiteral("%1 ms").arg(median / 1e6)));
        LanHostService::setLocalAddressesForTesting(std::nullopt);
    }
};

QTEST_MAIN(TestHostExamPageCost)
#include "tst_host_exam_page_cost.moc"
