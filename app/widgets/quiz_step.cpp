/*
 * Builds the quiz step of a lesson: a card for the current question with spoken options, a
 * counter, a combo chip, a progress bar, Back and Next moves, the answer feedback and the result
 * sheet. QuizStep only reads its const QuizSession and reports each chosen option through the
 * answer handler. The view changes only when refresh or a move calls showQuestion, which rebuilds
 * the card and then updateChrome. When the way on falls below the visible part of the enclosing
 * scroll view while the chosen option is still in sight, followView floats a copy of the feedback
 * with the way on in a dock at the view's foot, and undockAnswer puts both back. Layout, resize
 * and scroll events are batched through queueFollow.
 */
#include "widgets/quiz_step.h"
#include "theme/current_look.h"

#include "services/lesson_progress.h"
#include "theme/color_scheme.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "widgets/lesson_sections.h"
#include "widgets/listen_controls.h"
#include "ui/labels.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

constexpr QRgb kCorrectBackground = palette::kMint;
constexpr QRgb kCorrectText = palette::kForestGreen;
constexpr QRgb kHintAmber = palette::kLightOrange;
constexpr QRgb kBrown = palette::kBrown;


QToolButton *compactButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(symbol);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// There are four cases. A right answer with no feedback gives "Correct", and with feedback F it
// gives "Correct." and F on the next line. A wrong answer with no feedback gives "Try again.
// Correct answer: " and the answer. A wrong answer with F, say with answer B, gives "Not quite.
// Correct answer: B." and then F on a new line. An option without feedback counts as empty
// feedback.
QString quizFeedbackText(const QuizQuestion &question, const QString &selected)
{
    const QString feedback = question.feedbackFor(selected).value_or(QString());
    if (selected == question.correctAnswer)
        return feedback.isEmpty() ? QStringLiteral("Correct") : QStringLiteral("Correct.\n") + feedback;
    if (feedback.isEmpty()) return QStringLiteral("Try again. Correct answer: ") + question.correctAnswer;
    return QStringLiteral("Not quite. Correct answer: ") + question.correctAnswer + QStringLiteral(".\n") + feedback;
}

QLabel *quizFeedbackLabel(const QuizQuestion &question, const QString &selected, double textScale, QWidget *parent)
{
    const bool right = selected == question.correctAnswer;
    // The colour is left unset here and supplied by the style sheet below: green on mint for a
    // right answer, the scheme's error container otherwise.
    QLabel *label = wrapped(styledText(quizFeedbackText(question, selected), 14 * textScale, 700, QColor(), parent));
    label->setObjectName(QStringLiteral("quizFeedback"));
    // The lambda reads viewScheme each time it runs, so the wrong-answer colours are those of the
    // look in force then. The right-answer colours are fixed palette values.
    styleFromLook(label, [right] {
        const QColor background = right ? palette::colour(kCorrectBackground) : viewScheme().errorContainer;
        const QColor foreground = right ? palette::colour(kCorrectText) : viewScheme().onErrorContainer;
        return QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 8px 10px;")
            .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb));
    });
    return label;
}

namespace {
// A text with its speaker at its right: the speaker is taller than a line, so the text moves down until the
// middle of its first line (which starts `firstLineTop` into it) is level with the speaker's middle.
void besideFirstLine(QHBoxLayout *row, QWidget *text, int firstLineTop, QWidget *speaker)
{
    // Worked example: a speaker 40 px high, a 20 px font and firstLineTop 0 give a line middle of
    // 10 and a top margin of 20 − 10 = 10. A speaker shorter than twice the line middle gives no
    // margin, because the margin never goes below zero.
    const int lineMiddle = firstLineTop + text->fontMetrics().height() / 2;
    // The speaker is polished first so that its size hint reflects its style before the margin is
    // worked out.
    speaker->ensurePolished();
    auto *holder = new QVBoxLayout;
    holder->setContentsMargins(0, std::max(0, speaker->sizeHint().height() / 2 - lineMiddle), 0, 0);
    holder->addWidget(text);
    // Where the speaker is the taller, the text keeps its own height at the top rather than centre in the row.
    holder->addStretch(1);
    row->addLayout(holder, 1);
    row->addWidget(speaker, 0, Qt::AlignTop);
}
} // namespace

