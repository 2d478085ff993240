/*
 * Builds the cards of an assessment page: a choice question whose rows are OptionChoice surfaces,
 * a free-text theory question, and a creation task with an optional simulation and a real-world
 * extension box. Each card lays itself out once in its constructor and is then redrawn by its show
 * method, which the page calls again whenever the answer state changes. Edits and choices reach
 * the page only through the callbacks passed in. The choice card owns its option rows and rebuilds
 * them only when the option order changes, while the verdict, rubric and read-only states follow
 * the flags given to show.
 */
#include "widgets/assessment_cards.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/haptics.h"
#include "ui/labels.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"
#include "widgets/exam_kit.h"
#include "widgets/growing_text_edit.h"
#include "widgets/simulation_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <tuple>

namespace assessment {

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kLightBlue = palette::kLightBlue;

} // namespace

cardkit::Surface *tintedBox(const QColor &colour, double alpha)
{
    auto *box = new cardkit::Surface;
    // The border always uses the colour at half opacity, whatever the fill alpha is: with the
    // default 0.10 the edge is five times as strong as the tint.
    box->setFill(withAlpha(colour, alpha));
    box->setBorder(withAlpha(colour, 0.5), 1);
    box->setRadius(10);
    return box;
}

QVBoxLayout *cardColumn(QWidget *card, int spacing)
{
    QVBoxLayout *column = authkit::column(card, spacing);
    // authkit::column leaves no margins, so these hold the content 16 pixels in from the sides and
    // 14 from the top and bottom.
    column->setContentsMargins(16, 14, 16, 14);
    return column;
}

void addBullets(QVBoxLayout *column, const QStringList &lines)
{
    // Each line becomes its own wrapped label with a bullet prefix, so a long rubric or checklist
    // entry wraps within the card.
    for (const QString &line : lines) column->addWidget(wrapped(styledText(u"• "_s + line, 14, QFont::Normal, &ColorScheme::onSurface)));
}

OptionChoice::OptionChoice(const QString &text, std::function<void()> onTap) : m_onTap(std::move(onTap))
{
    setObjectName(u"option"_s);
    setRadius(10);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel;
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    m_text = wrapped(styledText(text, 14, QFont::Normal, &ColorScheme::onSurface));
    row->addWidget(m_text, 1);
    // When the look changes, the last state is drawn again so that colours read from the scheme in
    // show follow the new look; before the first show m_look is empty and nothing is redrawn.
    followLook(this, [this] {
        if (!m_look.isEmpty()) show(m_shown[0], m_shown[1], m_shown[2], m_shown[3]);
    });
}

void OptionChoice::show(bool selected, bool correct, bool wrong, bool revealed)
{
    // Kept so the look-change handler can replay this exact call.
    m_shown = {selected, correct, wrong, revealed};
    QColor colour;
    QString icon;
    // Precedence is correct, then wrong, then selected, then plain: a revealed right answer that
    // was also chosen shows green with a tick rather than the selected look.
    if (correct) std::tie(m_look, colour, icon) = std::tuple(u"correct"_s, palette::colour(palette::kGreen), u"tick"_s);
    else if (wrong) std::tie(m_look, colour, icon) = std::tuple(u"wrong"_s, palette::colour(palette::kRed), u"cancel"_s);
    // The light look's indigo sits dim on the dark card, below the grey rings of the others: the dark look's
    // primary, its own indigo, reads above them.
    else if (selected) std::tie(m_look, colour, icon) = std::tuple(u"selected"_s, viewIsDark() ? viewScheme().primary : QColor(kMarkIndigo), u"radio_checked"_s);
    else std::tie(m_look, colour, icon) = std::tuple(u"plain"_s, viewScheme().onSurfaceVariant, u"radio_unchecked"_s);
    // The plain row takes scheme roles; every other look fills with its colour at 10% and edges it
    // 1.4 pixels wide.
    if (m_look == u"plain") {
        setFill(&ColorScheme::surface);
        setBorder(&ColorScheme::outlineVariant, 1);
    } else {
        setFill(withAlpha(colour, 0.10));
        setBorder(colour, 1.4);
    }
    m_icon->setPixmap(cardkit::icon(icon, 20, colour));
    // Once revealed, the row takes no taps, so the choice cannot change after the verdict; before
    // that each tap goes to the stored callback.
    setTapAction(revealed ? std::function<void()>() : m_onTap);
}

