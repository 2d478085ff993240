#pragma once
// The learning path of one basic-school year: strands, sub-strands and lessons in outline order on a
// rail. It keeps no learner state: opening a lesson only leaves a mark, shared by everyone on this
// installation, that the lesson was opened.

#include "models/curriculum_models.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
namespace basictrack {
class LoadingBody;
}
namespace topicpath {
class PulsingGlow;
class RailRow;
} // namespace topicpath

class BasicComputingStrandScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlowPulses = 3;
    static constexpr int kMaxEntranceIndex = 14;

    enum class Kind { Strand, Sub, Lesson };
    struct PathItem {
        Kind kind = Kind::Strand;
        QString label;                                     // empty for a lesson row
        std::optional<OutlineLearningIndicator> indicator;   // lesson rows only
    };

    BasicComputingStrandScreen(QString levelLabel, CurriculumYear year, QWidget *parent = nullptr);

    // The rows of a year in outline order; sub-strand assessments are not part of this track.
    static QList<PathItem> flatten(const CurriculumYear &year);

    QString levelLabel() const { return m_levelLabel; }
    const CurriculumYear &year() const { return m_year; }
    bool isLoaded() const { return m_loaded; }
    basictrack::LoadingBody *body() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }

    bool isAvailable(const OutlineLearningIndicator &indicator) const;
    bool isOpened(const QString &lessonId) const { return m_opened.contains(lessonId); }
    // The first available lesson of the path that is not opened.
    std::optional<OutlineLearningIndicator> nextLesson() const;
    int totalCount() const;
    int openedCount() const;

    // The path card's pill ("3 / 12 opened"), empty without one; its bar's fill, none without one.
    QString pillText() const;
    std::optional<double> barFraction() const;
    // Every row of a lesson (an identifier may stand twice in an outline), in path order.
    QList<topicpath::RailRow *> rowsFor(const QString &lessonId) const;
    QWidget *emptyState() const;

    QCoro::Task<> openLesson(OutlineLearningIndicator indicator);

signals:
    void rebuilt();

private:
    bool load();
    void rebuild();
    QWidget *buildPath();
    QWidget *lessonNode(const OutlineLearningIndicator &indicator, bool above, bool below, bool next);
    void tapLesson(const OutlineLearningIndicator &indicator);

    QString m_levelLabel;
    CurriculumYear m_year;
    QSet<QString> m_opened;
    QSet<QString> m_listed;
    bool m_loaded = false;
    bool m_entrancePlayed = false;
    QHash<QString, QString> m_circleStates;   // lesson id -> state last shown
    QList<QPointer<topicpath::PulsingGlow>> m_glows;
    QString m_glowLesson;

    basictrack::LoadingBody *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QPointer<QWidget> m_path;
};
