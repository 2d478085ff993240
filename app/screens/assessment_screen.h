#pragma once
// A sub-strand assessment sat by a student: shuffled choice questions marked at once, theory questions and
// create-or-build tasks for the teacher, a countdown from the teacher's time limit, the exam codes' start
// gate and guarded leave. Each submit appends one result to the device's results and queues it for upload.

#include "models/assessment_models.h"
#include "services/assessment_attempt.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppBar;
class ExamStartGate;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace assessment {
class ChoiceQuestionCard;
class CreationTaskCard;
class TheoryQuestionCard;
} // namespace assessment

class AssessmentScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 720;

    // Tests fix the shuffle, drive the countdown's seconds themselves, and may hold the file's read back
    // (`readFile` in place of the asset bundle's).
    struct TestHooks {
        std::optional<quint64> seed;
        bool manualTicks = false;
        std::function<QCoro::Task<QString>(QString path)> readFile;
    };
    static TestHooks &testHooks();

    explicit AssessmentScreen(QString asset, QWidget *parent = nullptr);
    ~AssessmentScreen() override;

    QString asset() const { return m_asset; }
    bool isLoaded() const { return m_content.has_value(); }
    bool hasFinishedLoading() const { return m_content || m_loadError; }
    const std::optional<AssessmentContent> &content() const { return m_content; }
    bool isStarted() const { return m_started; }
    bool isSubmitted() const { return m_submitted; }
    bool isCountdownRunning() const { return m_countdownRunning; }
    bool leftDuringExam() const { return m_leftDuringExam; }
    int attempt() const { return m_attempt; }
    int remainingSeconds() const { return m_remainingSeconds; }
    int totalSeconds() const { return m_totalSeconds; }
    QStringList shuffledOptions(const QString &questionId) const { return m_shuffled.value(questionId); }
    // The record of the current attempt once submitted, saved or not.
    const std::optional<ValueMap> &record() const { return m_record; }
    bool isSaved() const { return m_saveState == SaveState::Saved; }
    QLineEdit *timerField() const { return m_timerField; }
    AppBar *appBar() const { return m_appBar; }

    // "mm:ss" of the remaining time.
    static QString timeLabel(int seconds);
    // One second of the countdown.
    void tick();

signals:
    // Loading ended, with the content or an error.
    void loadFinished();
    // The attempt's submit ran to its end, saved or not.
    void submitFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class SaveState { None, Saving, Saved, Failed };

    QCoro::Task<> loadAssessment();
    void buildBody();
    QWidget *buildHeader();
    QWidget *buildLearnerCard();
    QWidget *buildInstructionsCard();
    void prepareAttempt();
    int timerMinutes() const;
    void applyTime();
    QCoro::Task<> startTimer();
    void choose(const QString &questionId, const QString &option);
    QCoro::Task<> submit(bool timedOut = false);
    QCoro::Task<> saveRecord();
    void resetAttempt();
    void tryBeginWithCode();
    bool isRunning() const { return m_started && !m_submitted; }
    QCoro::Task<> leave();
    QCoro::Task<bool> confirmLeaveExam();
    QCoro::Task<std::optional<QString>> promptCode();
    void onLifecycle(int state);
    void onEdit();
    void refresh();
    // The exam banner in the colour of what it says, reading on its tint in the look shown.
    void paintBanner();
    // What follows the screen's width: the reset button's label and the learner fields.
    void fitWidth();
    void showSnack(const QString &text);

    QString m_asset;
    std::optional<AssessmentContent> m_content;
    std::optional<QString> m_loadError;

    AssessmentAttempt::Answers m_answers;
    QHash<QString, QStringList> m_shuffled;
    QTimer *m_countdown = nullptr;
    bool m_countdownRunning = false;
    int m_attempt = 1;
    int m_remainingSeconds = 0;
    int m_totalSeconds = 0;
    bool m_submitted = false;
    bool m_started = false;
    bool m_startPending = false;
    bool m_leftDuringExam = false;
    bool m_leaving = false;
    bool m_timedOut = false;
    bool m_preparing = false;
    std::optional<ValueMap> m_record;
    SaveState m_saveState = SaveState::None;

    AppBar *m_appBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_status = nullptr;
    ExamStartGate *m_gate = nullptr;
    QWidget *m_examPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;

    QWidget *m_bannerSlot = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_timePill = nullptr;
    QLabel *m_attemptPill = nullptr;
    QLabel *m_scorePill = nullptr;
    QLineEdit *m_timerField = nullptr;
    QLabel *m_timerHelp = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_submitButton = nullptr;
    QLineEdit *m_learnerName = nullptr;
    QLineEdit *m_indexNumber = nullptr;
    QLineEdit *m_className = nullptr;
    QList<QLineEdit *> m_learnerFields;
    QList<assessment::ChoiceQuestionCard *> m_choiceCards;
    QList<assessment::TheoryQuestionCard *> m_theoryCards;
    QList<assessment::CreationTaskCard *> m_creationCards;
    QWidget *m_resultCard = nullptr;
    QLabel *m_resultScore = nullptr;
    QWidget *m_saveFailedCard = nullptr;
};
