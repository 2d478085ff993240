#pragma once
// An exam a teacher set, sat by a student: a start gate with an optional start code, the questions with an
// optional countdown and paging, then the result. Leaving is guarded by the exam's exit code, and sending
// the app to the background during the exam is flagged. Answers go to the backend, or to the opener's
// submit action when it gives one (an exam hosted on the local network).

#include "models/class_exam_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppBar;
class GrowingTextEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// Sends one submit of a sitting somewhere else than the backend; it completes with the outcome.
using ExamSubmitAction = std::function<QCoro::Task<ExamSubmitResult>(ExamSubmission)>;

class TeacherExamScreen : public QWidget {
    Q_OBJECT
public:
    // Without an action the answers go to the backend.
    explicit TeacherExamScreen(ExamDetail exam, ExamSubmitAction onSubmit = {}, QWidget *parent = nullptr);
    ~TeacherExamScreen() override;

    const ExamDetail &exam() const { return m_exam; }
    bool isTimed() const;
    bool requiresStartCode() const;
    bool isStarted() const { return m_started; }
    bool isSubmitting() const { return m_submitting; }
    bool isSubmitted() const { return m_submitted; }
    bool isReleased() const { return m_released; }
    bool leftDuringExam() const { return m_leftDuringExam; }
    bool isCountdownRunning() const { return m_countdownRunning; }
    qint64 remainingSeconds() const { return m_remaining; }
    int page() const { return m_page; }
    int pageCount() const;
    // The shown clock, e.g. "02:00" or "180:00".
    QString clockText() const;

    // "5 Mar, 2:07 PM".
    static QString formatResultsTime(const QDateTime &when);

    // One second of the countdown; the time left is read from the app's boot clock, which counts sleep.
    void tick();
    QCoro::Task<> begin();
    QCoro::Task<> submit();
    // Whether the student may leave now; asks for the exit code or a confirmation where needed.
    QCoro::Task<bool> tryLeave();

signals:
    // A submit ran to its end, accepted or not.
    void submitFinished();

private:
    QWidget *buildGate();
    QWidget *buildQuestions();
    QWidget *buildResult();
    QWidget *questionCard(int index);
    void refresh();
    void refreshClock();
    void refreshBanner();
    void refreshPage();
    void refreshResult();
    void turnPage(int by);
    void choose(qint64 questionId, const QString &option);
    void startCountdown();
    void onLifecycle(int state);
    QCoro::Task<> leaveViaButton();
    QString clientSubmissionId();
    void showSnack(const QString &text);

    ExamDetail m_exam;
    ExamSubmitAction m_onSubmit;

    ExamAnswers m_answers;
    QHash<qint64, GrowingTextEdit *> m_writtenFields;
    QHash<qint64, QList<QRadioButton *>> m_optionRows;
    QList<QWidget *> m_cards;
    QTimer *m_countdown = nullptr;
    bool m_countdownRunning = false;
    qint64 m_remaining = 0;
    qint64 m_endsAtMs = 0;        // on the boot clock
    qint64 m_startedAtMs = 0;     // on the boot clock
    bool m_started = false;
    bool m_beginning = false;
    bool m_submitting = false;
    bool m_submitted = false;
    bool m_timeUp = false;
    bool m_leftDuringExam = false;
    bool m_deviceLocked = false;
    bool m_released = false;
    bool m_checkingExitCode = false;   // a second press while the code is checked is ignored
    std::optional<QDateTime> m_startedAt;
    std::optional<qint64> m_score;
    std::optional<qint64> m_autoMarkedTotal;
    std::optional<QDateTime> m_resultsVisibleAt;
    int m_page = 0;
    QString m_clientSubmissionId;

    AppBar *m_appBar = nullptr;
    QWidget *m_clock = nullptr;
    QLabel *m_clockIcon = nullptr;
    QLabel *m_clockText = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_gate = nullptr;
    QLineEdit *m_startCodeField = nullptr;
    QScrollArea *m_questionsScroll = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_timeUpNote = nullptr;
    QLabel *m_pageLine = nullptr;
    QWidget *m_pagingRow = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_submitButton = nullptr;
    QWidget *m_submitSpinner = nullptr;
    QWidget *m_result = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_scoreLine = nullptr;
    QLabel *m_releaseLine = nullptr;
    QPushButton *m_leaveButton = nullptr;
};