QuizQuestionCard::QuizQuestionCard(int number, const QuizQuestion &question, const QStringList &options,
                                   const std::optional<QString> &selected, double textScale,
                                   std::function<void(const QString &)> onSelect, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quizQuestionCard"));
    const ColorScheme &c = viewScheme();
    styleFromLook(this, [] { return QStringLiteral("#quizQuestionCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(viewScheme().surfaceContainerLow.name(), viewScheme().outlineVariant.name()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    QLabel *text = wrapped(styledText(QStringLiteral("%1. %2").arg(number).arg(question.question),
                              Typography::spec(TextStyle::TitleSmall).size * textScale, 800, QColor(), this));
    text->setObjectName(QStringLiteral("questionText"));
    // The speaker reads the question followed by its options joined with commas, and is keyed by
    // the question text.
    besideFirstLine(top, text, 0, new InlineListenIcon(QStringLiteral("quiz_") + question.question,
                                                       question.question + QStringLiteral(" Options: ") + options.join(QStringLiteral(", ")) + QLatin1Char('.'),
                                                       this));
    layout->addLayout(top);
    layout->addSpacing(8);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (const QString &option : options) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        auto *radio = new WrappingRadioButton(option, this);
        radio->setFont(Typography::font(14 * textScale, 400));
        // Only the option equal to the stored answer starts checked; with no answer every radio
        // starts clear.
        radio->setChecked(selected && *selected == option);
        radio->setCursor(Qt::PointingHandCursor);
        m_group->addButton(radio);
        // The lambda keeps its own copy of the answer as it was when the card was built. Clicking
        // the option already chosen sends nothing, while any other option is reported even if the
        // question was answered before. No new feedback appears on this card until the step
        // rebuilds it.
        connect(radio, &QRadioButton::clicked, this, [option, selected, onSelect] {
            if (selected && *selected == option) return;
            onSelect(option);
        });
        besideFirstLine(row, radio, WrappingRadioButton::kTextTop,
                        new InlineListenIcon(QStringLiteral("quiz_option_%1_%2").arg(question.question, option), option, this));
        layout->addLayout(row);
    }

    // An unanswered card ends here, so it gets no feedback label for followView to float.
    if (!selected) return;
    layout->addSpacing(8);
    m_feedback = quizFeedbackLabel(question, *selected, textScale, this);
    // Hidden while a copy floats at the view's foot, its room kept so nothing under it moves.
    QSizePolicy policy = m_feedback->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_feedback->setSizePolicy(policy);
    layout->addWidget(m_feedback);
}

QAbstractButton *QuizQuestionCard::checkedOption() const
{
    // This is null while no option is checked.
    return m_group->checkedButton();
}

QList<QAbstractButton *> QuizQuestionCard::optionButtons() const
{
    return m_group->buttons();
}

