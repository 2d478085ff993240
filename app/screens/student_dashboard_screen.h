#pragma once
// One student's progress in one subject and year on a single scrolling page: streak, game points, the
// daily review, the next lesson, figures, mastery, certificates, assessments and badges. From it the
// student starts the next lesson or the daily review, opens the certificates, shares a badge as a picture
// and sends a short progress summary. After a lesson or a review it reads the records again and
// announces badges earned since the last look.

#include "models/curriculum_models.h"
#include "models/game_models.h"
#include "services/badge_service.h"
#include "services/dashboard_figures.h"
#include "services/review_service.h"
#include "store/value.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

class StudentDashboardScreen : public QWidget {
    Q_OBJECT
public:
    // progress: full store key ("quiz_<student>_<lessonId>") to record, as the topic path loaded them.
    StudentDashboardScreen(const QString &studentName, const QString &subject, const QMap<QString, ValueMap> &progress,
                           const std::optional<CurriculumYear> &year, const QSet<QString> &availableAssets, QWidget *parent = nullptr);

    DashboardFigures figures() const;
    QString progressText() const { return figures().progressText(m_subject); }
    bool isReviewLoading() const { return m_reviewLoading; }
    bool reviewFailed() const { return m_reviewFailed; }
    const std::optional<ReviewQueueSnapshot> &reviewSnapshot() const { return m_review; }
    const QList<ValueMap> &assessmentResults() const { return m_results; }
    bool isBadgeCheckRunning() const { return m_badgeCheckRunning; }
    // The object names of the sections, top to bottom.
    QStringList sectionNames() const;

    // Reads the student's lesson records and everything derived again, then checks for new badges.
    void reload();
    QCoro::Task<> openLesson(OutlineLearningIndicator indicator);
    QCoro::Task<> openDailyReview();
    QCoro::Task<> shareProgress();
    QCoro::Task<> openShareBadge(Badge badge, QDateTime date);
    QCoro::Task<> checkNewBadges();

signals:
    // A badge check ended (found nothing, or every dialog closed).
    void badgeCheckFinished();

private:
    void loadAssessmentResults();
    void loadGameProgress();
    QCoro::Task<> loadReview();
    void checkBadgesAfterFrame();
    QCoro::Task<> showBadgeUnlocked(Badge badge, QDateTime date);
    void rebuild();
    QWidget *buildBody();

    QString m_student;
    QString m_subject;
    QMap<QString, ValueMap> m_progress;
    std::optional<CurriculumYear> m_year;
    QSet<QString> m_assets;

    QList<ValueMap> m_results;
    std::optional<ReviewQueueSnapshot> m_review;
    bool m_reviewLoading = true;
    bool m_reviewFailed = false;
    GameProgressSnapshot m_game;
    bool m_badgeCheckRunning = false;

    QVBoxLayout *m_list = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_row = nullptr;   // the body's centring row
};