ChoiceQuestionCard::ChoiceQuestionCard(int number, const AssessmentChoiceQuestion &question, std::function<void(QString)> onChoose)
    : m_question(question), m_onChoose(std::move(onChoose))
{
    setObjectName(u"choice_"_s + question.id);
    auto *column = cardColumn(this);
    column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(question.prompt), 15, QFont::Bold, &ColorScheme::onSurface)));
    m_options = new QVBoxLayout;
    m_options->setSpacing(8);
    column->addLayout(m_options);
    m_verdictBox = new cardkit::Surface;
    auto *verdictColumn = cardColumn(m_verdictBox);
    verdictColumn->setContentsMargins(12, 10, 12, 10);
    m_verdict = wrapped(styledText({}, 14, QFont::Bold, &ColorScheme::onSurface));
    m_verdict->setObjectName(u"verdict"_s);
    verdictColumn->addWidget(m_verdict);
    column->addWidget(m_verdictBox);
}

void ChoiceQuestionCard::show(const QStringList &order, const std::optional<QString> &chosen, bool revealed)
{
    // Rows are rebuilt only when the order differs from the last one, so repeated calls with the
    // same order just restyle the existing rows.
    if (order != m_order) {
        qDeleteAll(m_rows);
        m_rows.clear();
        m_order = order;
        for (const QString &option : order) {
            // The option text is captured by value, so each row reports its own option even after
            // m_order is replaced.
            auto *row = new OptionChoice(option, [this, option] {
                Haptics::selectionClick();
                m_onChoose(option);
            });
            m_options->addWidget(row);
            m_rows.append(row);
        }
    }
    for (OptionChoice *row : m_rows) {
        // For example, with B chosen, A correct and revealed true, A shows correct, B shows wrong
        // and the rest are plain; with revealed false, only B shows selected.
        const bool selected = chosen && *chosen == row->text();
        const bool correct = revealed && m_question.isCorrect(row->text());
        row->show(selected, correct, revealed && selected && !correct, revealed);
    }
    // The verdict appears only after reveal and only if something was chosen; an unanswered
    // revealed question shows its green row but no verdict.
    const bool verdict = revealed && chosen.has_value();
    m_verdictBox->setVisible(verdict);
    if (!verdict) return;
    const bool right = m_question.isCorrect(*chosen);
    QStringList lines{right ? u"Correct."_s : u"Not correct. The correct answer is highlighted in green."_s};
    // Feedback for the chosen option is added on its own line only when it exists and is not
    // empty.
    if (const auto feedback = m_question.feedbackFor(*chosen); feedback && !feedback->isEmpty()) lines.append(*feedback);
    m_verdict->setText(lines.join(u'\n'));
    const QColor colour(right ? palette::kGreen : palette::kRed);
    m_verdictBox->setFill(withAlpha(colour, 0.10));
    m_verdictBox->setBorder(withAlpha(colour, 0.5), 1);
}

TheoryQuestionCard::TheoryQuestionCard(int number, const AssessmentTheoryQuestion &question, std::function<void()> onEdit) : m_id(question.id)
{
    setObjectName(u"theory_"_s + question.id);
    auto *column = cardColumn(this);
    column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(question.question), 15, QFont::Bold, &ColorScheme::onSurface)));
    m_answer = new GrowingTextEdit(u"Write your answer here..."_s, 3, 5);
    m_answer->setObjectName(u"answer"_s);
    // Every text change calls onEdit, so the page hears of each change to the answer.
    connect(m_answer, &QPlainTextEdit::textChanged, this, std::move(onEdit));
    column->addWidget(m_answer);
    m_rubric = new QWidget;
    auto *rubric = new QVBoxLayout(m_rubric);
    rubric->setContentsMargins(0, 4, 0, 0);
    rubric->addWidget(styledText(u"Teacher review guide:"_s, 14, QFont::Bold, &ColorScheme::onSurface));
    addBullets(rubric, question.rubric);
    column->addWidget(m_rubric);
}

// Submitting locks the answer and shows the rubric; show(false) hides the rubric and makes the
// answer editable again.
void TheoryQuestionCard::show(bool submitted)
{
    m_answer->setReadOnly(submitted);
    m_rubric->setVisible(submitted);
}