QuizStep::QuizStep(const QuizSession *session, QuizAnswerHandler onAnswer, QWidget *parent)
    : QWidget(parent), m_session(session), m_onAnswer(std::move(onAnswer))
{
    setObjectName(QStringLiteral("quizStep"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new LessonPanel(glyph::quiz, QStringLiteral("Quick quiz"), this);
    layout->addWidget(m_panel);
    // With no questions only a message is shown and build never runs, so the chrome widgets are
    // never created. refresh checks for this before touching them.
    if (m_session->questions().isEmpty()) {
        m_panel->body()->addWidget(plainLabel(QStringLiteral("No questions in this lesson."), m_panel));
        return;
    }
    build();
    refresh();
}

void QuizStep::build()
{
    QVBoxLayout *body = m_panel->body();
    auto *tools = new QHBoxLayout;
    tools->addStretch(1);
    tools->addWidget(new NarrationSpeedButton(m_panel));
    tools->addSpacing(4);
    tools->addWidget(plainLabel(QStringLiteral("Text size"), m_panel, false));
    m_smaller = compactButton(glyph::textDecrease, m_panel);
    m_smaller->setToolTip(QStringLiteral("Decrease quiz text size"));
    m_smaller->setAccessibleName(QStringLiteral("Decrease quiz text size"));
    // The level is clamped in setTextSizeLevel, and updateChrome disables each button at its end
    // of the range.
    connect(m_smaller, &QToolButton::clicked, this, [this] { setTextSizeLevel(m_textSizeLevel - 1); });
    m_larger = compactButton(glyph::textIncrease, m_panel);
    connect(m_larger, &QToolButton::clicked, this, [this] { setTextSizeLevel(m_textSizeLevel + 1); });
    tools->addWidget(m_smaller);
    tools->addWidget(m_larger);
    body->addLayout(tools);
    body->addSpacing(10);

    auto *counterRow = new QHBoxLayout;
    auto *counterColumn = new QVBoxLayout;
    counterColumn->setSpacing(2);
    m_counter = wrapped(styledText(QString(), Typography::spec(TextStyle::BodyMedium).size, 800, QColor(), m_panel));
    m_counter->setObjectName(QStringLiteral("quizCounter"));
    counterColumn->addWidget(m_counter);
    m_sampled = wrapped(styledText(QString(), Typography::spec(TextStyle::BodySmall).size, 400, &ColorScheme::onSurfaceVariant, m_panel));
    m_sampled->setObjectName(QStringLiteral("quizSampled"));
    counterColumn->addWidget(m_sampled);
    counterRow->addLayout(counterColumn, 1);
    // The combo chip keeps fixed palette colours in both looks, unlike the progress bar below,
    // whose style follows the look.
    m_combo = wrapped(styledText(QString(), 12, 900, palette::colour(kBrown), m_panel));
    m_combo->setObjectName(QStringLiteral("comboChip"));
    QColor border = palette::colour(palette::kYellowAmber);
    border = withAlpha(border, 0.5);
    m_combo->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 4px 10px;")
                               .arg(palette::css(kBrown), palette::css(palette::kPaleAmber), border.name(QColor::HexArgb)));
    m_combo->setWordWrap(false);
    counterRow->addWidget(m_combo, 0, Qt::AlignTop);
    body->addLayout(counterRow);
    body->addSpacing(6);

    m_progress = new QProgressBar(m_panel);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(7);
    styleFromLook(m_progress, [] { return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(viewScheme().surfaceContainerHighest.name(), viewScheme().primary.name()); });
    body->addWidget(m_progress);
    body->addSpacing(14);

    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 14);
    body->addLayout(m_cardSlot);

    m_moves = new QWidget(m_panel);
    auto *moves = new QHBoxLayout(m_moves);
    moves->setContentsMargins(0, 10, 0, 0);
    m_back = new TextButton(QStringLiteral("Back"), m_moves);
    // Both moves go through showQuestion, which clamps the index and animates the new card in.
    connect(m_back, &QPushButton::clicked, this, [this] { showQuestion(m_index - 1, true); });
    m_next = new FilledButton(QStringLiteral("Next question ") + glyph::forward, m_moves);
    m_next->setObjectName(QStringLiteral("nextQuestion"));
    connect(m_next, &QPushButton::clicked, this, [this] { showQuestion(m_index + 1, true); });
    moves->addWidget(m_back);
    moves->addStretch(1);
    moves->addWidget(m_next);
    body->addWidget(m_moves);

    m_allAnswered = wrapped(styledText(QStringLiteral("All questions answered — your result is ready."), 13, 400, QColor(Qt::gray), m_panel));
    m_allAnswered->setAlignment(Qt::AlignCenter);
    m_allAnswered->setContentsMargins(0, 10, 0, 0);
    body->addWidget(m_allAnswered);
    // Their moves and resizes queue a follow, since their place decides whether the answer floats.
    m_moves->installEventFilter(this);
    m_allAnswered->installEventFilter(this);
}

