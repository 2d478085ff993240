/*
 * Builds the activity and practice panels of a lesson page. tryItActivities lists the lesson's
 * try-it simulations and appends the main simulation file when none of them already uses it, so
 * the list always has at least one entry. TryItSection shows that list as one panel: checkable
 * chips when there are two or more activities, and a single SimulationView for the chosen one,
 * rebuilt on each new choice. The free functions each build one LessonPanel from lesson content.
 * The list-based ones return nullptr for an empty list, so the caller must check before adding
 * them.
 */
#include "widgets/lesson_activity_steps.h"
#include "theme/palette.h"
#include "theme/current_look.h"

#include "theme/style_text.h"
#include "widgets/simulation_view.h"

#include "theme/color_scheme.h"
#include "ui/flow_layout.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace lessonkit;

namespace {

// One green for the ticks of both the outcomes panel and the practice task's success check.
constexpr QRgb kDoneGreen = palette::kEmerald;

// Maps ICT lesson ids to the main activity's title. As a function-local static, the table is built
// once, on the first call.
const QHash<QString, QString> &ictLabTitles()
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("1.1.1.LI.1"), QStringLiteral("Build the timetable")},
        {QStringLiteral("2.1.1.LI.5"), QStringLiteral("Spreadsheet save and print lab")},
        {QStringLiteral("2.1.2.LI.1"), QStringLiteral("Technology sectors lab")},
        {QStringLiteral("2.1.2.LI.2"), QStringLiteral("Technology user groups lab")},
        {QStringLiteral("2.1.3.LI.1"), QStringLiteral("Web navigation lab")},
        {QStringLiteral("2.1.3.LI.2"), QStringLiteral("Website media analysis lab")},
        {QStringLiteral("2.2.1.LI.1"), QStringLiteral("Client/server and peer-to-peer lab")},
        {QStringLiteral("2.2.1.LI.2"), QStringLiteral("Network protocols lab")},
        {QStringLiteral("2.2.2.LI.1"), QStringLiteral("ICT risk and network attack lab")},
        {QStringLiteral("2.2.2.LI.2"), QStringLiteral("Network defence builder lab")},
        {QStringLiteral("3.1.1.LI.1"), QStringLiteral("Presentation features lab")},
        {QStringLiteral("3.1.1.LI.2"), QStringLiteral("Slide deck builder lab")},
        {QStringLiteral("3.1.1.LI.3"), QStringLiteral("Desktop publication studio")},
        {QStringLiteral("3.1.1.LI.4"), QStringLiteral("DTP tools layout lab")},
        {QStringLiteral("3.1.2.LI.1"), QStringLiteral("Digital tools impact lab")},
        {QStringLiteral("3.1.2.LI.2"), QStringLiteral("Social media evaluator lab")},
        {QStringLiteral("3.1.3.LI.1"), QStringLiteral("Communication tools setup lab")},
        {QStringLiteral("3.1.3.LI.2"), QStringLiteral("Website media explorer lab")},
        {QStringLiteral("3.2.1.LI.1"), QStringLiteral("Network devices explorer lab")},
        {QStringLiteral("3.2.2.LI.1"), QStringLiteral("Computer security objectives lab")},
        {QStringLiteral("3.2.2.LI.2"), QStringLiteral("Computer security threats lab")},
    };
    return titles;
}


} // namespace

QString labTitleFor(const QString &lessonId, const QString &subjectLabel)
{
    const QString fallback = QStringLiteral("Format text activity");
    // Every non-ICT lesson gets the general title, and so does an ICT lesson whose id is missing
    // from the table.
    if (subjectLabel != QStringLiteral("ICT")) return fallback;
    return ictLabTitles().value(lessonId, fallback);
}

