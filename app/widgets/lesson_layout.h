#pragma once
// What both lesson pages are built on: the lesson file's loading, a scrolling column (centred, at most 1120
// wide) of the header card, the step bar and the current step's body, and the goal preview that covers the
// page at first. Each page brings its own steps, panels and colours.

#include "models/lesson_models.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;
struct ColorScheme;

namespace lessonkit {

// The lesson file read and decoded, or why it could not be.
struct LessonFile {
    std::optional<LessonContent> lesson;
    QString error;
};
QCoro::Task<LessonFile> loadLessonFile(QString assetPath);

// The lesson's outcomes, or its objectives when it lists no outcome.
QStringList lessonGoals(const LessonContent &lesson);

inline constexpr int kStepSwitchMs = 260;

// Where a step bar's cells stand and how its current label is set.
struct StepBarShape {
    int gap = 0;            // between cells
    int insetX = 0;         // inside a cell, around its bar and label
    int insetY = 0;
    int below = 0;          // under the label
    int currentWeight = 800;
};

// What sets one lesson page's frame apart.
struct LessonLayoutOptions {
    // The header card's fill and its text's ink in the light look. The dark look's header, like one without
    // colours of its own, is the look's primary container.
    QColor card;
    QColor ink;
    // The second pill of the header's details: who the page is for.
    QString roleIcon;
    QString roleText;
    // The syllabus indicator as the page shows it.
    QString indicator;
    QStringList stepLabels;
    StepBarShape bar;
    int bottomInset = 32;   // room under the column
    int switchMs = kStepSwitchMs;
    double slideShift = 0.08;
    std::function<void(int)> onStepTap;
};

// One tappable cell per step, showing which step is current.
class StepCells : public QWidget {
public:
    StepCells(int count, std::function<void(int)> onTap, bool tick, QWidget *parent);
    virtual void setCurrent(int step);
    virtual QRect cellRect(int i) const = 0;
    int count() const { return m_count; }
    int current() const { return m_current; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    int m_count;
    int m_current = 0;

private:
    std::function<void(int)> m_onTap;
    bool m_tick;
};

// Equal cells: a bar filled up to the current step, its colour changing in 250 ms, and the step's name.
class StepBar : public StepCells {
public:
    static constexpr int kColourMs = 250;

    StepBar(QStringList labels, StepBarShape shape, std::function<void(int)> onTap, QWidget *parent);
    void setCurrent(int step) override;
    QRect cellRect(int i) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList m_labels;
    StepBarShape m_shape;
    QVariantAnimation *m_fade;
    int m_previous = 0;
    double m_t = 1;
};

// The card above the steps: the title, and on a tap the lesson's id, indicator and objectives.
class LessonHeader : public QFrame {
public:
    LessonHeader(const LessonContent &lesson, const LessonLayoutOptions &options, QWidget *parent);
    bool isExpanded() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The label kit's wrapped text in the header's ink: inherited, or the card's own ink on a card of fixed colours.
    QLabel *headerText(const QString &text, double size, int weight, QWidget *parent) const;
    // The label kit's glyph in a role of the current look, or in `fixed` on a card of fixed colours.
    QLabel *headerGlyph(const QString &symbol, int size, QColor ColorScheme::*role, const QColor &fixed, QWidget *parent) const;
    QWidget *details(const LessonContent &lesson, const LessonLayoutOptions &options);

    // The card's fill and text ink in the look shown, when it has colours of its own.
    bool ownColours() const;
    QColor fill() const;

    QColor m_card;
    QColor m_ink;
    QWidget *m_tile;
    QWidget *m_details;
    QLabel *m_arrow;
};

// The scrolling page: header, 12, step bar, 14, the step's body; 18 above, `bottomInset` below.
class LessonLayout : public QScrollArea {
public:
    LessonLayout(const LessonContent &lesson, LessonLayoutOptions options, QWidget *parent = nullptr);
    LessonHeader *header() const { return m_header; }
    StepBar *stepBar() const { return m_bar; }
    QWidget *stepBody() const { return m_stepBody; }
    QWidget *currentStep() const { return m_step; }
    // Puts `step` in the body in place of the one shown, and marks `index` on the step bar.
    void showStep(int index, QWidget *step, bool animate);
    // The side inset for the width the page has: 28 from 600 up, 16 below.
    void fitWidth(int width);

private:
    LessonLayoutOptions m_options;
    LessonHeader *m_header;
    StepBar *m_bar;
    QWidget *m_stepBody;
    QPointer<QWidget> m_step;
};

// The goal preview over a whole lesson page: a dimmed scrim that dismisses on a tap and, at the bottom
// centre, a card of today's goals with a "Start lesson" button, scrolling once it is taller than the page.
class LessonGoalSheet : public QWidget {
public:
    struct Look {
        int scrimStrip = 0;       // scrim kept above the tallest card, for a tap
        bool keepBarRoom = false;
    };
    LessonGoalSheet(Look look, std::function<void()> dismiss, QWidget *parent);
    // Marks the preview seen under `seenKey`, not awaited (at worst it shows again), and takes it away.
    static void close(QPointer<QWidget> &sheet, const QString &seenKey);
    void addTitleAction(QWidget *action);
    // Under the goals, `gap` below them or below what was added before.
    void addBelowGoals(QWidget *widget, int gap);
    void showGoals(const QStringList &goals);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place();

    Look m_look;
    std::function<void()> m_dismiss;
    QFrame *m_card;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QLayout *m_titleRow;
    QWidget *m_goalList;
    int m_belowAt = 0;
};

} // namespace lessonkit