void QuizStep::refresh()
{
    if (m_session->questions().isEmpty()) return;
    if (m_generation != m_session->generation()) {
        // A retake: its first question, at the text size chosen so far.
        m_generation = m_session->generation();
        showQuestion(0, false);
        return;
    }
    // Otherwise the current question is rebuilt in place, which picks up a new answer, its
    // feedback and the combo.
    showQuestion(m_index, false);
}

void QuizStep::showQuestion(int index, bool animate)
{
    const int n = int(m_session->questions().size());
    // An index out of range is pulled to the nearest question. This needs at least one question,
    // and both the constructor and refresh return early without one.
    m_index = std::clamp(index, 0, n - 1);
    const int position = m_index;
    const auto selected = m_session->selectedAnswers().constFind(position);
    const std::optional<QString> answer =
        selected == m_session->selectedAnswers().constEnd() ? std::nullopt : std::optional<QString>(*selected);
    // The feedback goes back into its card before the card goes.
    undockAnswer();
    if (m_card) {
        // The old card may be the sender of this very selection: hidden now, deleted later.
        m_card->hide();
        m_cardSlot->removeWidget(m_card);
        m_card->deleteLater();
    }
    // The card is numbered from 1. Its answer callback captures position rather than m_index, so
    // an answer goes to the question the card shows.
    m_card = new QuizQuestionCard(position + 1, m_session->questions()[position], m_session->options()[position], answer,
                                  textScale(),
                                  [this, position](const QString &option) { m_onAnswer(position, option); }, m_panel);
    m_card->installEventFilter(this);
    m_cardSlot->addWidget(m_card);
    // Shown at once: a card shown later would leave the page a pass without it, and a page scrolled to its
    // end would be pulled up under the pointer.
    m_card->show();
    if (animate) slideFadeIn(m_card);
    updateChrome();
}

void QuizStep::setTextSizeLevel(int level)
{
    // The level is clamped to 0..kMaxTextSizeLevel, then the current card is rebuilt at the new
    // textScale without animation; the index and answer are kept.
    m_textSizeLevel = std::clamp(level, 0, kMaxTextSizeLevel);
    showQuestion(m_index, false);
}

void QuizStep::updateChrome()
{
    const int n = int(m_session->questions().size());
    const int total = m_session->lessonQuestionCount();
    const bool answered = m_session->selectedAnswers().contains(m_index);
    const bool last = m_index == n - 1;

    m_smaller->setEnabled(m_textSizeLevel > 0);
    const bool atMax = m_textSizeLevel >= kMaxTextSizeLevel;
    m_larger->setEnabled(!atMax);
    const QString largerTip = atMax ? QStringLiteral("Maximum quiz text size") : QStringLiteral("Increase quiz text size");
    m_larger->setToolTip(largerTip);
    m_larger->setAccessibleName(largerTip);

    m_counter->setText(QStringLiteral("Question %1 of %2").arg(m_index + 1).arg(n));
    // The sampled line shows only when the session asks fewer questions than the lesson holds,
    // e.g. 5 of 12.
    m_sampled->setVisible(n < total);
    m_sampled->setText(QStringLiteral("Sampled from %1 questions in this lesson").arg(total));
    const int combo = m_session->combo();
    // The chip appears only from a combo of 2 upwards.
    m_combo->setVisible(combo >= 2);
    m_combo->setText(QStringLiteral("🔥 %1 in a row").arg(combo));
    // The range is 0..n with the current position as value, so question 3 of 5 fills three fifths.
    m_progress->setRange(0, n);
    m_progress->setValue(m_index + 1);

    // Back and Next show only once the current question has an answer and it is not the last one;
    // the last answered question shows the closing line instead. Back is also hidden on the first
    // question.
    m_moves->setVisible(answered && !last);
    m_back->setVisible(m_index > 0);
    m_allAnswered->setVisible(answered && last);
    // The way on may have just appeared or gone, so whether the answer should float is checked
    // again.
    queueFollow();
}

