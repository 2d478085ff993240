#pragma once
// Three small goals per student and day; each completed one awards its XP once.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

enum class QuestType { completeLesson, goodGameScore, dailyReview };

struct QuestDef {
    QuestType type;
    QString title;
    int target;
    int xpReward;
    bool operator==(const QuestDef &) const = default;
};

struct QuestProgress {
    qint64 progress = 0;
    bool claimed = false;
    bool operator==(const QuestProgress &) const = default;
};

struct QuestRecordResult {
    std::optional<QuestDef> completed;
};

using QuestState = QMap<QuestType, QuestProgress>;

// One student's quest state for one day; the card listens to `changed`.
class QuestNotifier : public QObject {
    Q_OBJECT
public:
    QuestNotifier(const QuestState &state, qint64 day, QObject *parent = nullptr)
        : QObject(parent), m_state(state), m_day(day) {}
    const QuestState &value() const { return m_state; }
    qint64 day() const { return m_day; }
    void setValue(const QuestState &state, qint64 day);
signals:
    void changed();

private:
    QuestState m_state;
    qint64 m_day;
};

class DailyQuestService {
public:
    // The table of quests, in the order of the sheet and of the stored map.
    static const QList<QuestDef> &definitions();
    static QString typeName(QuestType type);

    static QuestRecordResult recordLessonCompleted(const QString &studentName, const QString &subjectLabel);
    static QuestRecordResult recordGameResult(qint64 correct, const QString &studentName, const QString &subjectLabel, qint64 total);
    static QuestRecordResult recordReviewSessionCompleted(const QString &studentName, const QString &subjectLabel);
    // The student's state for today. State cached on an earlier day is replaced by today's stored state.
    static QuestNotifier *notifierFor(const QString &studentName);
    static QString keyFor(const QString &studentName, qint64 day);

    static void resetForTesting();

private:
    static QuestRecordResult record(QuestType type, const QString &studentName, const QString &subjectLabel);
};
