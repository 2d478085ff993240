/*
 * Builds the lesson's learn step. The main column holds the explanation panel (narrated text,
 * tutor button, vocabulary chips and, for teachers, the content standard) and, optionally,
 * document examples. The side column holds key ideas, tools and the teacher-only panels. With no
 * side sections, the main column is the whole step; otherwise a ResponsiveGrid holds both at
 * kTwoColumnWidth with weights 3:2. Tapping a term in the text or a vocabulary chip calls
 * showDefinition, which starts showTermDefinition without waiting. That coroutine shows the
 * glossary's entry when there is one, else the lesson's own definition in a bottom sheet.
 */
#include "widgets/learn_step.h"
#include "theme/palette.h"
#include "theme/current_look.h"

#include "helpers/student_identity.h"
#include "services/glossary_service.h"
#include "theme/color_scheme.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/tinted_icon.h"
#include "ui/flow_layout.h"
#include "ui/navigator.h"
#include "widgets/auth_kit.h"
#include "widgets/glossary_term_sheet.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/lesson_activity_steps.h"
#include "widgets/lesson_sections.h"
#include "widgets/listen_controls.h"
#include "widgets/narrated_text.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

// The teacher-only lists (materials and prompts) share this brown for their icons.
constexpr QRgb kTeacherBrown = palette::kBrown;

QWidget *keyPointTile(const LessonPoint &point)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("pointTile"));
    const ColorScheme &c = viewScheme();
    // The lambda reads viewScheme() each time it is called rather than capturing colours, so every
    // call yields the current scheme's surface and outline.
    styleFromLook(tile, [] { return QStringLiteral("#pointTile { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(viewScheme().surface.name(), viewScheme().outlineVariant.name()); });
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(6);
    layout->addWidget(subheading(point.title, tile));
    // The narration key is built from the point's title.
    layout->addWidget(new NarratedText(QStringLiteral("keypoint_") + point.title, point.description, {}, tile));
    return tile;
}

QWidget *toolGroupTile(const ToolGroup &group)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("toolTile"));
    styleFromLook(tile, [] {
        QColor fill = viewScheme().primaryContainer;
        // primaryContainer at 32% opacity. The colour is written with HexArgb so that the alpha
        // reaches the style sheet.
        fill = withAlpha(fill, 0.32);
        return QStringLiteral("#toolTile { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(fill.name(QColor::HexArgb), viewScheme().outlineVariant.name());
    });
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(subheading(group.title, tile));
    layout->addWidget(iconList(glyph::arrowRight, &ColorScheme::primary, group.items, tile));
    return tile;
}

QWidget *tilePanel(const QString &icon, const QString &title, const QList<QWidget *> &tiles)
{
    auto *panel = new LessonPanel(icon, title);
    // The tiles go into a ResponsiveGrid with kTwoPerRowWidth as its width threshold.
    panel->body()->addWidget(new ResponsiveGrid(tiles, LearnStep::kTwoPerRowWidth, 12, 12, {1, 1}, panel));
    return panel;
}

QWidget *teachingMaterials(const QList<ToolGroup> &groups)
{
    auto *panel = new LessonPanel(glyph::storageBox, QStringLiteral("Teaching and learning materials"));
    for (const ToolGroup &group : groups) {
        panel->body()->addWidget(subheading(group.title, panel));
        panel->body()->addSpacing(6);
        // Each group gets its heading, a 6-pixel gap, its list with the brown box icons, and 12
        // pixels before the next group.
        panel->body()->addWidget(iconList(glyph::emptyBox, palette::colour(kTeacherBrown), group.items, panel));
        panel->body()->addSpacing(12);
    }
    return panel;
}

} // namespace

