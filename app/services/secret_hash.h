#pragma once
// Secrets typed on a shared device (exam exit code, app PIN) are kept only as a self-describing, salted,
// slow hash: "pbkdf2-sha256$<iterations>$<salt>$<key>", salt and key in base64.

#include <QCoroTask>
#include <QString>

class SecretHash {
public:
    static constexpr int kIterations = 60000;

    // The rounds take about 100 ms: the window's thread never works them out itself, it awaits the
    // InBackground forms, which run them on a worker thread.

    // A fresh random salt every time, so equal secrets never store alike.
    static QString hash(const QString &secret);
    static QCoro::Task<QString> hashInBackground(QString secret);
    // Whether the secret gives the stored hash; false for anything that is not such a hash, one whose
    // rounds are more than this app writes included.
    static bool matches(const QString &stored, const QString &secret);
    // An overlong hash is refused at once, without the hop to the worker.
    static QCoro::Task<bool> matchesInBackground(QString stored, QString secret);
    static bool isHash(const QString &stored);
};
