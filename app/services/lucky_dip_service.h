#pragma once
// A once-a-day random bonus per student: one or two XP, or one or two game points.

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

enum class LuckyDipKind { xp, points };

struct LuckyDipReward {
    LuckyDipKind kind = LuckyDipKind::xp;
    qint64 amount = 0;
    QString label() const;
    bool operator==(const LuckyDipReward &) const = default;
};

class LuckyDipService {
public:
    // Draws a whole number from 0 to bound − 1.
    using RandomSource = std::function<int(int bound)>;

    // None for a blank name or a day already claimed. The flag is written (awaited) before the prize is
    // credited; a failed flag write throws StoreWriteError and credits nothing.
    static QCoro::Task<std::optional<LuckyDipReward>> claimIfAvailable(QString studentName, QString subjectLabel);
    static LuckyDipReward roll(const RandomSource &random);
    // The prize of a drawn number from 0 to 99 along the weighted table.
    static LuckyDipReward prizeForDraw(int draw);
    static QString claimedKey(const QString &studentName, qint64 day);

    // Replaces the system-seeded generator; an empty source restores it.
    static void setRandomSourceForTesting(RandomSource source);
};
