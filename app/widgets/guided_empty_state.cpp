/*
 * Builds what an empty tutor chat shows. EmptyState reads an EmptyStateInput once in its
 * constructor. The mode picks the icon, heading, intro line and start controls; objectives feed an
 * ObjectivesCard, and saved question pairs feed an OfflineQuestionsCard of tappable rows. Each
 * button copies the callbacks it needs, so nothing refers to the input after the constructor
 * returns. Everything sits in a vertical scroll area whose page follows the viewport's width, so
 * tall content scrolls down and text wraps instead of scrolling sideways.
 */
#include "widgets/guided_empty_state.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/labels.h"
#include "ui/text_elide.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace guided {

namespace {

// Wrapped text cut to a number of lines with an ellipsis, recut whenever the width changes.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(QString text, int lines, QWidget *parent) : QLabel(parent), m_full(std::move(text)), m_lines(lines)
    {
        // Plain text keeps markup in a question from being rendered. With the Ignored horizontal
        // policy the layout decides the width, and resizeEvent cuts the text to that width.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The full text stays available as a tooltip. It is escaped so any markup in it shows
        // literally.
        setToolTip(m_full.toHtmlEscaped());
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Always cuts from the full text, so widening the label brings back words that an earlier,
        // narrower cut removed.
        const QString cut = elideToLines(m_full, font(), contentsRect().width(), m_lines);
        // Compares first, so an unchanged cut skips setText and the relayout that would follow.
        if (cut != text()) setText(cut);
    }
    // A zero minimum width lets the row squeeze the label below its text's width. The minimum
    // height still comes from QLabel.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

private:
    QString m_full;
    int m_lines;
};

// A row that reacts to a tap anywhere on it, sized by its layout.
class TapRow : public QFrame {
    Q_OBJECT
public:
    explicit TapRow(QWidget *parent) : QFrame(parent)
    {
        // A styled background lets the row's style sheet paint its fill, and WA_Hover turns on the
        // :hover state the sheet uses.
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets rows be reached by Tab as well as by click, which keyPressEvent relies
        // on.
        setFocusPolicy(Qt::StrongFocus);
    }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Fires only when the left button is released inside the row, so a press dragged off the
        // row does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return, Enter and Space act as a tap. Other keys go to QFrame, so focus movement keeps
        // working.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) emit clicked();
        else QFrame::keyPressEvent(event);
    }
};

