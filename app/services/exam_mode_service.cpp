#include "services/exam_mode_service.h"

#include "store/store.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 1000000;

QString key(const char *name) { return QString::fromLatin1(name); }

QString normalised(const QString &code) { return code.trimmed().toUpper(); }

QByteArray derive(const QString &code, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, normalised(code).toUtf8(), salt, iterations, kKeyBytes);
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, hash;
};

std::optional<Parsed> parse(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kKeyBytes) return std::nullopt;
    return Parsed{iterations, salt.decoded, hash.decoded};
}

// Constant time, so a guess cannot be steered byte by byte.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// What the exit key holds: "" for none, the hash, or nullopt for a value no typed text can match.
// A code an earlier build kept in clear is hashed in place the first time it is read.
std::optional<QString> storedExit()
{
    const Value v = Store::get(key(ExamModeService::kExitCodeKey));
    if (v.isNull()) return QString();
    if (!v.isText()) return std::nullopt;
    const QString stored = v.toText().trimmed();
    if (stored.isEmpty() || ExamModeService::isHashed(stored)) return stored;
    const QString hashed = ExamModeService::hashCode(stored);
    Store::put(key(ExamModeService::kExitCodeKey), hashed);
    return hashed;
}

std::optional<QString> storedStart()
{
    const Value v = Store::get(key(ExamModeService::kStartCodeKey));
    if (v.isNull()) return QString();
    if (!v.isText()) return std::nullopt;
    return v.toText().trimmed();
}

} // namespace

QString ExamModeService::startCode() { return storedStart().value_or(QString()); }

bool ExamModeService::requiresStartCode()
{
    const auto code = storedStart();
    return !code || !code->isEmpty();
}

bool ExamModeService::requiresExitCode()
{
    const auto code = storedExit();
    return !code || !code->isEmpty();
}

bool ExamModeService::checkStart(const QString &typed)
{
    const auto code = storedStart();
    return code && normalised(typed) == code->toUpper();
}

bool ExamModeService::checkExit(const QString &typed)
{
    const auto stored = storedExit();
    if (!stored) return false;
    if (stored->isEmpty()) return normalised(typed).isEmpty();
    const auto parsed = parse(*stored);
    return parsed && sameBytes(derive(typed, parsed->salt, parsed->iterations), parsed->hash);
}

QCoro::Task<bool> ExamModeService::setCodes(QString startCode, std::optional<QString> exitCode)
{
    if (!Store::put(key(kStartCodeKey), startCode.trimmed()).ok) co_return false;
    QString exit;
    if (exitCode) exit = exitCode->trimmed().isEmpty() ? QString() : hashCode(*exitCode);
    else exit = storedExit().value_or(QString());
    co_return Store::put(key(kExitCodeKey), exit).ok;
}

QString ExamModeService::hashCode(const QString &code)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / int(sizeof(quint32)));
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(code, salt, kIterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool ExamModeService::isHashed(const QString &stored) { return parse(stored).has_value(); }

QCoro::Task<bool> ExamModeService::start() { co_return false; }
QCoro::Task<bool> ExamModeService::isDeviceOwner() { co_return false; }
QCoro::Task<> ExamModeService::stop() { co_return; }
