#include "services/exam_mode_service.h"

#include "services/secret_hash.h"
#include "store/store.h"
#include "ui/async.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

QString normalised(const QString &code) { return code.trimmed().toUpper(); }

// What the exit key holds. A code in clear is one an earlier build kept so.
struct StoredExit {
    enum class Kind { None, Clear, Hashed, Unreadable };
    Kind kind = Kind::None;
    QString code;   // the code in clear, or its hash
    bool operator==(const StoredExit &) const = default;
};

StoredExit storedExit()
{
    const Value v = Store::get(key(ExamModeService::kExitCodeKey));
    if (v.isNull()) return {};
    if (!v.isText()) return {StoredExit::Kind::Unreadable, {}};
    const QString stored = v.toText().trimmed();
    if (stored.isEmpty()) return {};
    return {ExamModeService::isHashed(stored) ? StoredExit::Kind::Hashed : StoredExit::Kind::Clear, stored};
}

constexpr int kScrubRetryMs = 1000;
QPointer<QTimer> g_scrubRetry;

// Compacts the file so an earlier value of the exit key (a code in clear) leaves it. One that fails (a full
// disk, a failed sync) is asked for again until one succeeds, while the store is open; the store paces the
// tries themselves.
store::WriteResult scrubbed()
{
    const store::WriteResult compacted = Store::compact();
    if (compacted || !Store::box()) {
        // Possibly from within the timer's own signal: let go of it, and delete it later.
        if (QTimer *retry = std::exchange(g_scrubRetry, nullptr)) retry->deleteLater();
        return compacted;
    }
    if (!g_scrubRetry) {
        g_scrubRetry = new QTimer(QCoreApplication::instance());
        g_scrubRetry->setInterval(kScrubRetryMs);
        QObject::connect(g_scrubRetry, &QTimer::timeout, g_scrubRetry, [] { scrubbed(); });
        g_scrubRetry->start();
    }
    return compacted;
}

// Writes the exit key; over a code in clear the file is compacted, so the clear copy leaves it too.
store::WriteResult writeExit(const QString &value)
{
    const bool overClear = storedExit().kind == StoredExit::Kind::Clear;
    store::WriteResult written = Store::put(key(ExamModeService::kExitCodeKey), value);
    if (written && overClear) written = scrubbed();
    return written;
}

// What the exit key holds, a code in clear hashed in place first (its hash is given even when that write
// fails). A save meanwhile wins: only the very code that was hashed is replaced.
QCoro::Task<StoredExit> exitHashed()
{
    const StoredExit read = storedExit();
    if (read.kind != StoredExit::Kind::Clear) co_return read;
    const QString hashed = co_await ExamModeService::hashCode(read.code);
    if (storedExit() != read) co_return storedExit();
    // A failed put leaves the clear code as it is, hashed again at its next read; a failed compaction is
    // tried again by scrubbed().
    writeExit(hashed);
    co_return StoredExit{StoredExit::Kind::Hashed, hashed};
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
    const StoredExit stored = storedExit();
    // A code in clear leaves the file soon after it is first read.
    if (stored.kind == StoredExit::Kind::Clear) runWithoutWaiting(exitHashed());
    return stored.kind != StoredExit::Kind::None;
}

bool ExamModeService::exitCodeReadable() { return storedExit().kind != StoredExit::Kind::Unreadable; }

bool ExamModeService::checkStart(const QString &typed)
{
    const auto code = storedStart();
    return code && normalised(typed) == code->toUpper();
}

QCoro::Task<bool> ExamModeService::checkExit(QString typed)
{
    const StoredExit stored = co_await exitHashed();
    const QString entered = normalised(typed);
    switch (stored.kind) {
    case StoredExit::Kind::None: co_return entered.isEmpty();
    case StoredExit::Kind::Unreadable: co_return false;
    case StoredExit::Kind::Clear: co_return entered == normalised(stored.code);   // put there while it was hashed
    case StoredExit::Kind::Hashed: break;
    }
    co_return co_await SecretHash::matchesInBackground(stored.code, entered);
}

QCoro::Task<bool> ExamModeService::setCodes(QString startCode, std::optional<QString> exitCode)
{
    // The exit key's new value is worked out first, so the two writes follow each other.
    QString exit;
    if (exitCode && !exitCode->trimmed().isEmpty()) {
        exit = co_await hashCode(*exitCode);
    } else if (!exitCode) {
        const StoredExit kept = co_await exitHashed();
        if (kept.kind == StoredExit::Kind::Hashed) exit = kept.code;
        else if (kept.kind == StoredExit::Kind::Clear) exit = co_await hashCode(kept.code);
    }
    if (!Store::put(key(kStartCodeKey), startCode.trimmed()).ok) co_return false;
    co_return writeExit(exit).ok;
}

QCoro::Task<QString> ExamModeService::hashCode(QString code) { return SecretHash::hashInBackground(normalised(code)); }

bool ExamModeService::isHashed(const QString &stored) { return SecretHash::isHash(stored); }

void ExamModeService::resetForTesting() { delete g_scrubRetry.data(); }

QCoro::Task<bool> ExamModeService::start() { co_return false; }
QCoro::Task<bool> ExamModeService::isDeviceOwner() { co_return false; }
QCoro::Task<> ExamModeService::stop() { co_return; }
