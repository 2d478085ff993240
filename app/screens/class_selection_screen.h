#pragma once
// The year picker of a subject, "Choose Your Class": the subject's banner and one card per school year
// with the student's progress in it; a card opens that year's topic path.

#include "helpers/subject_progress.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppBar;
class QVBoxLayout;

class ClassSelectionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kYears[] = {1, 2, 3};

    ClassSelectionScreen(const QString &subject, const QString &studentName, QWidget *parent = nullptr);

    // The card's status line: "38% · 3/8 lessons", "Mastered · 8 lessons", "8 lessons · Ready to start",
    // or "Ready to start" when the year has no lessons.
    static QString statusLine(const std::optional<SubjectProgress> &progress);
    static bool allMastered(const std::optional<SubjectProgress> &progress);

    QString subject() const { return m_subject; }
    QString studentName() const { return m_studentName; }
    bool isLoading() const { return m_loading; }
    AppBar *appBar() const { return m_appBar; }
    // What the year's place shows now: a skeleton, the year card or the year's error card.

signals:
    // Every year was tried once.
    void loaded();
    // One year's card was replaced.
    void yearShown(int year);

private:
    struct YearResult {
        std::optional<SubjectProgress> progress;
        std::optional<QString> error;
    };
    QCoro::Task<> loadProgress();
    QCoro::Task<> retryYear(int year);
    QCoro::Task<YearResult> loadYear(int year);
    void showYear(int year, bool animate);
    void showSkeleton(int year);
    void setYearView(int year, QWidget *view);
    void openYear(int year);

    QString m_subject;
    QString m_studentName;
    bool m_loading = true;
    QMap<int, YearResult> m_results;
    QMap<int, QPointer<QWidget>> m_views;
    QMap<int, QVBoxLayout *> m_slots;
    AppBar *m_appBar = nullptr;
};
