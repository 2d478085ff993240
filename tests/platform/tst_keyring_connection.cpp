// The keyring's connection, prepared on a thread of the program's own.
#include "platform/keyring_connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestKeyringConnection : public QObject {
    Q_OBJECT
private slots:
    // A session bus that takes the connection and never answers: the preparation waits on it, and its end
    // must not (the program's exit waits for it).
    void aSilentSessionBusDoesNotHoldUpTheEnd()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("bus")));
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(bus >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(bus, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(bus, 4), 0);
        // Set before anything in this process has joined a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

        // Only a machine without the library is spared: where it loads, the preparation must reach the bus.
        void *library = dlopen("libsecret-1.so.0", RTLD_LAZY);
        if (!library) QSKIP("the keyring library is not installed");
        dlclose(library);
        QElapsedTimer ending;
        int peer = -1;
        {
            KeyringConnection connection;
            pollfd waiting{bus, POLLIN, 0};
            QVERIFY2(::poll(&waiting, 1, 10000) == 1, "the preparation never reached the session bus");
            peer = ::accept(bus, nullptr, nullptr);
            QVERIFY(peer >= 0);
            // Well into its wait for the bus's answer.
            QTest::qSleep(200);
            ending.start();
        }
        QVERIFY2(ending.elapsed() < 3000, qPrintable(QString::number(ending.elapsed())));
        ::close(peer);
        ::close(bus);
    }
};

QTEST_GUILESS_MAIN(TestKeyringConnection)
#include "tst_keyring_connection.moc"
