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

    // A list of secrets kept together (the session codes an exam gave out) shares one salt, so a secret is
    // checked against all of them with one round of work: the hash of `secret` with the salt of `model`,
    // or with a fresh one when `model` is no hash.
    static QString hashLike(const QString &secret, const QString &model);
    // Whether the secret gives any of the stored hashes; one round of work per salt among them.
    static bool matchesAny(const QStringList &stored, const QString &secret);
};
