#pragma once
// The topic path of one subject and year: strands, sub-strands and lessons in outline order on a rail,
// each sub-strand ending in its assessment and mini-games. Opening a lesson first records it as opened
// and as the last-opened lesson.

#include "models/curriculum_models.h"
#include "models/sub_strand_games.h"
#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class AppBar;
class ConfettiBurst;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace topicpath {
class CurriculumPathCard;
class PulsingGlow;
class RailRow;
} // namespace topicpath

class StrandSelectionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 350;
    static constexpr double kScrollAlignment = 0.35;

    enum class Kind { Strand, Sub, Lesson, Assessment, Game };
    struct PathItem {
        Kind kind = Kind::Strand;
        QString title;
        std::optional<OutlineLearningIndicator> indicator;
        std::optional<OutlineAssessment> assessment;
        const SubStrandGame *game = nullptr;
        QStringList lessonIds;   // assessment and game rows: every lesson of the sub-strand
    };

    StrandSelectionScreen(const QString &subject, const QString &year, const QString &studentName, QWidget *parent = nullptr);
    ~StrandSelectionScreen() override;

    // The outline file of a subject; any name it does not know reads the ICT outline.
    static QString curriculumAssetFor(const QString &subject);
    // The rows of a year in outline order; every learning indicator is listed, shipped or not.
    static QList<PathItem> flatten(const CurriculumYear &year, const QString &subject, const QString &yearText);

    QString subject() const { return m_subject; }
    QString year() const { return m_year; }
    QString studentName() const { return m_studentName; }
    bool isOutlineLoaded() const { return m_outlineDone; }
    AppBar *appBar() const { return m_appBar; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ConfettiBurst *confetti() const { return m_confetti; }
    topicpath::CurriculumPathCard *pathCard() const;
    // The row of a lesson, assessment (by its key) or game (by its id), while it is on the path.
    topicpath::RailRow *rowFor(const QString &id) const;
    std::optional<QString> nextLessonId() const;
    QVariantAnimation *scrollAnimation() const { return m_scrollAnimation; }

signals:
    // The outline load ended, loaded or failed.
    void outlineFinished();
    // The path was laid out again.
    void rebuilt();

private:
    QCoro::Task<> loadOutline();
    void loadProgress();
    // The student's progress page, given what this page has loaded.
    void openDashboard();
    void rebuild();
    QWidget *buildOutlinePart();
    QList<QWidget *> buildPath(const CurriculumYear &year);
    QWidget *lessonNode(const PathItem &item, bool above, bool below);
    QWidget *assessmentNode(const PathItem &item, bool above, bool below);
    QWidget *gameNode(const PathItem &item, bool above, bool below);
    topicpath::RailRow *railRow(const QString &id, QWidget *card, QWidget *circle, bool above, bool below, const QString &stateText);

    bool isAvailable(const OutlineLearningIndicator &indicator) const;
    const ValueMap *progressFor(const QString &lessonId) const;
    bool isRead(const QString &lessonId) const;
    bool isCompleted(const QString &lessonId) const;
    int remainingToOpen(const QStringList &lessonIds) const;
    int completedCount() const;
    int masteredCount() const;
    QColor subjectColour() const;
    QColor railColour() const;

    QCoro::Task<> openLesson(OutlineLearningIndicator indicator);
    bool markOpened(const OutlineLearningIndicator &indicator);
    void openAssessment(const PathItem &item, bool locked, int remaining);
    QCoro::Task<> openGame(const SubStrandGame *game, bool locked, int remaining);
    void showLocked(const QString &text);
    void scrollToLastVisited();
    QList<std::pair<QString, QStringList>> subStrandLessonIds() const;
    void checkSubStrandCompletion();

    QString m_subject;
    QString m_year;
    QString m_studentName;

    std::optional<CurriculumOutline> m_outline;
    std::optional<QString> m_outlineError;
    bool m_outlineDone = false;
    QMap<QString, ValueMap> m_records;   // full store key -> record
    std::optional<QString> m_lastVisited;
    std::optional<QString> m_next;
    bool m_entrancePlayed = false;
    QHash<QString, QPointer<topicpath::RailRow>> m_rows;
    QHash<QString, QString> m_circleStates;   // row id -> state text last shown
    QPointer<topicpath::PulsingGlow> m_glow;
    QString m_glowLesson;

    AppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    ConfettiBurst *m_confetti = nullptr;
    QPointer<topicpath::CurriculumPathCard> m_pathCard;
    QPointer<QWidget> m_outlinePart;
    QVariantAnimation *m_scrollAnimation = nullptr;
};
