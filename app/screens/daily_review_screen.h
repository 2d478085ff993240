#pragma once
// A short daily review: the first five due review questions, one at a time, answered by a tap on an
// option or a swipe of the question card; each answer is recorded in the review schedule at once.

#include "models/curriculum_models.h"
#include "services/review_service.h"
#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

class DailyReviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSessionSize = 5;
    static constexpr int kPointsPerRight = 20;
    // A swipe must be faster than this (pixels per second) to answer.
    static constexpr double kSwipeVelocity = 150;

    DailyReviewScreen(const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                      const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel,
                      QWidget *parent = nullptr);

    // Answers the current question with an option text; nothing once it is answered.
    void choose(const QString &option);
    // Answers by a horizontal swipe: left (below −150) is "missed", right (above 150) is "knew it".
    void swipeAnswer(double velocity);
    // Moves on after an answer; past the last question the session is finished.
    void next();

    bool isLoading() const { return m_loading; }
    bool isFinished() const { return m_finished; }
    bool loadFailed() const { return m_loadFailed; }
    int currentIndex() const { return m_index; }
    const QList<ReviewQuestionEntry> &sessionQuestions() const { return m_session; }
    const QStringList &shownOptions() const { return m_shownOptions; }
    int rightAnswers() const { return m_right; }
    int points() const { return m_right * kPointsPerRight; }
    const ReviewStats &totals() const { return m_totals; }

private:
    QCoro::Task<> prepare();
    QCoro::Task<> recordAnswer(ReviewQuestionEntry entry, bool right);
    void shuffleCurrentOptions();
    void rebuild();
    QWidget *loadingView();
    QWidget *failedView();
    QWidget *caughtUpView();
    QWidget *reviewBody();
    QWidget *completeView();
    QWidget *feedbackBox(const ReviewQuestionEntry &entry, bool right);
    void closeWithResult();

    QString m_student;
    QList<OutlineLearningIndicator> m_lessons;
    QHash<QString, ValueMap> m_progress;
    QString m_subjectLabel;

    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_finished = false;
    QList<ReviewQuestionEntry> m_session;
    QStringList m_shownOptions;
    int m_index = 0;
    int m_right = 0;
    std::optional<QString> m_chosen;   // the answer to the question shown, once given
    bool answered() const { return m_chosen.has_value(); }
    ReviewStats m_totals;

    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
};
