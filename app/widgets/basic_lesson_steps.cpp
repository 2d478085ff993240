/*
 * Builds the widgets of a basic-school lesson's four steps from a LessonContent. Each step stacks
 * Panel blocks (icon, title, body layout), which anonymous helpers fill with narrated text, chips
 * and marked lines. Try it turns the lesson's activities into checkable chips and keeps at most
 * one SimulationView, replacing it on each new choice. Check yourself numbers QuizTile and
 * TheoryTile cards in one run. A quiz tile rebuilds its options from scratch on each toggle,
 * because the answer's marking is part of their styling. A theory tile builds its answer box once
 * and only shows or hides it.
 */
#include "widgets/basic_lesson_steps.h"
#include "theme/palette.h"

#include "theme/current_look.h"
#include "theme/color_scheme.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "widgets/basic_track_kit.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"
#include "widgets/simulation_view.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

using namespace lessonkit;

namespace basictrack {

namespace {

namespace icon {
const QString translation = QStringLiteral("⇄");
const QString tool = QStringLiteral("⚙");
const QString house = QStringLiteral("⌂");
const QString spark = QStringLiteral("✦");
} // namespace icon

constexpr QRgb kLightGrey = palette::kGrey300;
constexpr QRgb kVeryLightGrey = palette::kGrey100;
constexpr QRgb kGrey = palette::kGrey;
constexpr QRgb kDarkGrey = palette::kGrey800;

// Installs a zero-margin vertical layout on owner. Callers that need padding, such as Panel and
// the tiles, override the margins afterwards.
QVBoxLayout *column(QWidget *owner, int spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Returns the same label so the call can be nested inside a builder call, as Panel does with its
// title.
QLabel *selectable(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A line that starts with a mark and wraps under its own text.
QWidget *markedLine(const QString &mark, const QString &text, QWidget *parent, int leftInset = 0)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    // leftInset indents the whole line, mark included; the teaching-materials list uses 4 so its
    // items sit under their group title.
    row->setContentsMargins(leftInset, 0, 0, 0);
    row->setSpacing(0);
    // The mark is top-aligned so that, when the text wraps to several lines, it stays beside the
    // first one; the text takes stretch 1 and all the remaining width.
    row->addWidget(plainLabel(mark, line, false), 0, Qt::AlignTop);
    row->addWidget(plainLabel(text, line), 1);
    return line;
}

// Wraps the labels in one zero-margin column, each centred and gap pixels apart; used for the
// two-line notice of a Try it step that has no activities.
QWidget *centredLines(const QList<QLabel *> &labels, int gap, QWidget *parent)
{
    auto *box = new QWidget(parent);
    QVBoxLayout *layout = column(box, gap);
    for (QLabel *label : labels) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    return box;
}

// Learn step content: the lesson-focus panel always, then Key words and Key points only when the
// lesson has any, stacked in that order.
QWidget *learnPanels(const LessonContent &lesson)
{
    auto *focus = new Panel(glyph::openBook, QStringLiteral("Lesson focus"));
    NarratedText::Options options;
    options.keyTerms = lesson.keyTerms;
    options.showTools = true;
    options.studyMode = true;
    // The narration key joins a fixed prefix and the lesson id, so each lesson's explanation gets
    // its own key; the lesson's key terms are handed to the text as well.
    focus->body()->addWidget(new NarratedText(QStringLiteral("basic_explanation_") + lesson.id, lesson.explanationText, options, focus));
    QList<QWidget *> panels{focus};

    if (!lesson.keyTerms.isEmpty()) {
        auto *words = new Panel(icon::translation, QStringLiteral("Key words"));
        auto *chips = new QWidget(words);
        chips->setObjectName(QStringLiteral("keyWords"));
        auto *flow = new FlowLayout(8, 8, chips);
        for (const QString &term : lesson.keyTerms) {
            QLabel *chip = plainLabel(term, chips, false);
            chip->setObjectName(QStringLiteral("keyWordChip"));
            // Colours are fetched inside the lambda rather than captured, so each call of it reads
            // paleBlueFill and indigoInk under the look in use at that moment.
            styleFromLook(chip, [] {
                return QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 6px 10px;").arg(cssArgb(paleBlueFill()), cssArgb(indigoInk()));
            });
            flow->addWidget(chip);
        }
        words->body()->addWidget(chips);
        panels.append(words);
    }
    if (!lesson.keyPoints.isEmpty()) {
        auto *points = new Panel(glyph::lightBulb, QStringLiteral("Key points"));
        for (const LessonPoint &point : lesson.keyPoints) {
            points->body()->addWidget(wrapped(styledText(point.title, Typography::spec(TextStyle::BodyLarge).size, 800, QColor(), points)));
            points->body()->addSpacing(2);
            points->body()->addWidget(
                new NarratedText(QStringLiteral("basic_keypoint_") + lesson.id + QLatin1Char('_') + point.title, point.description, {}, points));
            points->body()->addSpacing(10);
        }
        panels.append(points);
    }
    return stackedSections(panels);
}

} // namespace

// --- Panel

Panel::Panel(const QString &icon, const QString &title, QWidget *parent) : QFrame(parent)
{
    // The style selector is tied to this object name, so the border and radius apply to the panel
    // itself and not to the QFrame-based labels inside it.
    setObjectName(QStringLiteral("basicPanel"));
    const ColorScheme &c = viewScheme();
    styleFromLook(this, [] { return QStringLiteral("QFrame#basicPanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(viewScheme().surface.name(), viewScheme().outlineVariant.name()); });
    QVBoxLayout *layout = column(this, 12);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(glyphLabel(icon, 22, &ColorScheme::primary, this));
    // The title wraps and can be selected with the mouse; title() reads the text back from this
    // label.
    m_title = selectable(wrapped(styledText(title, Typography::spec(TextStyle::TitleMedium).size, 800, QColor(), this)));
    m_title->setObjectName(QStringLiteral("panelTitle"));
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    // The body sits 12 px below the header but adds no spacing of its own, so builders place every
    // gap with addSpacing.
    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    layout->addLayout(m_body);
}

QString Panel::title() const
{
    return m_title->text();
}

// --- Rules

QList<Activity> activitiesOf(const LessonContent &lesson)
{
    QList<Activity> out;
    // listed records whether the lesson's own simulation file already appears among the Try it
    // simulations, compared by file only. For example, simulations a and b plus own file c give a,
    // b, c ("Try it"); own file a gives just a, b.
    bool listed = false;
    for (const TryItSimulation &sim : lesson.tryItSimulations) {
        // Duplicates among the listed simulations are kept as they are.
        out.append({sim.file, sim.title});
        listed = listed || sim.file == lesson.simulationFile;
    }
    // An empty own file adds nothing, so a lesson with no simulations yields an empty list.
    if (!lesson.simulationFile.isEmpty() && !listed) out.append({lesson.simulationFile, QStringLiteral("Try it")});
    return out;
}

QString optionLetter(int index)
{
    // Cycles by modulo: index 7 gives 7 % 6 = 1, that is "B".
    static const QStringList letters{"A", "B", "C", "D", "E", "F"};
    return letters[index % letters.size()];
}

bool isTrueFalse(const QStringList &options)
{
    // Trimming and lower-casing before filling the set lets " True" and "FALSE" match. The set
    // also rejects two copies of one answer: {"true", "true"} holds no "false".
    if (options.size() != 2) return false;
    QSet<QString> set;
    for (const QString &option : options) set.insert(option.trimmed().toLower());
    return set.contains(QStringLiteral("true")) && set.contains(QStringLiteral("false"));
}

// --- Steps

LearnStep::LearnStep(const LessonContent &lesson, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basicLearnStep"));
    column(this)->addWidget(learnPanels(lesson));
    makeTextSelectable(this);
}

TryItStep::TryItStep(const LessonContent &lesson, QWidget *parent) : QWidget(parent), m_activities(activitiesOf(lesson))
{
    setObjectName(QStringLiteral("basicTryItStep"));
    // The panel's icon and body depend on whether any activity exists. With none, the step shows
    // only the notice and returns before any chip or view is made.
    const bool none = m_activities.isEmpty();
    m_panel = new Panel(none ? glyph::construction : glyph::pointingHand, QStringLiteral("Try it"), this);
    column(this)->addWidget(m_panel);
    if (none) {
        QLabel *soon = wrapped(styledText(QStringLiteral("Interactive practice for this lesson is coming soon."), Typography::spec(TextStyle::BodyMedium).size,
                                  700, palette::colour(kDarkGrey), m_panel));
        QLabel *meanwhile = wrapped(styledText(QStringLiteral("For now, use the class activity in the Practice tab."), 13, 400, palette::colour(kGrey), m_panel));
        m_panel->body()->addWidget(centredLines({soon, meanwhile}, 6, m_panel));
        return;
    }
    // Chips appear only for two or more activities. With one, m_chips stays empty and the view is
    // shown without a chooser.
    if (m_activities.size() > 1) {
        auto *chips = new QWidget(m_panel);
        chips->setObjectName(QStringLiteral("activityChips"));
        auto *flow = new FlowLayout(8, 8, chips);
        for (int i = 0; i < m_activities.size(); ++i) {
            auto *chip = new QPushButton(literalButtonText(m_activities[i].title), chips);
            chip->setAccessibleName(m_activities[i].title);
            chip->setObjectName(QStringLiteral("activityChip"));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            // Each chip captures its own index, so a click goes through select's clamping and
            // same-choice check.
            connect(chip, &QPushButton::clicked, this, [this, i] { select(i); });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        m_panel->body()->addWidget(chips);
        m_panel->body()->addSpacing(12);
    }
    // m_selected starts at 0, so the first activity is shown at once.
    showSelected();
}

void TryItStep::select(int index)
{
    // Clamps into the list: with three activities, 9 becomes 2 and -1 becomes 0. An empty list
    // clamps to 0, which equals m_selected and leaves by the early return.
    const int chosen = std::clamp(index, 0, std::max(0, int(m_activities.size()) - 1));
    // A checkable chip flips its checked state before clicked fires, so a click on the current
    // chip would uncheck it. The loop below restores the marks without rebuilding the view.
    if (chosen == m_selected) {
        // The running activity stays as it is; its chip stays chosen.
        for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == m_selected);
        return;
    }
    m_selected = chosen;
    showSelected();
}

void TryItStep::showSelected()
{
    // Only the chosen chip stays checked, whatever the clicks did.
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == m_selected);
    // The old view is destroyed before its replacement is made; on the first call m_view is null
    // and the delete does nothing.
    delete m_view;
    // Reached only with m_activities non-empty: the constructor returns early when it is empty,
    // and select exits before this on an empty list.
    const Activity &activity = m_activities[m_selected];
    // No lesson and no subject: a teacher's run of the activity records nothing.
    m_view = new SimulationView(activity.file, activity.title, {}, {}, m_panel);
    // The new view is appended at the end of the body, after the chips and their 12 px spacing.
    m_panel->body()->addWidget(m_view);
}

// Builds up to four panels in fixed order: teaching materials, class activity, everyday examples
// and teacher tips. Each appears only when its lesson field has content.
PracticeStep::PracticeStep(const LessonContent &lesson, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basicPracticeStep"));
    QList<QWidget *> panels;
    if (!lesson.teachingMaterials.isEmpty()) {
        auto *panel = new Panel(glyph::storageBox, QStringLiteral("CBTLM — Teaching and Learning Materials"));
        for (const ToolGroup &group : lesson.teachingMaterials) {
            panel->body()->addWidget(wrapped(styledText(group.title, Typography::spec(TextStyle::BodyMedium).size, 700, QColor(), panel)));
            for (const QString &item : group.items) {
                panel->body()->addSpacing(2);
                // Items are indented 4 px under their group title, with 2 px before each item and
                // 10 px after the group.
                panel->body()->addWidget(markedLine(QStringLiteral("· "), item, panel, 4));
            }
            panel->body()->addSpacing(10);
        }
        panels.append(panel);
    }
    // practiceTask is tested before it is dereferenced; the panel title appends the task title to
    // a fixed prefix.
    if (lesson.practiceTask) {
        const PracticeTask &task = *lesson.practiceTask;
        auto *panel = new Panel(icon::tool, QStringLiteral("Class activity: ") + task.title);
        // The narration key is a prefix plus the lesson id, as for the Learn step's explanation.
        panel->body()->addWidget(new NarratedText(QStringLiteral("basic_practice_") + lesson.id, task.prompt, {}, panel));
        panel->body()->addSpacing(8);
        for (const QString &step : task.steps) {
            panel->body()->addWidget(markedLine(QStringLiteral("· "), step, panel));
            panel->body()->addSpacing(4);
        }
        // The success-criteria heading and ticked lines are added only when the task lists at
        // least one criterion.
        if (!task.successCriteria.isEmpty()) {
            panel->body()->addSpacing(10);
            panel->body()->addWidget(wrapped(styledText(QStringLiteral("How to tell it worked:"), Typography::spec(TextStyle::BodyMedium).size, 700, QColor(), panel)));
            panel->body()->addSpacing(4);
            for (const QString &criterion : task.successCriteria) {
                panel->body()->addWidget(markedLine(QStringLiteral("✓ "), criterion, panel));
                panel->body()->addSpacing(4);
            }
        }
        panels.append(panel);
    }
    if (!lesson.realLifeExamples.isEmpty()) {
        auto *panel = new Panel(icon::house, QStringLiteral("Everyday examples"));
        for (const QString &example : lesson.realLifeExamples) {
            panel->body()->addWidget(markedLine(QStringLiteral("•  "), example, panel));
            panel->body()->addSpacing(6);
        }
        panels.append(panel);
    }
    if (!lesson.teacherTips.isEmpty()) {
        auto *panel = new Panel(icon::spark, QStringLiteral("Tips for teaching this"));
        for (const QString &tip : lesson.teacherTips) {
            panel->body()->addWidget(markedLine(QStringLiteral("· "), tip, panel));
            panel->body()->addSpacing(6);
        }
        panels.append(panel);
    }
    column(this)->addWidget(stackedSections(panels));
}

// --- Quiz tile

QuizTile::QuizTile(int number, const QuizQuestion &question, QWidget *parent)
    : QFrame(parent), m_number(number), m_question(question), m_trueFalse(basictrack::isTrueFalse(question.options))
{
    setObjectName(QStringLiteral("quizTile"));
    const ColorScheme &c = viewScheme();
    styleFromLook(this, [] { return QStringLiteral("QFrame#quizTile { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(viewScheme().surface.name(), viewScheme().outlineVariant.name()); });
    QVBoxLayout *layout = column(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // Indigo, which cannot be read on a dark surface: the dark look takes its own primary.
    QColor ink = viewIsDark() ? c.primary : palette::colour(kIndigo);
    // The number's text uses the full ink. Only afterwards is ink faded to 14% alpha for the
    // badge's background, so these steps must stay in this order.
    QLabel *badge = wrapped(styledText(QString::number(number), 12, 900, ink, this));
    badge->setObjectName(QStringLiteral("questionNumber"));
    badge->setAlignment(Qt::AlignCenter);
    // A 26 px square with a 13 px radius makes the background a circle.
    badge->setFixedSize(26, 26);
    ink = withAlpha(ink, 0.14);
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral(" background: %1; border-radius: 13px;").arg(cssArgb(ink)));
    top->addWidget(badge, 0, Qt::AlignTop);
    QLabel *text = wrapped(styledText(question.question, 15, 900, QColor(), this));
    text->setObjectName(QStringLiteral("questionText"));
    top->addWidget(text, 1);
    layout->addLayout(top);
    layout->addSpacing(12);
    // m_options is a holder whose layout and children build() replaces; the toggle below it is
    // made once and outlives every rebuild.
    m_options = new QWidget(this);
    layout->addWidget(m_options);
    layout->addSpacing(4);
    auto *toggle = new TextButton(QString(), this);
    toggle->setObjectName(QStringLiteral("answerToggle"));
    // Each click flips the flag and rebuilds the options, so the correct one gains or loses its
    // green marking.
    connect(toggle, &QPushButton::clicked, this, [this] {
        m_revealed = !m_revealed;
        build();
    });
    m_toggle = toggle;
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    // The first build shows the options unmarked, because m_revealed starts false.
    build();
}

void QuizTile::build()
{
    // The old layout is deleted first because a widget holds only one layout, and a new one cannot
    // be installed while the old remains. The option boxes, as direct children, are then deleted
    // too.
    delete m_options->layout();
    qDeleteAll(m_options->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // True-or-false questions get two equal-stretch pills side by side with no letter; other
    // questions get a lettered column with 8 px gaps.
    if (m_trueFalse) {
        auto *row = new QHBoxLayout(m_options);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const QString &option : m_question.options) row->addWidget(buildOption(option, {}, true), 1);
    } else {
        QVBoxLayout *list = column(m_options, 8);
        for (int i = 0; i < m_question.options.size(); ++i) list->addWidget(buildOption(m_question.options[i], optionLetter(i), false));
    }
    // The toggle's label always names what the next click will do.
    m_toggle->setText(m_revealed ? glyph::crossedEye + QStringLiteral("  Hide answer") : glyph::eye + QStringLiteral("  Show answer"));
}

QWidget *QuizTile::buildOption(const QString &text, const QString &letter, bool pill)
{
    // An option is marked only when the answer is shown and its text equals correctAnswer exactly.
    const bool marked = m_revealed && text == m_question.correctAnswer;
    const QColor green = palette::colour(kGreen);
    auto *box = new QFrame(m_options);
    box->setObjectName(QStringLiteral("quizOption"));
    box->setStyleSheet(marked ? QStringLiteral("QFrame#quizOption { background: %1; border: 1.4px solid %2; border-radius: 10px; }")
                                    .arg(cssArgb(withAlpha(palette::colour(kGreen), 0.08)), cssArgb(withAlpha(palette::colour(kGreen), 0.5)))
                              : QStringLiteral("QFrame#quizOption { background: transparent; border: 1px solid %1; border-radius: 10px; }")
                                    .arg(cssArgb(viewScheme().outlineVariant)));
    auto *row = new QHBoxLayout(box);
    // Pills get 14 px of vertical padding, against 10 px for list rows.
    row->setContentsMargins(12, pill ? 14 : 10, 12, pill ? 14 : 10);
    row->setSpacing(0);
    // Stretches on both sides centre a pill's content; they are added only for pills.
    if (pill) row->addStretch(1);
    // Lettered rows get a 22 px round badge: white on green when marked, dark grey on light grey
    // otherwise.
    if (!letter.isEmpty()) {
        QLabel *badge = wrapped(styledText(letter, 11, 900, marked ? QColor(Qt::white) : palette::colour(kDarkGrey), box));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(22, 22);
        badge->setStyleSheet(badge->styleSheet() + QStringLiteral(" background: %1; border-radius: 11px; border: none;")
                                                       .arg(cssArgb(marked ? green : palette::colour(kLightGrey))));
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addSpacing(10);
    }
    // The marked answer in its green, on the tile's faint green; in the dark look a shade of it that reads there.
    const LookColour under([] { return landedOn(withAlpha(palette::colour(kGreen), 0.08), viewScheme().surface); });
    const double size = Typography::spec(TextStyle::BodyMedium).size;
    QLabel *label = wrapped(marked ? givenText(text, size, 900, green, box, under) : styledText(text, size, 600, QColor(), box));
    if (!marked) label->setStyleSheet(label->styleSheet() + QStringLiteral(" border: none; background: transparent;"));
    if (pill) label->setAlignment(Qt::AlignCenter);
    // In a list row the label takes stretch 1 and fills the width; in a pill it takes 0, so the
    // stretches around it can centre it.
    row->addWidget(label, pill ? 0 : 1);
    // A marked option ends with a tick glyph drawn in the same green, over the same background
    // colour as its text.
    if (marked) {
        row->addSpacing(6);
        QLabel *tick = givenGlyph(glyph::checkCircle, 16, green, box, under);
        tick->setObjectName(QStringLiteral("answerTick"));
        row->addWidget(tick, 0, Qt::AlignVCenter);
    }
    if (pill) row->addStretch(1);
    return box;
}

// --- Open-question tile

TheoryTile::TheoryTile(int number, const TheoryQuestion &question, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("theoryTile"));
    // Uses fixed palette colours rather than the view scheme, which is why the toggle below also
    // gets a fixed indigo.
    setStyleSheet(QStringLiteral("QFrame#theoryTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(palette::css(kVeryLightGrey), palette::css(kLightGrey)));
    QVBoxLayout *layout = column(this);
    layout->setContentsMargins(14, 14, 14, 14);
    // The number and the question share one label; for example, 4 and "Why?" read "4. Why?".
    QLabel *text = wrapped(styledText(QString::number(number) + QStringLiteral(". ") + question.question, Typography::spec(TextStyle::BodyMedium).size,
                              700, palette::colour(palette::kNearBlack), this));
    text->setObjectName(QStringLiteral("theoryQuestion"));
    layout->addWidget(text);

    // The answer box is built once, holding the sample answer and one ticked row per key point;
    // refresh only shows or hides it.
    m_answer = new QFrame(this);
    m_answer->setObjectName(QStringLiteral("sampleAnswer"));
    m_answer->setStyleSheet(QStringLiteral("QFrame#sampleAnswer { background: %1; border-radius: 8px; }").arg(cssArgb(withAlpha(palette::colour(kGreen), 0.08))));
    QVBoxLayout *answer = column(m_answer, 6);
    answer->setContentsMargins(10, 10, 10, 10);
    answer->addWidget(wrapped(styledText(question.sampleAnswer, Typography::spec(TextStyle::BodyMedium).size, 400, palette::colour(palette::kNearBlack), m_answer)));
    for (const QString &point : question.keyPoints) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel *tick = glyphLabel(QStringLiteral("☑"), 16, palette::colour(kGreen), m_answer);
        tick->setObjectName(QStringLiteral("keyPointTick"));
        row->addWidget(tick, 0, Qt::AlignTop);
        row->addWidget(wrapped(styledText(point, Typography::spec(TextStyle::BodyMedium).size, 400, palette::colour(palette::kNearBlack), m_answer)), 1);
        answer->addLayout(row);
    }
    layout->addSpacing(8);
    layout->addWidget(m_answer);
    auto *toggle = new TextButton(QString(), this);
    toggle->setObjectName(QStringLiteral("sampleAnswerToggle"));
    // The card is light in both looks.
    toggle->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(kIndigo)));
    connect(toggle, &QPushButton::clicked, this, [this] {
        m_revealed = !m_revealed;
        refresh();
    });
    m_toggle = toggle;
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    // Runs once here so the box starts hidden, because m_revealed starts false.
    refresh();
}

void TheoryTile::refresh()
{
    m_answer->setVisible(m_revealed);
    m_toggle->setText(m_revealed ? QStringLiteral("Hide sample answer") : QStringLiteral("Show sample answer"));
}

// --- Check yourself

QuizStep::QuizStep(const LessonContent &lesson, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basicQuizStep"));
    QVBoxLayout *layout = column(this);
    // The notice appears only when both lists are empty. A lesson with open questions only still
    // gets the heading and their tiles.
    if (lesson.quizQuestions.isEmpty() && lesson.theoryQuestions.isEmpty()) {
        QLabel *none = plainLabel(QStringLiteral("No quiz questions yet."), this);
        none->setObjectName(QStringLiteral("noQuestions"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
        return;
    }
    // One counter runs through both kinds of question: three quiz questions make the first open
    // question number 4.
    int number = 0;
    for (const QuizQuestion &question : lesson.quizQuestions) {
        layout->addWidget(new QuizTile(++number, question, this));
        layout->addSpacing(12);
    }
    // Without open questions, no heading is added.
    if (lesson.theoryQuestions.isEmpty()) return;
    layout->addSpacing(6);
    QLabel *heading = wrapped(styledText(QStringLiteral("Answer in your own words"), Typography::spec(TextStyle::TitleSmall).size, 800, QColor(), this));
    heading->setObjectName(QStringLiteral("theoryHeading"));
    layout->addWidget(heading);
    layout->addSpacing(8);
    for (const TheoryQuestion &question : lesson.theoryQuestions) {
        layout->addWidget(new TheoryTile(++number, question, this));
        layout->addSpacing(10);
    }
}

} // namespace basictrack