QList<LessonActivity> tryItActivities(const LessonContent &lesson, const QString &subjectLabel)
{
    QList<LessonActivity> out;
    bool mainListed = false;
    for (const TryItSimulation &sim : lesson.tryItSimulations) {
        out.append({sim.file, sim.title});
        // Matching is by file path only. If any try-it entry points at lesson.simulationFile, the
        // main activity is not added a second time, and it keeps that entry's title.
        mainListed = mainListed || sim.file == lesson.simulationFile;
    }
    // Example: try-its A and B with main file B give [A, B]. With main file C they give [A, B, C],
    // where C's title comes from labTitleFor.
    if (!mainListed) out.append({lesson.simulationFile, labTitleFor(lesson.id, subjectLabel)});
    return out;
}

TryItSection::TryItSection(const LessonContent &lesson, const QString &subjectLabel, QWidget *parent)
    : QWidget(parent), m_activities(tryItActivities(lesson, subjectLabel)), m_lessonId(lesson.id), m_subjectLabel(subjectLabel)
{
    setObjectName(QStringLiteral("tryItSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title starts empty, and showChosen fills it from the chosen activity.
    m_panel = new LessonPanel(glyph::pointingHand, QString(), this);
    layout->addWidget(m_panel);
    // With a single activity, no chips are made and m_chips stays empty, so the chip loops in
    // choose and showChosen do nothing.
    if (m_activities.size() > 1) {
        auto *chips = new QWidget(m_panel);
        chips->setObjectName(QStringLiteral("activityChips"));
        auto *wrap = new FlowLayout(8, 8, chips);
        wrap->setContentsMargins(0, 0, 0, 12);
        for (int i = 0; i < m_activities.size(); ++i) {
            auto *chip = new ChipButton(m_activities[i].title, chips);
            chip->setObjectName(QStringLiteral("activityChip"));
            chip->setCheckable(true);
            // i is captured by value, so each chip chooses its own position in m_activities.
            connect(chip, &QPushButton::clicked, this, [this, i] { choose(i); });
            wrap->addWidget(chip);
            m_chips.append(chip);
        }
        m_panel->body()->addWidget(chips);
    }
    // Builds the first view, for index 0, before the section is shown.
    showChosen();
}

void TryItSection::choose(int index)
{
    // The chip of the activity already running must not reload it and lose the learner's work.
    if (index == m_index) {
        // Clicking a checkable chip toggles it, so a click on the current chip may have just
        // unchecked it. This re-checks only the current chip without rebuilding the view.
        for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == m_index);
        return;
    }
    m_index = index;
    showChosen();
}

void TryItSection::showChosen()
{
    // The index is clamped for display, so an index past the end shows the last activity. The list
    // is never empty, so the upper bound is at least 0.
    const int chosen = std::clamp(m_index, 0, int(m_activities.size()) - 1);
    m_panel->setTitle(m_activities[chosen].title);
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == chosen);
    // One live activity at a time: a new choice replaces the page rather than stacking web views.
    delete m_view;
    // Unlike the examples panel, this view gets the lesson id and subject label. The new view is
    // appended after the chips in the panel body.
    m_view = new SimulationView(m_activities[chosen].file, m_activities[chosen].title, m_lessonId, m_subjectLabel, m_panel);
    m_panel->body()->addWidget(m_view);
}

