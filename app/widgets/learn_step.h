#pragma once
// The lesson player's first step: the explanation read along with tappable key terms, the vocabulary
// helper, key ideas, tools, and (for teachers) materials and prompts; two columns from 900 wide.

#include "models/lesson_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class NarratedText;
namespace lessonkit {
class ResponsiveGrid;
}

struct LearnStepInput {
    LessonContent lesson;
    QString subjectLabel;
    bool documentExamples = false;
    bool teacherNotes = false;
    std::function<void()> onFullyListened;
    // The pages the step leads to, opened over the page that holds `from`: the lesson's tutor, and (with
    // teacher notes) the whiteboard.
    std::function<void(QWidget *from)> openTutor;
    std::function<void(QWidget *from)> openWhiteboard;
};

class LearnStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 900;
    static constexpr int kTwoPerRowWidth = 760;

    explicit LearnStep(LearnStepInput input, QWidget *parent = nullptr);
    NarratedText *explanation() const { return m_explanation; }
    bool hasSideColumn() const { return m_hasSide; }
    // True while the side column stands beside the main one.
    bool isTwoColumn() const;

private:
    QWidget *explanationPanel();
    QWidget *vocabularyHelper();
    QList<QWidget *> sideSections();
    void showDefinition(const QString &term);

    LearnStepInput m_in;
    NarratedText *m_explanation = nullptr;
    lessonkit::ResponsiveGrid *m_columns = nullptr;
    bool m_hasSide = false;
};

// The lesson's own explanation of a key term: a key point of that title, else the first sentence of the
// explanation that names it, else a fixed hint.
QString lessonDefinitionForTerm(const LessonContent &lesson, const QString &term);
// Explains a key term in a bottom sheet: the glossary's entry for the subject when there is one, else the
// lesson's own definition.
QCoro::Task<> showTermDefinition(QWidget *context, LessonContent lesson, QString subjectLabel, QString term);
