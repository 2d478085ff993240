#pragma once
// The lesson player's Try it and Practice sections: the hands-on activities with their chooser, the bridge
// to the real tools, the outcomes, the real-life uses, the practice activity and task, and the finished
// document examples the Learn step shows.

#include "models/lesson_models.h"

#include <QWidget>

namespace lessonkit {
class LessonPanel;
}
class QAbstractButton;

struct LessonActivity {
    QString file;
    QString title;
    bool operator==(const LessonActivity &) const = default;
};

// The main activity's title: by lesson id for ICT lessons, else a general one.
QString labTitleFor(const QString &lessonId, const QString &subjectLabel);
// The try-it entries in order, then the main activity unless one of them is it.
QList<LessonActivity> tryItActivities(const LessonContent &lesson, const QString &subjectLabel);

// The Try it panel: the chosen activity's title, and chips to choose when there are several.
class TryItSection : public QWidget {
    Q_OBJECT
public:
    TryItSection(const LessonContent &lesson, const QString &subjectLabel, QWidget *parent = nullptr);
    int activityIndex() const { return m_index; }
    const QList<LessonActivity> &activities() const { return m_activities; }
    void choose(int index);

private:
    void showChosen();
    QList<LessonActivity> m_activities;
    QString m_lessonId;
    QString m_subjectLabel;
    int m_index = 0;
    lessonkit::LessonPanel *m_panel = nullptr;
    QList<QAbstractButton *> m_chips;
    QWidget *m_view = nullptr;
};

QWidget *realWorldBridgeSection(const QList<RealWorldTip> &tips);
QWidget *lessonOutcomesSection(const QStringList &outcomes);
QWidget *realLifeExamplesSection(const QStringList &examples);
QWidget *practiceTaskSection(const PracticeTask &task);
QWidget *practiceSimulationSection(const QString &file, const QString &lessonId, const QString &subjectLabel);
QWidget *documentExamplesSection();
