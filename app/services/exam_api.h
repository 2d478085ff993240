#pragma once
// The student's class exams on the backend: upcoming exams, results, fetching one exam to sit and
// submitting its answers. Never fails: failures come back as neutral results.

#include "models/class_exam_models.h"

#include <QCoroTask>

class ExamApi {
public:
    static QCoro::Task<QList<UpcomingExam>> myExams();
    static QCoro::Task<QList<ExamResultSummary>> myResults();
    static QCoro::Task<ExamFetchResult> fetchExam(qint64 examId);
    static QCoro::Task<ExamSubmitResult> submitExam(qint64 examId, ExamSubmission submission);

    // The submit body; question ids become decimal keys.
    static QByteArray submitBody(const ExamSubmission &submission);
};