QWidget *realWorldBridgeSection(const QList<RealWorldTip> &tips)
{
    // No tips means no panel, and the caller gets nullptr.
    if (tips.isEmpty()) return nullptr;
    auto *panel = new LessonPanel(glyph::twoWayArrows, QStringLiteral("In the real tool"));
    panel->setObjectName(QStringLiteral("realWorldBridge"));
    panel->body()->addWidget(wrapped(styledText(QStringLiteral("What you just practised works the same way here — here's where to find it."),
                                        14, 400, palette::colour(palette::kDimGrey), panel)));
    panel->body()->addSpacing(12);
    for (const RealWorldTip &tip : tips) {
        auto *box = new QFrame(panel);
        box->setObjectName(QStringLiteral("realWorldTip"));
        // The #realWorldTip selector matches only the frame by object name, so the labels inside
        // it do not pick up the border and background.
        box->setStyleSheet(QStringLiteral("#realWorldTip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(palette::css(palette::kFrostBlue), palette::css(palette::kPowderBlue)));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(0);
        row->addWidget(glyphLabel(glyph::laptop, 18, palette::colour(palette::kCobalt), box), 0, Qt::AlignTop);
        row->addSpacing(10);
        QLabel *tool = wrapped(styledText(tip.tool + QStringLiteral(": "), 14, 800, palette::colour(palette::kNavy), box));
        // The tool name stays on one line next to the icon. The note after it takes stretch 1 and
        // wraps in the remaining width.
        tool->setWordWrap(false);
        row->addWidget(tool, 0, Qt::AlignTop);
        row->addWidget(wrapped(styledText(tip.note, 14, 400, palette::colour(palette::kNavy), box)), 1);
        panel->body()->addWidget(box);
        panel->body()->addSpacing(10);
    }
    return panel;
}

QWidget *lessonOutcomesSection(const QStringList &outcomes)
{
    // An empty outcome list gives nullptr rather than a panel with only a heading.
    if (outcomes.isEmpty()) return nullptr;
    auto *panel = new LessonPanel(glyph::checklist, QStringLiteral("By the end of this lesson you should be able to"));
    panel->setObjectName(QStringLiteral("lessonOutcomes"));
    panel->body()->addWidget(iconList(glyph::taskDone, palette::colour(kDoneGreen), outcomes, panel));
    return panel;
}

QWidget *realLifeExamplesSection(const QStringList &examples)
{
    if (examples.isEmpty()) return nullptr;
    auto *panel = new LessonPanel(glyph::placeMarker, QStringLiteral("Where you'll use this"));
    panel->setObjectName(QStringLiteral("realLifeExamples"));
    // The tick colour is passed as a ColorScheme role rather than a fixed colour, unlike the
    // outcomes panel's fixed green.
    panel->body()->addWidget(iconList(glyph::checkCircle, &ColorScheme::primary, examples, panel));
    return panel;
}

QWidget *practiceTaskSection(const PracticeTask &task)
{
    // There is no empty check here, so a panel is built even when the task has no steps or
    // criteria.
    auto *panel = new LessonPanel(glyph::clipboard, task.title);
    panel->setObjectName(QStringLiteral("practiceTask"));
    // The narrated text's first argument is "practice_" followed by the task title.
    panel->body()->addWidget(new NarratedText(QStringLiteral("practice_") + task.title, task.prompt, {}, panel));
    panel->body()->addSpacing(14);
    panel->body()->addWidget(subheading(QStringLiteral("Steps"), panel));
    panel->body()->addSpacing(8);
    panel->body()->addWidget(numberedList(task.steps, panel));
    panel->body()->addSpacing(14);
    panel->body()->addWidget(subheading(QStringLiteral("Success check"), panel));
    panel->body()->addSpacing(8);
    panel->body()->addWidget(iconList(glyph::taskDone, palette::colour(kDoneGreen), task.successCriteria, panel));
    return panel;
}

QWidget *practiceSimulationSection(const QString &file, const QString &lessonId, const QString &subjectLabel)
{
    const QString title = QStringLiteral("Practice activity");
    auto *panel = new LessonPanel(glyph::desktop, title);
    panel->setObjectName(QStringLiteral("practiceActivity"));
    // The practice view is given the lesson id and subject, as the Try it views are.
    panel->body()->addWidget(new SimulationView(file, title, lessonId, subjectLabel, panel));
    return panel;
}

QWidget *documentExamplesSection()
{
    const QString title = QStringLiteral("See finished examples");
    auto *panel = new LessonPanel(glyph::eye, title);
    panel->setObjectName(QStringLiteral("documentExamples"));
    panel->body()->addWidget(plainLabel(QStringLiteral("Explore a flyer, invitation, notice, and CV before you create one. Tap the "
                                                      "labels in each example to see the design choices that help readers."),
                                       panel));
    panel->body()->addSpacing(14);
    // Only for looking: no lesson or subject, so nothing is recorded or rewarded.
    panel->body()->addWidget(new SimulationView(QStringLiteral("assets/simulations/document_examples.html"), title, {}, {}, panel));
    return panel;
}
