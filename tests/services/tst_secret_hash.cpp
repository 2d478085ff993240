// Stored secrets keep their meaning: the key is PBKDF2 with HMAC-SHA-256, as Qt's password digestor makes it.
#include "services/secret_hash.h"
#include "support/thread_time.h"

#include <QCoroTask>
#include <QPasswordDigestor>
#include <QTest>
#include <QTimer>

namespace {
QString stored(int iterations, const QByteArray &salt, const QByteArray &key)
{
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}
} // namespace

class TestSecretHash : public QObject {
    Q_OBJECT
private slots:
    void keysAgreeWithTheDigestor_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::newRow("one round") << QStringLiteral("1234") << QByteArray("0123456789abcdef") << 1;
        QTest::newRow("stored rounds") << QStringLiteral("exit-code 42") << QByteArray("\x00\xff salt \x80", 9)
                                       << SecretHash::kIterations;
        QTest::newRow("unicode") << QStringLiteral("päss wörd ✓") << QByteArray("\x01", 1) << 3;
        QTest::newRow("empty secret") << QString() << QByteArray("s") << 2;
    }
    void keysAgreeWithTheDigestor()
    {
        QFETCH(QString, secret);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations, 32);
        QVERIFY(SecretHash::matches(stored(iterations, salt, key), secret));
        QVERIFY(!SecretHash::matches(stored(iterations, salt, key), secret + QLatin1Char('x')));
    }

    // RFC 7914's PBKDF2-HMAC-SHA-256 vector (its first 32 bytes).
    void publishedVector()
    {
        const QByteArray key = QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QVERIFY(SecretHash::matches(stored(1, "salt", key), QStringLiteral("passwd")));
    }

    // More rounds than the app writes, or a salt of megabytes: a hash made to freeze the check, refused
    // without working it out.
    void aHashMadeToFreezeTheCheckIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("hash");
        const QByteArray salt("0123456789abcdef");
        // A real key for those rounds would take seconds to make; a refusal never looks at it.
        QTest::newRow("one round more") << stored(SecretHash::kIterations + 1, salt, QByteArray(32, 'k'));
        QTest::newRow("a million rounds") << stored(1'000'000, salt, QByteArray(32, 'k'));
        QTest::newRow("a 3 MiB salt") << stored(SecretHash::kIterations, QByteArray(3 * 1024 * 1024, 's'), QByteArray(32, 'k'));
    }
    void aHashMadeToFreezeTheCheckIsRefusedAtOnce()
    {
        QFETCH(QString, hash);
        // Against one honest check's rounds in the same run, both in this thread's processor time: a refusal
        // measured 0.002 to 0.08 ms against 95 to 140 ms, quiet and beside twelve busy loops on two cores.
        const QString honest = SecretHash::hash(QStringLiteral("1234"));
        qint64 started = threadTimeNanos();
        QVERIFY(SecretHash::matches(honest, QStringLiteral("1234")));
        const qint64 rounds = threadTimeNanos() - started;
        started = threadTimeNanos();
        QVERIFY(!SecretHash::isHash(hash));
        QVERIFY(!SecretHash::matches(hash, QStringLiteral("1234")));
        const qint64 refusal = threadTimeNanos() - started;
        QVERIFY2(refusal * 10 < rounds, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(refusal / 1e6).arg(rounds / 1e6)));
        // The same reading on the pool: its hop there and back is the pool's time, not the check's.
        QVERIFY(!QCoro::waitFor(SecretHash::matchesInBackground(hash, QStringLiteral("1234"))));
    }

    // The check in the background answers as the plain one does, and the thread that asked keeps turning.
    void aBackgroundCheckLeavesTheThreadFree()
    {
        const QString hash = SecretHash::hash(QStringLiteral("END9"));
        bool done = false;
        bool turnedMeanwhile = false;
        std::optional<bool> right, wrong;
        auto check = [&]() -> QCoro::Task<> {
            right = co_await SecretHash::matchesInBackground(hash, QStringLiteral("END9"));
            done = true;
        };
        QTimer::singleShot(0, this, [&] { turnedMeanwhile = !done; });
        QCoro::waitFor(check());
        QVERIFY(turnedMeanwhile);
        QCOMPARE(right, std::optional(true));
        wrong = QCoro::waitFor(SecretHash::matchesInBackground(hash, QStringLiteral("END8")));
        QCOMPARE(wrong, std::optional(false));
    }

    // A fresh hash is one the digestor reads back with its own salt and rounds.
    void freshHashesReadBack()
    {
        const QString hash = SecretHash::hash(QStringLiteral("2468"));
        const QStringList parts = hash.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "2468", salt, parts[1].toInt(), 32);
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()), key);
    }

    // Secrets kept together share the salt of the first: one round of work checks a secret against them
    // all, and one of another salt among them is still found.
    void secretsKeptTogetherShareOneSalt()
    {
        const QString first = SecretHash::hash(QStringLiteral("AB234"));
        const QString second = SecretHash::hashLike(QStringLiteral("CD567"), first);
        QCOMPARE(second.section(u'$', 0, 2), first.section(u'$', 0, 2));
        QVERIFY(SecretHash::matches(second, QStringLiteral("CD567")));
        QVERIFY(SecretHash::hashLike(QStringLiteral("CD567"), QStringLiteral("junk")) != second);   // no hash: a fresh salt
        const QStringList kept{first, QStringLiteral("junk"), second, SecretHash::hash(QStringLiteral("EF789"))};
        for (const QString &code : {QStringLiteral("AB234"), QStringLiteral("CD567"), QStringLiteral("EF789")})
            QVERIFY2(SecretHash::matchesAny(kept, code), qPrintable(code));
        QVERIFY(!SecretHash::matchesAny(kept, QStringLiteral("GH234")));
        QVERIFY(!SecretHash::matchesAny({}, QStringLiteral("AB234")));
    }
};

QTEST_MAIN(TestSecretHash)
#include "tst_secret_hash.moc"
