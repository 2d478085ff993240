#pragma once
// The figures of a student's progress page for one subject and year, worked out from the lesson records
// the page holds, the year's outline and the asset manifest; and the student's assessment results.

#include "models/curriculum_models.h"
#include "store/value.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class DashboardFigures {
public:
    // progress: full store key ("quiz_<student>_<lessonId>") to record, in key order.
    DashboardFigures(QString studentName, QMap<QString, ValueMap> progress, std::optional<CurriculumYear> year, QSet<QString> assets);

    // The year's lessons that have a file (and, once the manifest is known, whose file it lists).
    const QList<OutlineLearningIndicator> &allIndicators() const { return m_indicators; }
    QList<OutlineAssessment> allAssessments() const;
    bool yearHasLessons() const { return !m_indicators.isEmpty(); }
    // Lesson id to record; the later of two keys naming one lesson wins.
    const QHash<QString, ValueMap> &progressById() const { return m_byId; }

    int totalLessons() const;
    int completedCount() const;
    int attemptedCount() const;
    int masteredCount() const;
    // Over every record held, whatever the year.
    int perfectCount() const;
    std::optional<double> averagePercent() const;
    std::optional<OutlineLearningIndicator> nextLesson() const;

    // The store key without "quiz_<student key>_" (or, for another form, without its first "quiz_x_").
    static QString displayLessonId(const QString &key, const QString &studentName);
    static bool isMastered(const ValueMap *record);
    static bool isCompleted(const ValueMap *record);
    // Halves away from zero.
    static qint64 roundedPercent(double percent);

    // The lines a parent is sent: name, subject, year, completed, mastered, the average when there is one.
    QString progressText(const QString &subject) const;

    // The device's assessment results of this student (by name, ignoring case), latest first.
    static QList<ValueMap> loadAssessmentResults(const QString &studentName);
    static QSet<QString> submittedAssessmentIds(const QList<ValueMap> &results);

private:
    const ValueMap *recordOf(const QString &lessonId) const;
    template<typename Pred> int countLessonsOr(Pred pred) const;

    QString m_student;
    QMap<QString, ValueMap> m_progress;
    std::optional<CurriculumYear> m_year;
    QList<OutlineLearningIndicator> m_indicators;
    QHash<QString, ValueMap> m_byId;
};
