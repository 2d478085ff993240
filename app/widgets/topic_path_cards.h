#pragma once
// The views of the topic path: its summary card, strand and sub-strand labels, lesson, assessment and game
// cards, the coming-soon card, the rail with its state circles and the glow behind the next lesson.
// Each shows only the values it is given; the topic path decides them.

#include "models/curriculum_models.h"
#include "models/sub_strand_games.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "widgets/card_kit.h"
#include "theme/style_text.h"

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace topicpath {

using namespace cardkit;

// "Locked — open the lesson above first" / "Locked — open 3 lessons above first".
QString lockedLine(int remaining);

// Which lab a subject's experiments are called: maths, computing and ICT, social studies.
struct SubjectKinds {
    bool ict = false;
    bool maths = false;
    bool computing = false;
    bool social = false;
    static SubjectKinds of(const QString &subject);
};

// A path card's progress track: white in the light look, a dim tint in the dark one.
LookColour pathTrack();

class CurriculumPathCard : public QFrame {
    Q_OBJECT
public:
    CurriculumPathCard(int completed, int mastered, int total, QWidget *parent = nullptr);
    // The pill's text, or empty without a pill.
    QString pillText() const;
    // The bar's fill, or none without a bar.
    std::optional<double> barFraction() const;

private:
    QLabel *m_pill = nullptr;
    ProgressLine *m_bar = nullptr;
};

class StrandLabel : public QWidget {
    Q_OBJECT
public:
    StrandLabel(const QString &title, bool first, const QColor &colour, QWidget *parent = nullptr);
};

class SubLabel : public QWidget {
    Q_OBJECT
public:
    explicit SubLabel(const QString &title, QWidget *parent = nullptr);
};

class ExperimentBadge : public QFrame {
    Q_OBJECT
public:
    // On the next card it lies over the card's gradient, which starts in `card`.
    ExperimentBadge(bool onNextCard, const SubjectKinds &kinds, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_label = nullptr;
};

struct LessonCardValues {
    OutlineLearningIndicator indicator;
    QColor colour;
    SubjectKinds kinds;
    bool available = false;
    bool completed = false;
    bool next = false;
    bool lastVisited = false;
    std::optional<int> bestScore;
    std::optional<int> total;
    bool hasScore = false;
    std::function<void()> onTap;   // none for a lesson that is not available
};

class LessonCard : public QWidget {
    Q_OBJECT
public:
    LessonCard(const LessonCardValues &values, QWidget *parent = nullptr);
    Surface *surface() const { return m_surface; }
    // What stands at the right: "Coming soon", "Start", "Done", "3/5", or empty for the chevron.
    QString trailingText() const { return m_trailing; }

private:
    Surface *m_surface = nullptr;
    QString m_trailing;
};

class AssessmentCard : public Surface {
    Q_OBJECT
public:
    AssessmentCard(const OutlineAssessment &assessment, std::function<void()> onTap, bool locked, int remaining, QWidget *parent = nullptr);
};

class GameCard : public Surface {
    Q_OBJECT
public:
    GameCard(const SubStrandGame &game, std::function<void()> onTap, bool locked, int remaining, QWidget *parent = nullptr);
};

// An hourglass above a grey line saying the content is still to come.
class ComingSoonCard : public QWidget {
    Q_OBJECT
public:
    explicit ComingSoonCard(const QString &text = QStringLiteral("Topics for this year are coming soon."), QWidget *parent = nullptr);
};

// A rail state circle: border, fill and one icon (or a dot), optionally inside a ring.
class StateCircle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 32;
    static constexpr int kRing = 3;
    static constexpr int kSwitchMs = 320;

    struct Look {
        QColor border, fill;
        QString icon;           // empty: a dot
        int iconSize = 0;
        QColor content;
        std::optional<QColor> ring;
    };
    StateCircle(const Look &look, QWidget *parent = nullptr);
    const Look &look() const { return m_look; }
    int diameter() const { return kSize + (m_look.ring ? 2 * kRing : 0); }
    // The new circle grows in from 0.4 with a small overshoot while it fades in.
    void switchIn();
    QVariantAnimation *switchAnimation() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    // Drawn once: the circle repaints every frame while its glow pulses.
    QPixmap m_icon;
    QVariantAnimation *m_switch = nullptr;
    double m_t = 1.0;
};

// A soft circle that swells and fades behind its child, over and over (or a set number of times).
class PulsingGlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1400;
    static constexpr double kBase = 38;

    // pulses below 1: without end.
    PulsingGlow(QWidget *child, const QColor &colour, QWidget *parent = nullptr, int pulses = -1);
    QVariantAnimation *controller() const { return m_controller; }
    double value() const { return m_value; }
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    QColor m_colour;
    QVariantAnimation *m_controller;
    double m_value = 0;
};

// The left column of a path row: connectors above and below its state circle, the glow drawn in it too.
class RailCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 46;
    static constexpr int kTopConnector = 18;

    RailCell(StateCircle *circle, PulsingGlow *glow, bool above, bool below, const QColor &rail, QWidget *parent = nullptr);
    StateCircle *circle() const { return m_circle; }
    PulsingGlow *glow() const { return m_glow; }
    bool hasAbove() const { return m_above; }
    bool hasBelow() const { return m_below; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StateCircle *m_circle;
    PulsingGlow *m_glow;
    bool m_above, m_below;
    QColor m_rail;
};

// One row of lessons, assessments and games: the rail cell beside the card.
class RailRow : public QWidget {
    Q_OBJECT
public:
    RailRow(QWidget *card, RailCell *rail, const QString &stateText, QWidget *parent = nullptr);
    RailCell *rail() const { return m_rail; }
    QWidget *card() const { return m_card; }
    QString stateText() const { return m_stateText; }

private:
    QWidget *m_card;
    RailCell *m_rail;
    QString m_stateText;
};

} // namespace topicpath