LearnStep::LearnStep(LearnStepInput input, QWidget *parent) : QWidget(parent), m_in(std::move(input))
{
    setObjectName(QStringLiteral("learnStep"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The explanation panel is always the first main section.
    QList<QWidget *> mainSections{explanationPanel()};
    if (m_in.documentExamples) mainSections.append(documentExamplesSection());
    QWidget *main = stackedSections(mainSections);
    const QList<QWidget *> side = sideSections();
    // In the single-column case m_columns stays null, so isTwoColumn returns false.
    m_hasSide = !side.isEmpty();
    if (!m_hasSide) {
        layout->addWidget(main);
        // Text selection is enabled on both paths, once every section exists.
        makeTextSelectable(this);
        return;
    }
    // The main and side stacks share one grid with weights {3, 2} and a threshold of
    // kTwoColumnWidth (900).
    m_columns = new ResponsiveGrid({main, stackedSections(side)}, kTwoColumnWidth, 24, 18, {3, 2}, this);
    layout->addWidget(m_columns);
    makeTextSelectable(this);
}

bool LearnStep::isTwoColumn() const
{
    return m_columns && m_columns->isWide();
}

QWidget *LearnStep::explanationPanel()
{
    auto *panel = new LessonPanel(glyph::openBook, QStringLiteral("Lesson focus"));
    panel->setObjectName(QStringLiteral("lessonFocus"));
    auto *tutor = new QToolButton(panel);
    tutor->setObjectName(QStringLiteral("askTutorAboutThis"));
    iconFromLook(tutor, QIcon(QStringLiteral(":/icons/%1.svg").arg(guided::tutorIconName(QStringLiteral("sparkle")))), 22,
                 [] { return viewScheme().primary; });
    tutor->setToolTip(QStringLiteral("Ask a tutor about this"));
    tutor->setAccessibleName(QStringLiteral("Ask a tutor about this"));
    tutor->setAutoRaise(true);
    tutor->setCursor(Qt::PointingHandCursor);
    connect(tutor, &QToolButton::clicked, this, [this] {
        // openTutor may be empty, in which case the button does nothing.
        if (m_in.openTutor) m_in.openTutor(this);
    });
    panel->addTrailingAction(tutor);
    NarratedText::Options options;
    options.keyTerms = m_in.lesson.keyTerms;
    // The QPointer makes the term-tap callback a no-op once this step has been destroyed.
    QPointer<LearnStep> self(this);
    options.onTermTap = [self](const QString &term) {
        if (self) self->showDefinition(term);
    };
    // The listened-through callback is passed through unchanged from the input.
    options.onFullyListened = m_in.onFullyListened;
    options.showTools = true;
    options.studyMode = true;
    // The narration key is "explanation_" plus the lesson id.
    m_explanation = new NarratedText(QStringLiteral("explanation_") + m_in.lesson.id, m_in.lesson.explanationText, options, panel);
    panel->body()->addWidget(m_explanation);
    // The vocabulary helper appears only when the lesson has key terms.
    if (!m_in.lesson.keyTerms.isEmpty()) {
        panel->body()->addSpacing(14);
        panel->body()->addWidget(vocabularyHelper());
    }
    if (m_in.teacherNotes) {
        panel->body()->addSpacing(12);
        // The content standard is set at body-medium size with weight 700.
        QLabel *standard = wrapped(styledText(m_in.lesson.contentStandard, Typography::spec(TextStyle::BodyMedium).size, 700, QColor(), panel));
        standard->setObjectName(QStringLiteral("contentStandard"));
        panel->body()->addWidget(standard);
    }
    return panel;
}

QWidget *LearnStep::vocabularyHelper()
{
    auto *helper = new QWidget;
    helper->setObjectName(QStringLiteral("vocabularyHelper"));
    auto *layout = new QVBoxLayout(helper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(subheading(QStringLiteral("Vocabulary helper"), helper));
    layout->addSpacing(4);
    QLabel *hint = plainLabel(QStringLiteral("Tap a key word for a simple explanation and pronunciation."), helper);
    Typography::setStyle(hint, TextStyle::BodySmall);
    layout->addWidget(hint);
    layout->addSpacing(8);
    auto *chips = new QWidget(helper);
    chips->setObjectName(QStringLiteral("vocabularyChips"));
    auto *wrap = new FlowLayout(8, 8, chips);
    for (const QString &term : m_in.lesson.keyTerms) {
        // The chip's visible text starts with the speaking-person glyph, while its accessible name
        // is the bare term.
        auto *chip = new ChipButton(glyph::speakingPerson + QLatin1Char(' ') + term, chips);
        chip->setObjectName(QStringLiteral("vocabularyChip"));
        chip->setAccessibleName(term);
        // Each chip captures its own term by value, and both chips and tapped terms end in
        // showDefinition.
        connect(chip, &QPushButton::clicked, this, [this, term] { showDefinition(term); });
        wrap->addWidget(chip);
    }
    layout->addWidget(chips);
    return helper;
}

QList<QWidget *> LearnStep::sideSections()
{
    QList<QWidget *> side;
    const ColorScheme &c = viewScheme();
    if (!m_in.lesson.keyPoints.isEmpty()) {
        QList<QWidget *> tiles;
        for (const LessonPoint &point : m_in.lesson.keyPoints) tiles.append(keyPointTile(point));
        side.append(tilePanel(glyph::lightBulb, QStringLiteral("Key ideas"), tiles));
    }
    if (!m_in.lesson.toolGroups.isEmpty()) {
        QList<QWidget *> tiles;
        for (const ToolGroup &group : m_in.lesson.toolGroups) tiles.append(toolGroupTile(group));
        side.append(tilePanel(glyph::construction, QStringLiteral("Tools you need"), tiles));
    }
    // With teacher notes, the whiteboard button is always added, so the side column is never empty
    // and the step always uses the two-column grid.
    if (m_in.teacherNotes) {
        if (!m_in.lesson.teachingMaterials.isEmpty()) side.append(teachingMaterials(m_in.lesson.teachingMaterials));
        if (!m_in.lesson.teacherTips.isEmpty()) {
            auto *tips = new LessonPanel(glyph::speakingPerson, QStringLiteral("Teacher prompts"));
            tips->body()->addWidget(iconList(glyph::speechBubble, palette::colour(kTeacherBrown), m_in.lesson.teacherTips, tips));
            side.append(tips);
        }
        auto *whiteboard = new OutlinedButton(QStringLiteral("Open whiteboard"));
        whiteboard->setObjectName(QStringLiteral("whiteboardShortcut"));
        whiteboard->setIconFromLook(QStringLiteral("draw"), 20);
        whiteboard->setStyleSheet(QStringLiteral("text-align: left; padding: 12px 16px;"));
        whiteboard->setCursor(Qt::PointingHandCursor);
        connect(whiteboard, &QPushButton::clicked, this, [this] {
            // openWhiteboard may be empty, in which case the button does nothing.
            if (m_in.openWhiteboard) m_in.openWhiteboard(this);
        });
        side.append(whiteboard);
    }
    return side;
}

void LearnStep::showDefinition(const QString &term)
{
    // runWithoutWaiting starts the coroutine and returns at once. The lesson, subject and term are
    // passed by value, so the coroutine keeps its own copies after this returns.
    runWithoutWaiting(showTermDefinition(this, m_in.lesson, m_in.subjectLabel, term));
}

QString lessonDefinitionForTerm(const LessonContent &lesson, const QString &term)
{
    // Both sides of every comparison are trimmed with ecma::trimmed and lowercased.
    const QString key = ecma::trimmed(term).toLower();
    for (const LessonPoint &point : lesson.keyPoints)
        if (ecma::trimmed(point.title).toLower() == key) return point.description;
    for (const QString &sentence : splitSentences(lesson.explanationText))
        if (sentence.toLower().contains(key)) return sentence;
    // When nothing matches, the fixed hint is returned, so the result is never empty.
    return term + QStringLiteral(" is an important word in this lesson. Read the highlighted sentence around it to "
                                 "understand how it is being used.");
}

QCoro::Task<> showTermDefinition(QWidget *context, LessonContent lesson, QString subjectLabel, QString term)
{
    // The guard detects whether the context widget was destroyed while a co_await was pending.
    QPointer<QWidget> guard(context);
    std::optional<GlossaryTerm> entry;
    // Any exception from loading or searching the glossary is swallowed, which leaves entry empty
    // and leads to the lesson's own definition.
    try {
        const GlossaryTerms terms = co_await GlossaryService::loadTerms();
        entry = GlossaryService::findTerm(*terms, term, subjectLabel);
    } catch (...) {
        // An unavailable glossary still leaves the lesson's own explanation.
    }
    // After the await, nothing is shown if the context is gone.
    if (!guard) co_return;
    if (entry) {
        // A glossary entry takes priority, and the lesson's fallback is then not built.
        co_await showGlossaryTermSheet(guard, *entry);
        co_return;
    }
    Navigator *navigator = Navigator::of(guard);
    // Without a navigator for the context, no sheet can be shown, so the coroutine ends quietly.
    if (!navigator) co_return;

    const QString definition = lessonDefinitionForTerm(lesson, term);
    QWidget *content = nullptr;
    // content starts null and is then used as the parent of the widgets below, so sheetColumn is
    // relied on to set it.
    QVBoxLayout *layout = sheetColumn(content, QStringLiteral("termDefinitionSheet"), 24, 0);
    auto *row = new QHBoxLayout;
    QLabel *title = wrapped(styledText(term, Typography::spec(TextStyle::HeadlineSmall).size, Typography::spec(TextStyle::HeadlineSmall).weight, QColor(), content));
    title->setObjectName(QStringLiteral("termTitle"));
    row->addWidget(title, 1);
    // The listen icon reads the term and then the definition, under a key made of the lesson id
    // and the term.
    row->addWidget(new InlineListenIcon(QStringLiteral("vocabulary_%1_%2").arg(lesson.id, term),
                                        term + QStringLiteral(". ") + definition, content));
    layout->addLayout(row);
    layout->addSpacing(12);
    QLabel *text = plainLabel(definition, content);
    text->setObjectName(QStringLiteral("termDefinition"));
    layout->addWidget(text);
    SheetOptions options;
    options.showDragHandle = true;
    options.name = QStringLiteral("termDefinition");
    // The coroutine finishes only when the bottom sheet does.
    co_await navigator->showBottomSheet(content, options);
}
