#pragma once
// The hub's offer to go on with the lesson last opened from a topic path, with how many review questions
// of that subject and year are due. Hidden while loading and when there is nothing to resume.

#include "helpers/subject_progress.h"
#include "store/value.h"

#include <QCoroTask>
#include <QFrame>
#include <QHash>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// Where the card leads: the page that builds it hands in the lesson's page and the daily review's.
struct ContinueLearningRoutes {
    using ReviewPage = std::function<QWidget *(const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                                               const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel)>;
    std::function<QWidget *(const ResumeInfo &resume)> lesson;
    // Asked as the card is drawn: while it gives no page, the review pill only tells the count.
    std::function<ReviewPage()> review;
};

class ContinueLearningCard : public QFrame {
    Q_OBJECT
public:
    ContinueLearningCard(const QString &studentName, ContinueLearningRoutes routes, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    std::optional<ResumeInfo> resume() const { return m_resume; }
    int dueCount() const { return m_dueCount; }
    // "🔁 3 reviews due", or empty without a pill.
    QString reviewPillText() const;
    QPushButton *resumeButton() const { return m_resumeButton; }

    // Reads everything again; the card changes only when the load succeeds.
    QCoro::Task<> reload();

signals:
    // A load finished and the card shows its result.
    void loaded();

private:
    void rebuild();
    QCoro::Task<> resumeLesson();
    QCoro::Task<> openReview();

    QString m_studentName;
    ContinueLearningRoutes m_routes;
    bool m_loaded = false;
    std::optional<ResumeInfo> m_resume;
    int m_dueCount = 0;
    QList<OutlineLearningIndicator> m_indicators;
    QHash<QString, ValueMap> m_progress;
    QWidget *m_pill = nullptr;
    QString m_pillText;
    QPushButton *m_resumeButton = nullptr;
};
