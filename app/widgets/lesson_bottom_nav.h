#pragma once
// The lesson page's bottom bar: Previous, a dot per step (the current one wide with its number, done ones
// checked) and Next, the buttons' words dropped when the bar is narrow.

#include <QFrame>
#include <QStringList>

#include <functional>

class QPushButton;
namespace lessonkit {
class StepCells;
}

class LessonBottomNav : public QFrame {
public:
    // One dot per glyph; `move` gets -1 or +1 from the buttons, `goTo` the step of a tapped dot.
    LessonBottomNav(QStringList stepGlyphs, std::function<void(int)> move, std::function<void(int)> goTo, QWidget *parent);
    void setCurrent(int step);
    QPushButton *previous() const { return m_previous; }
    QPushButton *next() const { return m_next; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    static void styleButton(QPushButton *button, bool enabled, bool labels);

    QPushButton *m_previous;
    QPushButton *m_next;
    lessonkit::StepCells *m_dots;
    int m_step = 0;
};