QWidget *QuizStep::wayOn() const
{
    // isHidden reflects the widget's own hidden flag, not its ancestors', so this works even while
    // the step itself is off screen.
    if (!m_moves->isHidden()) return m_moves;
    if (!m_allAnswered->isHidden()) return m_allAnswered;
    return nullptr;
}

QScrollArea *QuizStep::scrollArea()
{
    // The area is found once and cached, so the scroll bar connection and the viewport filter are
    // set up only once.
    if (m_area) return m_area;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        // This walks up the parents to the nearest scroll area whose content widget holds this
        // step, and passes over a scroll area that holds it any other way.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
        m_area = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &QuizStep::followView);
        area->viewport()->installEventFilter(this);
        break;
    }
    return m_area;
}

bool QuizStep::eventFilter(QObject *watched, QEvent *event)
{
    // The view's size, or the card and the way on settling (a label's style and size come as it is shown).
    const QEvent::Type type = event->type();
    if ((m_area && watched == m_area->viewport() && type == QEvent::Resize)
        || ((watched == m_card || watched == m_moves || watched == m_allAnswered) && (type == QEvent::Move || type == QEvent::Resize)))
        queueFollow();
    // Events are only observed here, never consumed.
    return QWidget::eventFilter(watched, event);
}

void QuizStep::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    queueFollow();
}

void QuizStep::queueFollow()
{
    // However many events arrive before the queued call runs, followView runs once.
    if (m_followQueued) return;
    m_followQueued = true;
    // Once the layouts have placed what the answer brought; still before the page paints.
    QMetaObject::invokeMethod(this, [this] {
        m_followQueued = false;
        // Pending layout requests are delivered first, so the geometry measured below is the
        // settled one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        followView();
    }, Qt::QueuedConnection);
}

void QuizStep::followView()
{
    // While docked, the widget already in the dock is the one followed.
    QWidget *way = m_dockedWayOn ? m_dockedWayOn.data() : wayOn();
    QScrollArea *area = scrollArea();
    // With no way on, no scroll view, no feedback on the card, or the step hidden, anything
    // floating goes back into place.
    if (!way || !area || !m_card || !m_card->feedback() || !isVisible()) {
        undockAnswer();
        return;
    }
    QWidget *viewport = area->viewport();
    // The foot is the viewport's bottom moved up by the cover m_footCover reports, mapped into
    // this widget through the window. No callback, or a negative value, means the very bottom.
    const int cover = m_footCover ? std::max(0, m_footCover()) : 0;
    const int foot = mapFrom(window(), viewport->mapTo(window(), QPoint(0, viewport->height() - cover))).y();
    // While docked, the placeholder room marks where the way on belongs, so its bottom is measured
    // instead.
    const QWidget *place = m_wayOnRoom ? m_wayOnRoom.data() : way;
    const int placeBottom = place->mapTo(this, QPoint(0, place->height())).y();
    // Floating only while the student is at the question (the chosen option shows) and its answer's own
    // place is below the view; a question scrolled out of sight is left as it is.
    const QAbstractButton *chosen = m_card->checkedOption();
    const QWidget *at = chosen ? static_cast<const QWidget *>(chosen) : m_card;
    const int chosenBottom = at->mapTo(this, QPoint(0, at->height())).y();
    // Worked example: with the foot at 600, the way on's place ending at 720 and the chosen option
    // ending at 450, the answer floats. Once scrolling brings the place's bottom to 600 or above,
    // or the chosen option below 600, it goes back.
    if (placeBottom > foot && chosenBottom <= foot)
        dockAnswer();
    else
        undockAnswer();
    if (!m_dockedWayOn) return;
    const QRect card(m_card->mapTo(this, QPoint()), m_card->size());
    // Side by side where there is room, so it covers as little of the page as it can.
    auto *column = static_cast<QBoxLayout *>(m_dock->layout());
    // A card at least kDockRowWidth wide puts the feedback and the way on side by side, with the
    // way on aligned to the bottom; a narrower card stacks them.
    const bool row = card.width() >= kDockRowWidth;
    column->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    column->setSpacing(row ? 12 : 0);
    column->setAlignment(m_dockedWayOn, row ? Qt::AlignBottom : Qt::Alignment());
    // The dock takes the card's x and width and sits with its bottom on the foot, at the height
    // its content needs for that width.
    const int height = m_dock->hasHeightForWidth() ? m_dock->heightForWidth(card.width()) : m_dock->sizeHint().height();
    m_dock->setGeometry(card.x(), foot - height, card.width(), height);
    // The dock is raised above its siblings so the page beneath does not paint over it.
    m_dock->raise();
}

