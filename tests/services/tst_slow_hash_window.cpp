// The secrets' slow hash takes about 100 ms: on every path that works one out (the exam codes checked and
// saved, the app lock's PIN set and checked, the exam host's start) a 10 ms timer on the window's thread
// keeps firing on time while the caller awaits it. "On time" is against one hash worked out on this thread
// in the same try: a path that ran it here would hold the timer up for about that long.
#include "services/exam_mode_service.h"
#include "services/lock_service.h"
#include "services/secret_hash.h"
#include "store/store.h"
#include "support/lan_fixture.h"
#include "support/task_outcome.h"
#include "support/window_watch.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// The most the window's 10 ms timer may fire late while a hash runs, as a share of one hash's time: 0.01 to
// 0.08 measured here (once 0.46, beside other builds), 0.01 to 0.03 beside twelve busy loops on two cores,
// where the hash itself took 0.6 to 1 s.
constexpr double kMostLateShare = 0.5;
// A busy machine can hold the thread up by chance: the best of a few tries counts.
constexpr int kTries = 3;

struct HashPath {
    const char *name;
    std::function<void()> prepare;   // before each try, not timed
    std::function<bool()> run;       // the path to its end; whether it gave the right answer
};

} // namespace

class TestSlowHashWindow : public QObject {
    Q_OBJECT
private slots:
    void everyPathLeavesTheWindowFree()
    {
        LanFixture lan;
        // The first start in a process sets up the network (15-50 ms measured here, with an exit code or
        // without): not what is timed.
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const QString stored = SecretHash::hash(QStringLiteral("END99"));
        LanPackage package = samplePackage();
        package.exam.exitCode = QStringLiteral("end99");
        const auto codesSet = [] { QVERIFY(*runTask(ExamModeService::setCodes("go24", QString("end99"))).value); };
        const auto pinSet = [] {
            LockService::resetForTesting();
            QVERIFY(QCoro::waitFor(LockService::setPin("0123")));
        };
        const QList<HashPath> paths{
            {"a secret hashed", {}, [] { return SecretHash::isHash(QCoro::waitFor(SecretHash::hashInBackground("END99"))); }},
            {"a secret matched", {}, [&] { return QCoro::waitFor(SecretHash::matchesInBackground(stored, "END99")); }},
            {"the exit code checked", codesSet, [] { return QCoro::waitFor(ExamModeService::checkExit(" end99 ")); }},
            {"the exam codes saved", {}, [] { return *runTask(ExamModeService::setCodes("go24", QString("end99"))).value; }},
            {"the app lock's PIN set", {}, [] { return QCoro::waitFor(LockService::setPin("0123")).ok; }},
            {"the app lock's PIN checked", pinSet, [] { return QCoro::waitFor(LockService::verify("0123")); }},
            {"the lock screen's try", pinSet, [] { return QCoro::waitFor(LockService::tryUnlock("0123")) == UnlockAttempt::Unlocked; }},
            {"the exam host's start", {}, [&] { return !runTask(LanHostService::start(package)).failed(); }},
        };
        QStringList late;
        for (const HashPath &path : paths) {
            double best = std::numeric_limits<double>::max();
            QString worst;
            for (int i = 0; i < kTries && best > kMostLateShare; ++i) {
                QElapsedTimer oneHash;
                oneHash.start();
                QVERIFY(SecretHash::isHash(SecretHash::hash(QStringLiteral("END99"))));
                const qint64 hashMs = std::max<qint64>(1, oneHash.elapsed());
                if (path.prepare) path.prepare();
                TimerLag lag;
                QVERIFY2(path.run(), path.name);
                const double share = double(lag.worstMs()) / double(hashMs);
                if (share < best) {
                    best = share;
                    worst = QStringLiteral("%1 ms late beside a hash of %2 ms").arg(lag.worstMs()).arg(hashMs);
                }
            }
            if (best > kMostLateShare) late << QStringLiteral("%1: %2").arg(path.name, worst);
        }
        QVERIFY2(late.isEmpty(), qPrintable("the window's timer was late: " + late.join(QStringLiteral("; "))));
        QVERIFY(SecretHash::matches(Store::get(ExamModeService::kExitCodeKey).toText(), "END99"));
        QVERIFY(LanFixture::get(withCode(QStringLiteral("/exam"))).body.contains("\"exitCodeHash\":\"pbkdf2-sha256$"));
        LockService::resetForTesting();
    }
};

QTEST_MAIN(TestSlowHashWindow)
#include "tst_slow_hash_window.moc"
