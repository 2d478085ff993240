// One running copy per user outside Windows: the lock, the raise request, and the program started twice.
#include "local_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLocalInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void raiseRequestRestoresWindow();
    void nothingAnswersWithoutRunningCopy();
    void requestSocketIsTheUsersAlone();
    void lockWithoutAnsweringHolderIsReplaced_data();
    void lockWithoutAnsweringHolderIsReplaced();
    void secondProgramLeavesFirstRunning();
    void programOpensPastAnUnreadableLock();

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
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// What a power cut, a crash or another program can leave where the lock goes: none of it stops the start, and
// a link is replaced without its target being read or changed.
void TestLocalInstance::lockWithoutAnsweringHolderIsReplaced_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("an older copy's lock") << "old";
    QTest::newRow("link to a file") << "link";
    QTest::newRow("link to nothing") << "dangling";
    QTest::newRow("link to a folder") << "folder link";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("holder that does not answer") << "holder";
}

void TestLocalInstance::lockWithoutAnsweringHolderIsReplaced()
{
    QFETCH(QString, left);
    const QString lock = LocalInstance::lockPath();
    const QByteArray native = QFile::encodeName(lock);
    QFile::remove(lock);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(target, "not the program's\n"));
    int holder = -1;
    if (left == "empty") {
        QVERIFY(writeFile(lock, {}));
    } else if (left == "garbage") {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (char &byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeFile(lock, bytes));
    } else if (left == "old") {
        QVERIFY(writeFile(lock, "999999\nkorvani_learn\nhost\n"));
    } else if (left == "link") {
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), native.constData()), 0);
    } else if (left == "dangling") {
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("missing"))).constData(), native.constData()), 0);
    } else if (left == "folder link") {
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), native.constData()), 0);
    } else if (left == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (left == "holder") {
        // Another program holds the lock but answers nothing on the socket.
        QVERIFY(writeFile(lock, {}));
        holder = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        QVERIFY(!LocalInstance::raiseRunningCopy());
    }

    {
        LocalInstance instance;
        QVERIFY(!instance.anotherCopyRuns());
        // It holds the lock now and answers, before it serves anything.
        LocalInstance later;
        QVERIFY(later.anotherCopyRuns());
    }
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(readFile(target), QByteArray("not the program's\n"));
    QVERIFY(QFileInfo(elsewhere.path()).isDir());
    if (holder >= 0) ::close(holder);
    // Let go again: the next start takes it.
    LocalInstance next;
    QVERIFY(!next.anotherCopyRuns());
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

void TestLocalInstance::programOpensPastAnUnreadableLock()
{
    QVERIFY(writeFile(LocalInstance::lockPath(), QByteArray("\xff\xfe not a lock \x00\x01", 18)));
    QProcess program;
    QVERIFY2(startsServing(program), qPrintable(program.readAllStandardError()));
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

QTEST_MAIN(TestLocalInstance)
#include "tst_local_instance.moc"