void QuizStep::dockAnswer()
{
    // This does nothing while already docked, or when neither way on is showing.
    if (m_dockedWayOn) return;
    QLabel *feedback = m_card->feedback();
    QWidget *way = wayOn();
    if (!way) return;
    // The dock frame is built on first use and kept, hidden, between floats.
    if (!m_dock) {
        m_dock = new QFrame(this);
        m_dock->setObjectName(QStringLiteral("quizAnswerDock"));
        styleFromLook(m_dock, [] { return QStringLiteral("#quizAnswerDock { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                      .arg(viewScheme().surfaceContainerLow.name(), viewScheme().outlineVariant.name()); });
        auto *shadow = new QGraphicsDropShadowEffect(m_dock);
        shadow->setColor(QColor(0, 0, 0, 40));
        // The shadow falls upward, since the dock sits at the bottom of the view.
        shadow->setOffset(0, -2);
        shadow->setBlurRadius(10);
        m_dock->setGraphicsEffect(shadow);
        auto *column = new QBoxLayout(QBoxLayout::TopToBottom, m_dock);
        // The card's own side padding.
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(0);
    }
    // The way on keeps its room where it was, so nothing on the page moves as it leaves or comes back; the
    // feedback stays in its card, hidden with its room kept, while a copy of it floats.
    way->ensurePolished();
    m_wayOnRoom = new QWidget;
    // The room takes the taller of the way on's current height and the height it asks for, so it
    // is not too short before the way on has been laid out.
    m_wayOnRoom->setFixedHeight(std::max(way->height(), way->hasHeightForWidth() ? way->heightForWidth(way->width()) : way->sizeHint().height()));
    // replaceWidget hands back the layout item that held the way on; only that item is deleted,
    // and the widget lives on.
    delete m_panel->body()->replaceWidget(way, m_wayOnRoom);
    // In its place and shown at once: a room shown later would leave the page a pass without it.
    m_wayOnRoom->setGeometry(way->geometry());
    m_wayOnRoom->show();
    auto *copy = quizFeedbackLabel(m_session->questions()[m_index], m_session->selectedAnswers().value(m_index),
                                   textScale(), m_dock);
    // The copy takes the dock's spare room (stretch 1) beside or above the way on.
    static_cast<QBoxLayout *>(m_dock->layout())->addWidget(copy, 1);
    m_dock->layout()->addWidget(way);
    feedback->hide();
    // Adding the way on to the dock's layout reparents it, and a reparented widget is hidden, so
    // it is shown again here.
    way->show();
    m_dockedFeedback = copy;
    m_dockedWayOn = way;
    m_dock->show();
}

void QuizStep::undockAnswer()
{
    if (!m_dockedWayOn) return;
    // The floating copy is destroyed; the next dock builds a fresh one.
    delete m_dockedFeedback;
    if (m_card && m_card->feedback()) m_card->feedback()->show();
    // This reverses dockAnswer. The way on goes back into the body in the room's place, takes the
    // room's geometry at once so it shows where the room was before the next layout pass, and then
    // the room is deleted.
    delete m_panel->body()->replaceWidget(m_wayOnRoom, m_dockedWayOn);
    m_dockedWayOn->setGeometry(m_wayOnRoom->geometry());
    m_dockedWayOn->show();
    delete m_wayOnRoom;
    m_dockedWayOn = nullptr;
    m_dock->hide();
}

namespace {

constexpr QRgb kStatsFill = palette::kMist;

// The result sheet's own fill, in the look shown.
QColor sheetFill()
{
    return viewScheme().surfaceContainerLow;
}

// A colour of the result on the sheet, given exactly in the light look and made to read in the dark one.
QLabel *onSheet(const QString &text, double size, int weight, QRgb colour, QWidget *sheet)
{
    return givenText(text, size, weight, palette::colour(colour), sheet, LookColour(sheetFill));
}

QLabel *glyphOnSheet(const QString &symbol, int size, QRgb colour, QWidget *sheet)
{
    return givenGlyph(symbol, size, palette::colour(colour), sheet, LookColour(sheetFill));
}

QLabel *iconOnSheet(const QString &name, int size, QRgb colour, QWidget *sheet)
{
    return givenIcon(name, size, palette::colour(colour), sheet, LookColour(sheetFill));
}

// The stats' box keeps its fill in both looks: its icons keep their given colours, and its text takes an ink
// that reads on the fill.
QWidget *summaryStat(QLabel *icon, const QString &text, QWidget *parent)
{
    auto *stat = new QWidget(parent);
    auto *row = new QHBoxLayout(stat);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon);
    // The text ink is chosen to read on the fixed stats fill, so it does not follow the look.
    QLabel *label = wrapped(styledText(text, 12.5, 700, inkOn(palette::colour(kStatsFill)), stat));
    label->setObjectName(QStringLiteral("summaryStat"));
    row->addWidget(label, 1);
    return stat;
}

// A note's icon: the brown of the notes where it reads on the note's fill.
QColor noteInk(QRgb background)
{
    return inkOn(palette::colour(background), palette::colour(kBrown));
}

QWidget *note(QLabel *icon, QRgb background, const QString &text, const QString &name, QWidget *parent)
{
    const QColor fill = palette::colour(background);
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    // The id selector confines the fill and radius to the box itself, so the icon and label inside
    // do not take them.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(name, cssArgb(fill)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(icon);
    QLabel *label = plainLabel(text, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssArgb(inkOn(fill))));
    row->addWidget(label, 1);
    return box;
}

} // namespace

QWidget *quizResultSheet(const QuizCompletion &result, qint64 streakDays)
{
    // perfect compares the raw counts; newBest compares the best score before this attempt with
    // the best after it.
    const bool perfect = result.correct == result.total;
    const bool newBest = result.previousBestScore < result.bestScore;

    QWidget *sheet = nullptr;
    QVBoxLayout *layout = sheetColumn(sheet, QStringLiteral("quizResultSheet"), 20, 8);

    auto *heading = new QHBoxLayout;
    heading->addWidget(perfect ? iconOnSheet(QStringLiteral("trophy"), 26, kHintAmber, sheet)
                               : glyphOnSheet(glyph::checkCircle, 26, palette::kBrightGreen, sheet));
    QLabel *title = wrapped(styledText(perfect ? QStringLiteral("Excellent!") : QStringLiteral("Quiz complete"),
                               Typography::spec(TextStyle::TitleLarge).size, 800, QColor(), sheet));
    title->setObjectName(QStringLiteral("resultTitle"));
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    layout->addWidget(wrapped(styledText(result.lessonTitle, 13, 400, &ColorScheme::onSurfaceVariant, sheet)));

    QLabel *score = wrapped(onSheet(QStringLiteral("%1 / %2").arg(result.correct).arg(result.total), 40, 800,
                                    perfect ? kHintAmber : palette::kIndigo, sheet));
    score->setObjectName(QStringLiteral("resultScore"));
    score->setAlignment(Qt::AlignCenter);
    layout->addWidget(score);
    QLabel *correct = plainLabel(QStringLiteral("correct"), sheet);
    correct->setAlignment(Qt::AlignCenter);
    layout->addWidget(correct);

    auto *firstTry = new QHBoxLayout;
    firstTry->addStretch(1);
    firstTry->addWidget(plainLabel(QStringLiteral("First try: %1/%2 · ").arg(result.firstTryCorrect).arg(result.total), sheet, false));
    QLabel *mastery = wrapped(onSheet(result.mastered ? QStringLiteral("Mastery achieved") : QStringLiteral("Keep practising"),
                                      Typography::spec(TextStyle::BodyMedium).size, 700, result.mastered ? kCorrectText : kBrown, sheet));
    mastery->setObjectName(QStringLiteral("resultMastery"));
    firstTry->addWidget(mastery);
    firstTry->addStretch(1);
    layout->addLayout(firstTry);

    // There are three star slots: with 2 filled, the row is two solid stars and then one outline
    // star.
    const int filled = LessonProgress::stars(result.correct, result.total);
    QString stars;
    for (int i = 0; i < 3; ++i) stars += i < filled ? glyph::star : glyph::starOutline;
    QLabel *starRow = wrapped(givenText(stars, 30, 400, palette::colour(kHintAmber), sheet, LookColour(sheetFill), 3.0));
    starRow->setObjectName(QStringLiteral("resultStars"));
    starRow->setAlignment(Qt::AlignCenter);
    layout->addWidget(starRow);

    auto *stats = new QFrame(sheet);
    stats->setObjectName(QStringLiteral("resultStats"));
    stats->setStyleSheet(QStringLiteral("#resultStats { background: %1; border-radius: 10px; }").arg(palette::css(kStatsFill)));
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(12, 10, 12, 10);
    statsRow->addWidget(summaryStat(givenGlyph(glyph::bolt, 18, palette::colour(palette::kDarkAmber)),
                                    QStringLiteral("+%1 XP").arg(QuizSession::kXpPerCorrect * result.correct), stats));
    statsRow->addWidget(summaryStat(givenIcon(QStringLiteral("flame"), 18, palette::colour(palette::kOrange)),
                                    QStringLiteral("%1-day streak").arg(streakDays), stats));
    layout->addWidget(stats);

    // The new-best note shows only when the score is not perfect, so a perfect score gets the
    // perfect note alone.
    if (newBest && !perfect)
        layout->addWidget(note(glyphLabel(glyph::trendUp, 18, noteInk(palette::kPaleAmber)), palette::kPaleAmber,
                               QStringLiteral("New best score! Previous: %1/%2").arg(result.previousBestScore).arg(result.total),
                               QStringLiteral("newBestNote"), sheet));
    if (perfect)
        layout->addWidget(note(iconLabel(QStringLiteral("trophy"), 18, noteInk(palette::kPaleGreen)), palette::kPaleGreen,
                               QStringLiteral("Perfect score — great work!"),
                               QStringLiteral("perfectNote"), sheet));

    auto *back = new FilledButton(QStringLiteral("Back to topics"), sheet);
    back->setObjectName(QStringLiteral("backToTopics"));
    // Each button closes the sheet's route with a key naming the choice: back, review or retake.
    QObject::connect(back, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet, QStringLiteral("back")); });
    layout->addWidget(back);
    auto *pair = new QHBoxLayout;
    auto *review = new OutlinedButton(QStringLiteral("Review answers"), sheet);
    review->setObjectName(QStringLiteral("reviewAnswers"));
    QObject::connect(review, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet, QStringLiteral("review")); });
    auto *retake = new OutlinedButton(QStringLiteral("Retake"), sheet);
    retake->setObjectName(QStringLiteral("retakeQuiz"));
    QObject::connect(retake, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet, QStringLiteral("retake")); });
    pair->addWidget(review);
    pair->addWidget(retake);
    layout->addLayout(pair);
    return sheet;
}
