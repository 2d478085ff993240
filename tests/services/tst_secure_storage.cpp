// The real system credential store; scripts/test provides an unlocked throwaway keyring.
#include "platform/keyring_connection.h"
#include "platform/secure_storage.h"

#include <QTest>

class TestSecureStorage : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughTheSystemStore()
    {
        // The keyring is reached over the session bus, so without its address the test is skipped
        // rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs a session bus with a keyring");
        KeychainSecureStorage storage(QStringLiteral("Korvani Learn tests"));
        // The process id in the key keeps two runs at once from touching one entry.
        const QString key = QStringLiteral("entry-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QCoro::waitFor(storage.write(key, QStringLiteral("s3cret \u00e9"))));
        QCOMPARE(QCoro::waitFor(storage.read(key)), std::optional<QString>(QStringLiteral("s3cret \u00e9")));
        QVERIFY(QCoro::waitFor(storage.remove(key)));
        // A missing entry reads as an empty optional, not as a failure.
        QCOMPARE(QCoro::waitFor(storage.read(key)), std::optional<QString>());
        QVERIFY(QCoro::waitFor(storage.remove(key)));   // removing what is gone is fine
    }

    // Start-up prepares the keyring's connection on another thread while the first read may already run.
    void aReadWhileTheConnectionIsPreparedFindsTheEntry()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs a session bus with a keyring");
        KeychainSecureStorage storage(QStringLiteral("Korvani Learn tests"));
        const QString key = QStringLiteral("prepared-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QCoro::waitFor(storage.write(key, QStringLiteral("kept"))));
        {
            // Connections are made before the read and before the remove, as start-up makes one
            // beside the first read; both calls must still find the entry.
            KeyringConnection first;
            QCOMPARE(QCoro::waitFor(storage.read(key)), std::optional<QString>(QStringLiteral("kept")));
            KeyringConnection second;
            QVERIFY(QCoro::waitFor(storage.remove(key)));
        }
        // Once both connections are gone at the end of the block, the entry is still absent.
        QCOMPARE(QCoro::waitFor(storage.read(key)), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
