/*
 * Decides six badges from four counts through a fixed table, and records in the store which of
 * them a student has been shown for a subject, and when. Both store keys come from the student and
 * subject keys, and the dates key is the earned key plus "_dates". storeNewlyUnlocked reads the
 * earned list and finds the unlocked badges not yet in it; only when there are some does it
 * rewrite the list and the dates map. The loaders answer nothing for stored values of the wrong
 * shape.
 */
#include "services/badge_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "models/stored_values.h"
#include "store/store.h"
#include "theme/palette.h"

QList<Badge> BadgeService::compute(qint64 best, qint64 mastered, qint64 perfect, qint64 total)
{
    // Thresholds: mastered 1, 5 and 10, a best streak of 7, and one perfect quiz. The champion
    // needs at least one lesson with every lesson mastered, so with total 0 it stays locked even
    // though mastered >= total holds.
    return {
        {QStringLiteral("First mastery"), QStringLiteral("mastered a first lesson"), QStringLiteral("Scored at least 80% on the first answers."),
         QStringLiteral("rocket"), palette::kBadgeMint, mastered >= 1},
        {QStringLiteral("Mastery 5"), QStringLiteral("mastered 5 lessons"),
         QStringLiteral("Five lessons completed with at least 80% first-try mastery."), QStringLiteral("sparkle"), palette::kAqua, mastered >= 5},
        {QStringLiteral("Mastery 10"), QStringLiteral("mastered 10 lessons"),
         QStringLiteral("Ten lessons completed with at least 80% first-try mastery."), QStringLiteral("medal"), palette::kSunflower, mastered >= 10},
        {QStringLiteral("Seven-day streak"), QStringLiteral("built a 7-day learning streak"),
         QStringLiteral("Kept showing up and learning for seven consecutive days."), QStringLiteral("flame"), palette::kTangerine, best >= 7},
        {QStringLiteral("Perfect score"), QStringLiteral("earned a perfect quiz score"),
         QStringLiteral("Answered every question correctly in a lesson quiz."), QStringLiteral("star"), palette::kLilac, perfect >= 1},
        {QStringLiteral("Subject champion"), QStringLiteral("mastered the full subject"),
         QStringLiteral("Reached first-try mastery in every available lesson."), QStringLiteral("verified"), palette::kBadgeLemon,
         total >= 1 && mastered >= total},
    };
}

QString BadgeService::storageKey(const QString &studentName, const QString &subject)
{
    return QStringLiteral("earned_badges_") + studentKeyFor(studentName) + QLatin1Char('_') + studentKeyFor(subject);
}

QString BadgeService::dateStorageKey(const QString &studentName, const QString &subject)
{
    return storageKey(studentName, subject) + QStringLiteral("_dates");
}

QSet<QString> BadgeService::loadEarnedLabels(const QString &studentName, const QString &subject)
{
    QSet<QString> out;
    const Value stored = Store::get(storageKey(studentName, subject));
    if (!stored.isList()) return out;
    // Items that are not text are turned into text by fields::textForm instead of being dropped.
    for (const Value &item : stored.toList()) out.insert(item.isText() ? item.toText() : fields::textForm(item));
    return out;
}

QMap<QString, QDateTime> BadgeService::loadDates(const QString &studentName, const QString &subject)
{
    QMap<QString, QDateTime> out;
    const Value stored = Store::get(dateStorageKey(studentName, subject));
    if (!stored.isMap()) return out;
    for (const auto &[key, value] : stored.toMap().entries()) {
        const QString label = key.isText() ? key.toText() : fields::textForm(key);
        // Dates are read as ISO with milliseconds and turned into local time. An unreadable one
        // drops its label from the map.
        const QDateTime date = QDateTime::fromString(value.isText() ? value.toText() : fields::textForm(value), Qt::ISODateWithMs);
        if (date.isValid()) out.insert(label, date.toLocalTime());
    }
    return out;
}

QList<Badge> BadgeService::storeNewlyUnlocked(const QString &studentName, const QString &subject, const QList<Badge> &badges,
                                              const QDateTime &now)
{
    const QSet<QString> earned = loadEarnedLabels(studentName, subject);
    QStringList unlocked;
    QList<Badge> fresh;
    for (const Badge &badge : badges) {
        if (!badge.unlocked) continue;
        // Every unlocked badge goes into the new earned list, not only the fresh ones. A
        // previously earned badge that is locked now therefore leaves the list, while its date
        // stays in the dates map.
        unlocked.append(badge.label);
        if (!earned.contains(badge.label)) fresh.append(badge);
    }
    // Nothing is written when no badge is new, even if the earned list would have lost a label.
    if (fresh.isEmpty()) return fresh;
    QMap<QString, QDateTime> dates = loadDates(studentName, subject);
    // Existing dates are kept; only fresh labels are dated now.
    for (const Badge &badge : fresh) dates.insert(badge.label, now);
    // The earned list is written before the dates. If the second write throws, the first has
    // already taken effect.
    stored::putOrThrow(storageKey(studentName, subject), unlocked);
    ValueMap datesMap;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it) datesMap.insert(it.key(), stored::localIsoText(it.value()));
    stored::putOrThrow(dateStorageKey(studentName, subject), datesMap);
    return fresh;
}
