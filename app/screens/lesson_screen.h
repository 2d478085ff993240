#pragma once
// The page on which a student takes one lesson: a header card, the four-step strip, one step at a time
// (Learn, Try it, Practice, Quiz) with swipes and a bottom bar, the goal preview on first opening, and the
// reward overlay for answers, combos, level-ups and listening to the explanation.

#include "models/lesson_models.h"
#include "services/quiz_session.h"
#include "ui/velocity_tracker.h"
#include "widgets/lesson_bottom_nav.h"
#include "widgets/lesson_layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppBar;
class QLabel;
class QMouseEvent;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class RewardBurst;

class LessonScreen : public QWidget {
    Q_OBJECT
public:
    enum Step { Learn = 0, TryIt = 1, Practice = 2, Quiz = 3 };
    static constexpr int kStepCount = 4;
    static constexpr double kFlingVelocity = 150;   // px/s
    static constexpr int kResultDelayMs = 400;
    static constexpr int kNavSlideMs = 220;
    static constexpr int kTryItScrollMs = 320;

    explicit LessonScreen(QString assetPath, QWidget *parent = nullptr);
    ~LessonScreen() override;

    // The subject a lesson file belongs to, from its file name alone.
    static QString subjectLabelFor(const QString &assetPath);
    QString assetPath() const { return m_assetPath; }
    // The indicator without its leading syllabus code ("1.1.1.LI.1: ").
    static QString stripSyllabusCode(const QString &text);
    // The step change a horizontal fling asks for: +1 (leftward), -1 (rightward) or 0.
    static int swipeDelta(std::optional<double> velocity);

    QString subjectLabel() const { return m_subjectLabel; }
    bool isLoaded() const { return m_lesson.has_value(); }
    const std::optional<LessonContent> &lesson() const { return m_lesson; }
    QString errorText() const;
    int stepIndex() const { return m_stepIndex; }
    bool goalPreviewShown() const { return m_showGoalPreview; }
    QWidget *goalSheet() const { return m_goalSheet; }
    bool navVisible() const { return m_navVisible; }
    QWidget *bottomNav() const { return m_nav; }
    QWidget *stepStrip() const { return m_layout ? m_layout->stepBar() : nullptr; }
    QWidget *stepBody() const { return m_layout ? m_layout->stepBody() : nullptr; }
    QWidget *currentStep() const { return m_layout ? m_layout->currentStep() : nullptr; }
    // Try it's scroll while it runs (tests drive its clock).
    QVariantAnimation *stepScroll() const;
    QScrollArea *scrollArea() const { return m_layout; }
    RewardBurst *rewardBurst() const { return m_burst; }
    AppBar *appBar() const { return m_appBar; }
    QToolButton *moreOptions() const { return m_more; }
    const QuizSession &quizSession() const { return m_session; }

    void goToStep(int index);
    void moveStep(int delta);
    void setTeacherNotesShown(bool shown);
    // The quiz's answer handler: a selection of an option at a session position.
    void answer(int position, const QString &option);
    void retakeQuiz();
    void onExplanationFullyListened();
    void dismissGoalPreview();
    void handleHorizontalDragEnd(std::optional<double> velocity);

Q_SIGNALS:
    // The lesson loaded, or failed to.
    void loadFinished();
    // The result sheet of a completed attempt is up.
    void resultSheetShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> showResult(QuizCompletion result);
    void showError(const QString &error);
    void applyLesson(const LessonContent &lesson);
    void buildPage();
    void showStep(bool animate);
    QWidget *makeStep(int index);
    void layoutBody();
    void setNavVisible(bool visible);
    void onUserScroll(int action);
    void scrollTryItIntoView();
    void cancelPress(const QMouseEvent *move);

    QString m_assetPath;
    QString m_subjectLabel;
    std::optional<LessonContent> m_lesson;
    QuizSession m_session;
    int m_stepIndex = 0;
    bool m_showTeacherNotes = false;
    bool m_navVisible = true;
    bool m_explanationXpAwarded = false;
    bool m_showGoalPreview = true;
    double m_navHidden = 0;   // 0 shown, 1 slid out

    AppBar *m_appBar = nullptr;
    QToolButton *m_more = nullptr;
    QWidget *m_body = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_error = nullptr;
    lessonkit::LessonLayout *m_layout = nullptr;
    LessonBottomNav *m_nav = nullptr;
    RewardBurst *m_burst = nullptr;
    QPointer<QWidget> m_goalSheet;
    QPointer<QVariantAnimation> m_navAnimation;
    QPointer<QVariantAnimation> m_scrollAnimation;

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_cancellingPress = false;
    QPointer<QWidget> m_pressTarget;
    QPointF m_pressAt;
    qint64 m_pressTime = 0;
    VelocityTracker m_tracker;
};