QLabel *centred(QLabel *label)
{
    // Returns the same label so the call can wrap wrapped(...) inline.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// ---- Cards

ObjectivesCard::ObjectivesCard(const QStringList &objectives, QWidget *parent) : QFrame(parent)
{
    const TutorLook l = tutorLook();
    styleTutorCard(this, QStringLiteral("objectivesCard"), l.paleBlue, l.blueBorder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(tutorIconName(QStringLiteral("flag")), 18, l.accent, this));
    // Stretch factor 1 gives the heading the width left beside the icon, so it wraps there.
    head->addWidget(wrapped(styledText(tr("By the end, you'll be able to"), 14, 700, l.accent, this)), 1);
    layout->addLayout(head);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (int i = 0; i < objectives.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Numbers start at 1, so the first objective shows "1".
        auto *number = new QLabel(QString::number(i + 1), this);
        number->setObjectName(QStringLiteral("objectiveNumber"));
        number->setAlignment(Qt::AlignCenter);
        // A 22 px square with an 11 px border radius draws as a circle.
        number->setFixedSize(22, 22);
        number->setFont(Typography::font(11.5, 700));
        number->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px;").arg(palette::css(palette::kWhite), palette::css(kIndigo)));
        // Top alignment keeps the number beside the first line when the objective wraps onto more
        // lines.
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel *text = wrapped(styledText(objectives[i], 13.5, 400, &ColorScheme::onSurface, this));
        text->setObjectName(QStringLiteral("objectiveText"));
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    layout->addLayout(rows);
}

OfflineQuestionsCard::OfflineQuestionsCard(const QList<CommonQuestion> &questions, std::function<void(const CommonQuestion &)> open,
                                           QWidget *parent)
    : QFrame(parent)
{
    const TutorLook l = tutorLook();
    styleTutorCard(this, QStringLiteral("offlineQuestionsCard"), l.paleBlue, l.blueBorder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(tutorIconName(QStringLiteral("bolt")), 18, l.accent, this));
    head->addWidget(wrapped(styledText(tr("Previously asked · works offline"), 14, 700, l.accent, this)), 1);
    layout->addLayout(head);
    // Shows at most the first kMaxRows (5) questions. Eight questions give five rows, and an empty
    // list leaves only the heading.
    for (const CommonQuestion &pair : questions.mid(0, kMaxRows)) {
        auto *row = new TapRow(this);
        row->setObjectName(QStringLiteral("offlineQuestion"));
        row->setAccessibleName(pair.question);
        row->setStyleSheet(QStringLiteral("#offlineQuestion { border: none; border-radius: 8px; background: transparent; }"
                                          " #offlineQuestion:hover { background: %1; }")
                               .arg(cssRgba(QColor(l.accent.red(), l.accent.green(), l.accent.blue(), 20))));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 8, 0, 8);
        rowLayout->setSpacing(8);
        // Each question is cut to two lines. The full text stays in the tooltip and in the row's
        // accessible name.
        auto *question = new ClampedLabel(pair.question, 2, row);
        question->setObjectName(QStringLiteral("offlineQuestionText"));
        question->setFont(Typography::font(13.5, 400));
        styleFromLook(question, [] { return QStringLiteral("color: %1;").arg(cssRgba(viewScheme().onSurface)); });
        rowLayout->addWidget(question, 1);
        rowLayout->addWidget(iconLabel(tutorIconName(QStringLiteral("chevron_right")), 18, l.accent, row));
        // The pair is captured by value, so each row keeps its own question after the input list
        // is gone.
        connect(row, &TapRow::clicked, this, [open, pair] { open(pair); });
        layout->addWidget(row);
    }
}

// ---- Empty state

EmptyState::EmptyState(EmptyStateInput in, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tutorEmptyState"));
    const TutorLook l = tutorLook();
    // Any mode other than quiz or session falls through to the layout for lesson questions.
    const bool quiz = in.mode == kGuidedQuiz;
    const bool session = in.mode == kGuidedSession;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page resizes with the viewport and sideways scrolling is off, so the content wraps to
    // the available width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 24, 20, 24);
    auto *column = new QWidget(page);
    // Caps the content column at 560 px in wide windows.
    column->setMaximumWidth(560);
    centre->addWidget(column);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    col->addWidget(iconLabel(tutorIconName(quiz ? QStringLiteral("quiz") : QStringLiteral("sparkle")), 48, l.accent, column), 0, Qt::AlignHCenter);
    // Quiz wins first, then session; any other mode gets the lesson-question heading.
    const QString heading = quiz ? tr("Ready for your quiz?") : session ? tr("Let's learn this topic") : tr("Ask a question about this lesson");
    QLabel *title = centred(wrapped(styledText(heading, 20, 700, &ColorScheme::onSurface, column)));
    title->setObjectName(QStringLiteral("emptyHeading"));
    col->addWidget(title);
    QString line;
    if (quiz)
        line = tr("I'll ask you questions covering every objective below and score each answer as you go — type real answers, "
                  "there's no multiple choice.");
    else if (session)
        line = tr("I'll teach it, check your understanding, then go over anything you found tricky.");
    // Only quiz and session modes have an intro line; otherwise line stays empty and nothing is
    // added.
    if (!line.isEmpty()) col->addWidget(centred(wrapped(styledText(line, 14, 400, l.muted, column))));
    // The objectives card appears only in quiz or session mode, and only with at least one
    // objective.
    if ((quiz || session) && !in.objectives.isEmpty()) col->addWidget(new ObjectivesCard(in.objectives, column));

    // Copied once so each button's lambda holds its own SendAction and not a reference into in.
    const SendAction send = in.send;
    if (quiz) {
        auto *start = new FilledButton(tr("Start quiz"), column);
        start->setObjectName(QStringLiteral("startQuizButton"));
        connect(start, &QPushButton::clicked, this, [send] { send(QStringLiteral("Start the quiz")); });
        col->addWidget(start);
    } else if (session) {
        for (const QString &prompt : in.starterPrompts) {
            // The label shows literalButtonText of the prompt, while the accessible name and the
            // sent text keep the prompt itself.
            auto *button = new OutlinedButton(literalButtonText(prompt), column);
            button->setAccessibleName(prompt);
            button->setObjectName(QStringLiteral("starterPrompt"));
            connect(button, &QPushButton::clicked, this, [send, prompt] { send(prompt); });
            col->addWidget(button);
        }
        auto *start = new FilledButton(tr("Start"), column);
        start->setObjectName(QStringLiteral("startSessionButton"));
        connect(start, &QPushButton::clicked, this, [send] { send(QStringLiteral("Teach me this topic")); });
        col->addWidget(start);
        // The quiz button needs both a startQuiz callback and at least one objective; otherwise
        // neither it nor the last score is shown.
        if (in.startQuiz && !in.objectives.isEmpty()) {
            auto *quizButton = new OutlinedButton(tr("Quiz me on this topic"), column);
            quizButton->setObjectName(QStringLiteral("emptyQuizButton"));
            quizButton->setIcon(tutorIcon(QStringLiteral("quiz"), l.accent, 18));
            const auto startQuiz = in.startQuiz;
            connect(quizButton, &QPushButton::clicked, this, [startQuiz] { startQuiz(); });
            col->addWidget(quizButton);
            if (in.lastAttempt) {
                // A lastAttempt of {7.5, 10} shows "Last score: 7.5/10", and a whole 8.0 shows
                // "8/10".
                QLabel *last = centred(wrapped(styledText(
                    tr("Last score: ") + formatScore(in.lastAttempt->first) + QLatin1Char('/') + QString::number(in.lastAttempt->second),
                    13, 600, l.muted, column)));
                last->setObjectName(QStringLiteral("lastScore"));
                col->addWidget(last);
            }
        }
    } else if (!in.starterPrompts.isEmpty()) {
        auto *prompts = new QWidget(column);
        prompts->setObjectName(QStringLiteral("starterPrompts"));
        // Lesson mode lays its prompts out as chips in a flow layout, with 8 px gaps and each line
        // centred.
        auto *flow = new FlowLayout(8, 8, prompts);
        flow->setLinesCentred(true);
        for (const QString &prompt : in.starterPrompts) {
            QPushButton *button = tutorChip(prompt, 12.5, QStringLiteral("starterPrompt"), prompts);
            connect(button, &QPushButton::clicked, this, [send, prompt] { send(prompt); });
            flow->addWidget(button);
        }
        col->addWidget(prompts);
    }
    // The offline card appears in every mode whenever there are saved questions, after an extra 8
    // px gap.
    if (!in.offlineQuestions.isEmpty()) {
        col->addSpacing(8);
        col->addWidget(new OfflineQuestionsCard(in.offlineQuestions, in.openOffline, column));
    }
    // The trailing stretch keeps the content at the top when the page is taller than it.
    col->addStretch(1);
    // The filled page goes to the scroll area, which takes ownership of it.
    scroll->setWidget(page);
}

} // namespace guided

#include "guided_empty_state.moc"
