#pragma once
// The Review and Progress tabs of the student's main page: the daily review entry over the review data the
// page loads, and the student's level, streak and progress per subject, read again whenever it shows.

#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "models/curriculum_models.h"
#include "services/review_service.h"
#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class ScrollController;

// What the Review tab shows: the lessons considered, their stored progress records and the queue.
struct ReviewData {
    QList<OutlineLearningIndicator> lessons;
    QHash<QString, ValueMap> progressByLesson;
    ReviewQueueSnapshot queue;
};

// The Review tab: the daily spaced-review entry over the newest review data.
class ReviewTab : public QWidget {
public:
    ReviewTab(QString studentName, std::function<QCoro::Task<>()> refresh, std::function<void(const ReviewData &)> start,
              ScrollController *controller, QWidget *parent);

    void showLoading() { m_states->setCurrentIndex(0); }
    void showFailed() { m_states->setCurrentIndex(1); }
    void showData(const ReviewData &data);

private:
    QString m_studentName;
    std::function<QCoro::Task<>()> m_refresh;
    std::function<void(const ReviewData &)> m_start;
    QStackedWidget *m_states = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};

// Level, streak and per-subject progress of the student.
class ProgressTab : public QWidget {
public:
    ProgressTab(QString studentName, ScrollController *controller, QWidget *parent);

    QCoro::Task<> refresh();

    // The level card follows the points and the streak as they are now.
    void rebuildLevel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *levelCard();
    QWidget *subjectTile(const SubjectInfo &subject, const std::optional<SubjectProgress> &progress);

    QString m_studentName;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_levelHost = nullptr;
    QStackedWidget *m_subjects = nullptr;
    QWidget *m_tiles = nullptr;
    QVBoxLayout *m_tileList = nullptr;
    int m_generation = 0;
    bool m_loaded = false;
};
