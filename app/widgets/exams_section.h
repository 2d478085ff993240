#pragma once
// The student's class exams on the home page: upcoming exams with a way to sit each one, and results.
// It takes no space while it has nothing to show (also signed out or offline). Each one created also
// sends the assessment results that wait for the backend.

#include "models/class_exam_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// Where the section's exams lead; the page that holds the section hands them in.
struct ExamsSectionRoutes {
    std::function<QWidget *(const ExamDetail &exam)> sitExam;
    // The year picker of the subject's own assessments, for an exam set in the app.
    std::function<QWidget *(const QString &subject, const QString &studentName)> appAssessment;
};

class ExamsSection : public QWidget {
    Q_OBJECT
public:
    explicit ExamsSection(ExamsSectionRoutes routes, QWidget *parent = nullptr);

    bool hasContent() const { return !m_exams.isEmpty() || !m_results.isEmpty(); }
    const QList<UpcomingExam> &exams() const { return m_exams; }
    const QList<ExamResultSummary> &results() const { return m_results; }
    std::optional<qint64> openingExam() const { return m_opening; }

    // Loads both lists again and shows them.
    QCoro::Task<> load();

    // "Tue, 5 Mar · 2:07 PM", in local time.
    static QString formatWhen(const QDateTime &when);
    // The subject, with " — " and the title when there is one.
    static QString titleOf(const QString &subject, const std::optional<QString> &title);

signals:
    // The lists were replaced (the section may have appeared or gone).
    void contentChanged();

private:
    void rebuild();
    QWidget *examCard(const UpcomingExam &exam);
    QWidget *resultCard(const ExamResultSummary &result);
    QCoro::Task<> openExam(UpcomingExam exam);
    QCoro::Task<> openAppAssessment(UpcomingExam exam);

    ExamsSectionRoutes m_routes;
    QList<UpcomingExam> m_exams;
    QList<ExamResultSummary> m_results;
    std::optional<qint64> m_opening;
    QVBoxLayout *m_column = nullptr;
};