CreationTaskCard::CreationTaskCard(int number, const AssessmentCreationTask &task, std::function<void()> onEdit) : m_id(task.id)
{
    setObjectName(u"creation_"_s + task.id);
    auto *column = cardColumn(this);
    column->addWidget(wrapped(styledText(u"%1. %2"_s.arg(number).arg(task.title), 15, QFont::Bold, &ColorScheme::onSurface)));
    column->addWidget(wrapped(styledText(task.prompt, 14, QFont::Normal, &ColorScheme::onSurface)));
    // A task counts as an activity only when it names a non-empty simulation file; the simulation
    // is then shown, and the response is a short note rather than the whole document.
    const bool activity = task.simulationFile && !task.simulationFile->isEmpty();
    if (activity) column->addWidget(new SimulationView(*task.simulationFile, task.title));
    m_response = activity ? new GrowingTextEdit(u"Write the document title or a short note for your teacher..."_s, 2, 3)
                          : new GrowingTextEdit(u"Create your document text here..."_s, 7, 10);
    m_response->setObjectName(u"response"_s);
    // onEdit is copied rather than moved, because the checkbox handler below captures it too.
    connect(m_response, &QPlainTextEdit::textChanged, this, onEdit);
    column->addWidget(m_response);
    column->addWidget(styledText(u"Teacher checklist:"_s, 14, QFont::Bold, &ColorScheme::onSurface));
    addBullets(column, task.checklist);

    auto *extension = tintedBox(QColor(kLightBlue), 0.08);
    auto *ext = cardColumn(extension, 6);
    ext->addWidget(wrapped(styledText(u"Extension (recommended by your teacher)"_s, 12, QFont::Bold, QColor(kLightBlue))));
    ext->addWidget(wrapped(styledText(u"Before you submit, if you have access to a real computer or phone, try doing this same task there too — it shows you can use the real software, not just this app."_s,
                           13, QFont::Normal, &ColorScheme::onSurface)));
    // The box's own text would not wrap; a wrapped label beside it ticks the box too.
    const QString tickText = u"I also did a similar task in the real MS Word / Excel / PowerPoint (or Google equivalent) on a computer or phone, not just here in the app."_s;
    // The checkbox has no text of its own; its accessible name carries the full sentence.
    m_realWorld = new QCheckBox;
    m_realWorld->setObjectName(u"realWorld"_s);
    m_realWorld->setAccessibleName(tickText);
    m_tickLabel = wrapped(styledText(tickText, 13, QFont::Normal, &ColorScheme::onSurface));
    // The filter below lets a click on this label tick the box.
    m_tickLabel->installEventFilter(this);
    auto *tickRow = new QHBoxLayout;
    tickRow->setSpacing(8);
    tickRow->addWidget(m_realWorld, 0, Qt::AlignTop);
    tickRow->addWidget(m_tickLabel, 1);
    ext->addLayout(tickRow);
    // The where field is capped at 200 characters and is shown only while the box is ticked.
    auto *where = new TextField(u"Where did you do this?"_s);
    where->setObjectName(u"realWorldWhere"_s);
    where->setHintText(u"e.g. school computer lab, phone app, cyber café"_s);
    where->setMaxLength(200);
    m_where = where;
    ext->addWidget(m_where);
    // Each toggle matches the where field's visibility to the box and reports an edit, so ticking
    // and unticking both reach the page.
    connect(m_realWorld, &QCheckBox::toggled, this, [this, onEdit](bool) {
        m_where->setVisible(m_realWorld->isChecked());
        onEdit();
    });
    // Starts hidden because the box starts unticked, and the toggle handler runs only on the first
    // change.
    m_where->setVisible(false);
    column->addWidget(extension);
}

bool CreationTaskCard::eventFilter(QObject *watched, QEvent *event)
{
    // Toggles only on release and only while the box is enabled, so after show disables it on
    // submission, clicking the label changes nothing.
    if (watched == m_tickLabel && event->type() == QEvent::MouseButtonRelease && m_realWorld->isEnabled()) m_realWorld->toggle();
    return Card::eventFilter(watched, event);
}

void CreationTaskCard::show(bool submitted)
{
    m_response->setReadOnly(submitted);
    m_realWorld->setEnabled(!submitted);
    m_where->setReadOnly(submitted);
    // After submission a ticked box keeps its where field visible but read-only, and an unticked
    // one keeps it hidden.
    m_where->setVisible(m_realWorld->isChecked());
}

} // namespace assessment
