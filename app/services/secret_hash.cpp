#include "services/secret_hash.h"

#include "platform/on_worker.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>

namespace {

const QString kSecretScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSecretSaltBytes = 16;
constexpr int kSecretKeyBytes = 32;
// This app writes 16 bytes of salt; a hash with far more is refused before any work, its parse included.
constexpr int kMaxSecretSaltBytes = 64;
constexpr qsizetype kMaxSecretHashChars = 256;
// This app never writes more rounds: a hash asking for more was made to freeze the check, not to guard.
constexpr int kMaxSecretIterations = SecretHash::kIterations;

// PBKDF2 with HMAC-SHA-256 (RFC 8018), here rather than from the network library, which start-up goes without.
QByteArray deriveSecretKey(const QString &secret, const QByteArray &salt, int iterations)
{
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, secret.toUtf8());
    QByteArray key;
    for (quint32 block = 1; key.size() < kSecretKeyBytes; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, sizeof index);
        QByteArray round = hmac.result();
        QByteArray sum = round;
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(round);
            round = hmac.result();
            for (qsizetype j = 0; j < sum.size(); ++j) sum[j] = char(sum[j] ^ round[j]);
        }
        key.append(sum);
    }
    key.truncate(kSecretKeyBytes);
    return key;
}

struct ParsedSecretHash {
    int iterations = 0;
    QByteArray salt, key;
};

std::optional<ParsedSecretHash> parseSecretHash(const QString &stored)
{
    if (stored.size() > kMaxSecretHashChars) return std::nullopt;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kSecretScheme) return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxSecretIterations) return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || salt.decoded.size() > kMaxSecretSaltBytes || key.decoded.size() != kSecretKeyBytes)
        return std::nullopt;
    return ParsedSecretHash{iterations, salt.decoded, key.decoded};
}

// Constant time, so a guess cannot be steered byte by byte.
bool sameBytesInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString hashWithSalt(const QString &secret, const QByteArray &salt)
{
    return QStringList{kSecretScheme, QString::number(SecretHash::kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(deriveSecretKey(secret, salt, SecretHash::kIterations).toBase64())}
        .join(QLatin1Char('$'));
}

} // namespace

QString SecretHash::hash(const QString &secret)
{
    QByteArray salt(kSecretSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSecretSaltBytes / int(sizeof(quint32)));
    return hashWithSalt(secret, salt);
}

QString SecretHash::hashLike(const QString &secret, const QString &model)
{
    const auto parsed = parseSecretHash(model);
    return parsed ? hashWithSalt(secret, parsed->salt) : hash(secret);
}

bool SecretHash::matchesAny(const QStringList &stored, const QString &secret)
{
    QHash<QByteArray, QByteArray> derived;   // by rounds and salt
    bool found = false;
    for (const QString &one : stored) {
        const auto parsed = parseSecretHash(one);
        if (!parsed) continue;
        const QByteArray salted = QByteArray::number(parsed->iterations) + '$' + parsed->salt;
        auto it = derived.constFind(salted);
        if (it == derived.cend()) it = derived.insert(salted, deriveSecretKey(secret, parsed->salt, parsed->iterations));
        found |= sameBytesInConstantTime(*it, parsed->key);
    }
    return found;
}

bool SecretHash::matches(const QString &stored, const QString &secret)
{
    const auto parsed = parseSecretHash(stored);
    return parsed && sameBytesInConstantTime(deriveSecretKey(secret, parsed->salt, parsed->iterations), parsed->key);
}

// On the window's thread a hash or a check holds every frame for its whole length (measured 104-123 ms at the
// app's rounds; a 10 ms timer there fired 74-106 ms late); on a worker that timer fired at most 17 ms late,
// mostly 1-8 ms, on a shared 8-core machine under load.
QCoro::Task<QString> SecretHash::hashInBackground(QString secret)
{
    auto work = [secret] { return hash(secret); };   // named: see onWorker
    co_return co_await onWorker(work);
}

QCoro::Task<bool> SecretHash::matchesInBackground(QString stored, QString secret)
{
    // Read in full on the worker with the rounds; only its length is looked at here.
    if (stored.size() > kMaxSecretHashChars) co_return false;
    auto work = [stored, secret] { return matches(stored, secret); };
    co_return co_await onWorker(work);
}

bool SecretHash::isHash(const QString &stored) { return parseSecretHash(stored).has_value(); }
