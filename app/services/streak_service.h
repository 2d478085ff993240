#pragma once
// Consecutive days of activity per student, and the longest such run.

#include <QString>

#include <optional>

struct StreakInfo {
    qint64 current = 0;
    qint64 best = 0;
    bool activeToday = false;
    bool operator==(const StreakInfo &) const = default;
};

class StreakService {
public:
    // `name` none = the current student. The write is not awaited; later reads see it at once.
    static StreakInfo recordActivity(const std::optional<QString> &name = std::nullopt);
    static StreakInfo read(const std::optional<QString> &name = std::nullopt);
    // "streak_" + the name with whitespace runs replaced by "_", without trimming first.
    static QString keyFor(const std::optional<QString> &name = std::nullopt);
};
