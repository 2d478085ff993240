#include "services/exam_mode_service.h"

#include "services/secret_hash.h"
#include "store/store.h"

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

QString normalised(const QString &code) { return code.trimmed().toUpper(); }

// Whether the exit key holds a code in clear, as an earlier build kept it.
bool exitHeldInClear()
{
    const Value v = Store::get(key(ExamModeService::kExitCodeKey));
    return v.isText() && !v.toText().trimmed().isEmpty() && !ExamModeService::isHashed(v.toText().trimmed());
}

// Writes the exit key; over a code in clear the file is compacted, so the clear copy leaves it too.
store::WriteResult writeExit(const QString &value)
{
    const bool overClear = exitHeldInClear();
    store::WriteResult written = Store::put(key(ExamModeService::kExitCodeKey), value);
    if (written && overClear) written = Store::compact();
    return written;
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
    writeExit(hashed);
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
    return SecretHash::matches(*stored, normalised(typed));
}

QCoro::Task<bool> ExamModeService::setCodes(QString startCode, std::optional<QString> exitCode)
{
    if (!Store::put(key(kStartCodeKey), startCode.trimmed()).ok) co_return false;
    QString exit;
    if (exitCode) exit = exitCode->trimmed().isEmpty() ? QString() : hashCode(*exitCode);
    else exit = storedExit().value_or(QString());
    co_return writeExit(exit).ok;
}

QString ExamModeService::hashCode(const QString &code) { return SecretHash::hash(normalised(code)); }

bool ExamModeService::isHashed(const QString &stored) { return SecretHash::isHash(stored); }

QCoro::Task<bool> ExamModeService::start() { co_return false; }
QCoro::Task<bool> ExamModeService::isDeviceOwner() { co_return false; }
QCoro::Task<> ExamModeService::stop() { co_return; }
