// One running copy per user outside Windows: the lock, the raise request, and the program started twice.
#include "local_instance.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

class TestLocalInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void raiseRequestRestoresWindow();
    void nothingAnswersWithoutRunningCopy();
    void requestSocketIsTheUsersAlone();
    void secondProgramLeavesFirstRunning();

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
};

void TestLocalInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid() && m_home.isValid());
    // The test and the programs it starts share a private runtime folder and home.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    qputenv("HOME", m_home.path().toLocal8Bit());
    QVERIFY(LocalInstance::lockPath().startsWith(m_runtime.path()));
}

void TestLocalInstance::raiseRequestRestoresWindow()
{
    LocalInstance first;
    QVERIFY(!first.anotherCopyRuns());
    QWidget window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    QVERIFY(first.serveRaiseRequests(&window));

    LocalInstance second;
    QVERIFY(second.anotherCopyRuns());
    QVERIFY(!second.serveRaiseRequests(&window));
    QVERIFY(LocalInstance::raiseRunningCopy());
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void TestLocalInstance::nothingAnswersWithoutRunningCopy()
{
    QVERIFY(!LocalInstance::raiseRunningCopy());
    // The lock of the earlier test was released with its owner.
    LocalInstance instance;
    QVERIFY(!instance.anotherCopyRuns());
}

void TestLocalInstance::requestSocketIsTheUsersAlone()
{
    // A file left at the socket's place by a copy that crashed does not keep the next one from serving.
    QFile stale(LocalInstance::serverPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    {
        LocalInstance instance;
        QWidget window;
        QVERIFY(instance.serveRaiseRequests(&window));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(LocalInstance::serverPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 0777, 0600u);
        QVERIFY(LocalInstance::raiseRunningCopy());
    }
    // Gone with the window.
    QVERIFY(!QFile::exists(LocalInstance::serverPath()));
}

namespace {
QString programPath()
{
    return qEnvironmentVariable("KORVANI_BUILD_DIR") + QStringLiteral("/korvani_learn");
}

bool startsServing(QProcess &program)
{
    program.start(programPath(), {});
    if (!program.waitForStarted(10000)) return false;
    // Serving starts with the window: poll for it while making sure the program is still alive.
    for (int i = 0; i < 200; ++i) {
        if (program.state() != QProcess::Running) return false;
        if (LocalInstance::raiseRunningCopy()) return true;
        QTest::qWait(50);
    }
    return false;
}
} // namespace

void TestLocalInstance::secondProgramLeavesFirstRunning()
{
    QProcess first;
    QVERIFY2(startsServing(first), qPrintable(first.readAllStandardError()));

    QProcess second;
    second.start(programPath(), {QStringLiteral("an argument")});
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);

    // A copy that crashed leaves its lock and socket behind; the next start takes them over.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(!LocalInstance::raiseRunningCopy());
    QProcess third;
    QVERIFY2(startsServing(third), qPrintable(third.readAllStandardError()));
    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

QTEST_MAIN(TestLocalInstance)
#include "tst_local_instance.moc"
