#pragma once
// The four read-only steps of a basic-school lesson, each a column of the track's own panels: Learn, Try it
// (activities shown without a lesson, so nothing is recorded), Practice, and Check yourself with every
// question and its answer hidden until the teacher shows it. Nothing here is answered, scored or stored.

#include "models/lesson_models.h"

#include <QFrame>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace basictrack {

// A titled block of a step: icon and title, then its content.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString &icon, const QString &title, QWidget *parent = nullptr);
    QString title() const;
    QVBoxLayout *body() const { return m_body; }

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
};

struct Activity {
    QString file;
    QString title;
    bool operator==(const Activity &) const = default;
};
// The listed activities in file order, then the lesson's own one (titled "Try it") unless listed.
QList<Activity> activitiesOf(const LessonContent &lesson);

// "A" to "F", then "A" again.
QString optionLetter(int index);
// Exactly two options that are "true" and "false" once trimmed and lower-cased.
bool isTrueFalse(const QStringList &options);

class LearnStep : public QWidget {
    Q_OBJECT
public:
    explicit LearnStep(const LessonContent &lesson, QWidget *parent = nullptr);
};

class TryItStep : public QWidget {
    Q_OBJECT
public:
    explicit TryItStep(const LessonContent &lesson, QWidget *parent = nullptr);
    const QList<Activity> &activities() const { return m_activities; }
    int selected() const { return m_selected; }
    void select(int index);

private:
    void showSelected();
    QList<Activity> m_activities;
    int m_selected = 0;
    Panel *m_panel = nullptr;
    QList<QAbstractButton *> m_chips;
    QWidget *m_view = nullptr;
};

class PracticeStep : public QWidget {
    Q_OBJECT
public:
    explicit PracticeStep(const LessonContent &lesson, QWidget *parent = nullptr);
};

// One quiz question: its options (two pills for true or false, else lettered) and "Show answer".
class QuizTile : public QFrame {
    Q_OBJECT
public:
    QuizTile(int number, const QuizQuestion &question, QWidget *parent = nullptr);
    bool isRevealed() const { return m_revealed; }
    bool isTrueFalse() const { return m_trueFalse; }
    QAbstractButton *toggle() const { return m_toggle; }

private:
    void build();
    QWidget *buildOption(const QString &text, const QString &letter, bool pill);
    int m_number;
    QuizQuestion m_question;
    bool m_trueFalse;
    bool m_revealed = false;
    QWidget *m_options = nullptr;
    QAbstractButton *m_toggle = nullptr;
};

// One open question: its number and text, and the sample answer with its key points on request.
class TheoryTile : public QFrame {
    Q_OBJECT
public:
    TheoryTile(int number, const TheoryQuestion &question, QWidget *parent = nullptr);
    bool isRevealed() const { return m_revealed; }
    QAbstractButton *toggle() const { return m_toggle; }
    QWidget *answerBox() const { return m_answer; }

private:
    void refresh();
    bool m_revealed = false;
    QWidget *m_answer = nullptr;
    QAbstractButton *m_toggle = nullptr;
};

class QuizStep : public QWidget {
    Q_OBJECT
public:
    explicit QuizStep(const LessonContent &lesson, QWidget *parent = nullptr);
};

} // namespace basictrack
