/*
 * Grants each student at most one random bonus per day. A store flag per student and day marks the
 * claim, and a weighted table picks the prize, which is credited as game points or as XP.
 * claimIfAvailable checks the flag, rolls, writes the flag, then credits. roll draws below the
 * table's total weight, from the test source when one is set, else from a securely seeded
 * generator.
 */
#include "services/lucky_dip_service.h"

#include "helpers/student_identity.h"
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QRandomGenerator>

namespace {

struct Prize {
    LuckyDipReward reward;
    int weight;
};
// The weights add up to 100, so each prize's chance in percent is its weight: +1 XP 45, +1 point
// 35, +2 XP 15, +2 points 5.
const Prize kPrizes[] = {
    {{LuckyDipKind::xp, 1}, 45},
    {{LuckyDipKind::points, 1}, 35},
    {{LuckyDipKind::xp, 2}, 15},
    {{LuckyDipKind::points, 2}, 5},
};

int totalWeight()
{
    int sum = 0;
    for (const Prize &p : kPrizes) sum += p.weight;
    return sum;
}

LuckyDipService::RandomSource &testSource()
{
    static LuckyDipService::RandomSource source;
    return source;
}

} // namespace

QString LuckyDipReward::label() const
{
    return QLatin1Char('+') + QString::number(amount) + (kind == LuckyDipKind::points ? QStringLiteral(" game points") : QStringLiteral(" XP"));
}

LuckyDipReward LuckyDipService::prizeForDraw(int draw)
{
    for (const Prize &p : kPrizes) {
        // Walks the table subtracting weights: 0–44 gives 1 XP, 45–79 gives 1 point, 80–94 gives 2
        // XP and 95–99 gives 2 points. A draw of 50 fails 50 < 45, becomes 5, and 5 < 35 picks 1
        // point.
        if (draw < p.weight) return p.reward;
        draw -= p.weight;
    }
    // A draw at or past the total falls through to the last prize.
    return std::end(kPrizes)[-1].reward;
}

LuckyDipReward LuckyDipService::roll(const RandomSource &random)
{
    return prizeForDraw(random(totalWeight()));
}

QString LuckyDipService::claimedKey(const QString &studentName, qint64 day)
{
    return QStringLiteral("lucky_dip_claimed_") + studentKeyFor(studentName) + QLatin1Char('_') + QString::number(day);
}

QCoro::Task<std::optional<LuckyDipReward>> LuckyDipService::claimIfAvailable(QString studentName, QString subjectLabel)
{
    if (ecma::trimmed(studentName).isEmpty()) co_return std::nullopt;
    const QString key = claimedKey(studentName, Clock::today());
    const Value flag = Store::get(key);
    // Only a stored true blocks the claim; a missing flag or a value of another type lets it go
    // ahead.
    if (flag.isBool() && flag.toBool()) co_return std::nullopt;

    QRandomGenerator generator = QRandomGenerator::securelySeeded();
    // An empty std::function tests false, so the generator is used unless a test source was set.
    const LuckyDipReward reward = roll(testSource() ? testSource() : RandomSource([&generator](int bound) {
        return int(generator.bounded(bound));
    }));
    // The flag is written before any credit; if this write throws, the coroutine ends with nothing
    // credited.
    stored::putOrThrow(key, true);
    if (reward.kind == LuckyDipKind::points)
        co_await GameProgressService::creditBonusPoints(studentName, reward.amount);
    else
        XpService::add(subjectLabel, reward.amount, studentName);
    co_return reward;
}

void LuckyDipService::setRandomSourceForTesting(RandomSource source)
{
    testSource() = std::move(source);
}
