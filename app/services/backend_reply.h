#pragma once
// Reading a backend answer's body: a JSON object within fixed limits, or nothing.

#include "store/value.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

namespace backendreply {
// Bodies larger than this, or nested deeper, are not read.
constexpr qsizetype kMaxBytes = 2 * 1024 * 1024;
constexpr int kMaxNesting = 256;

// The body as a JSON object, or nullopt when it is not one (or is too large or too deep to read).
std::optional<ValueMap> decodeObject(const QByteArray &body);
// The same, read off the window's thread when the body is large.
QCoro::Task<std::optional<ValueMap>> readObject(QByteArray body);
} // namespace backendreply
