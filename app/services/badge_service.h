#pragma once
// The six badges of a student in a subject: unlocked afresh from four numbers by one rule table; the store
// keeps only which were announced (the earned list) and when each was first stored (the dates map).

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QSet>
#include <QString>

struct Badge {
    QString label;             // the badge's identity in the earned list and the dates map
    QString achievementLine;   // follows the learner's name on a share card
    QString description;
    QString icon;              // one of the app's icons
    QRgb colour;
    bool unlocked = false;
};

class BadgeService {
public:
    static constexpr int kCount = 6;

    // The six badges in table order, unlocked by best streak, mastered, perfect and total lesson counts.
    static QList<Badge> compute(qint64 best, qint64 mastered, qint64 perfect, qint64 total);

    // "earned_badges_<student key>_<subject key>" and that + "_dates".
    static QString storageKey(const QString &studentName, const QString &subject);
    static QString dateStorageKey(const QString &studentName, const QString &subject);

    // Labels taken as text; a value that is not a list gives none.
    static QSet<QString> loadEarnedLabels(const QString &studentName, const QString &subject);
    // Label to date; an entry whose date does not read is left out, a value that is not a map gives none.
    static QMap<QString, QDateTime> loadDates(const QString &studentName, const QString &subject);

    // Stores the unlocked badges that were not announced yet: the earned list becomes exactly the labels
    // unlocked now, and each new label is dated `now`. Answers the new badges in table order; nothing is
    // written when there are none. Throws StoreWriteError when a write fails.
    static QList<Badge> storeNewlyUnlocked(const QString &studentName, const QString &subject, const QList<Badge> &badges,
                                           const QDateTime &now);
};
