/*
 * Runs a daily review session: it asks ReviewService to prepare the due queue, keeps at most
 * kSessionSize entries and walks them one at a time. The state lives in members (m_loading,
 * m_loadFailed, m_finished, m_index, m_chosen, m_right), and rebuild turns it into exactly one
 * body view under the app bar, which can be a spinner, a failure page, a caught-up page, the end
 * summary or the question page, replacing the previous view. Both a tap on an option tile and a
 * swipe of the question card go through choose, which stores the answer in the background. next
 * either moves on or finishes the session and records it with the daily quest service.
 */
#include "screens/daily_review_screen.h"

#include "theme/current_look.h"
#include "services/daily_quest_service.h"
#include "theme/app_theme.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/centred_column.h"
#include "ui/haptics.h"
#include "ui/labels.h"
#include "ui/velocity_tracker.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/tinted_icon.h"
#include "ui/scroll_bar_room.h"
#include "ui/scroll_into_view.h"
#include "widgets/learning_state_illustration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// Caps the width of the question column and of the state pages' text column.
constexpr int kMaxContentWidth = 720;


// The question card; a horizontal drag reports its speed when let go, measured over the last moments of
// the drag so that a slow drag ending in a flick still counts as a flick.
class QuestionCard : public QFrame {
    Q_OBJECT
public:
    // The card shows the question; the press, move and release handlers below feed a
    // VelocityTracker.
    QuestionCard(const QString &question, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("reviewQuestionCard"));
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::OpenHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 24, 20, 24);
        layout->addWidget(plainLabel(question, this, TextStyle::TitleLarge));
    }

signals:
    void swiped(double velocity);

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button starts a drag; the tracker takes global x positions with the event
        // timestamps.
        if (event->button() != Qt::LeftButton) return;
        m_tracker.start(qint64(event->timestamp()), event->globalPosition().x());
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves are ignored unless a left press on this card started a drag.
        if (!m_dragging) return;
        m_tracker.add(qint64(event->timestamp()), event->globalPosition().x());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging || event->button() != Qt::LeftButton) return;
        m_dragging = false;
        // When the tracker gives no speed the card reports 0, so every release emits exactly one
        // swiped.
        emit swiped(m_tracker.release(qint64(event->timestamp()), event->globalPosition().x()).value_or(0));
    }

private:
    VelocityTracker m_tracker;
    bool m_dragging = false;
};

// One option tile.
class ReviewOption : public QFrame {
    Q_OBJECT
public:
    // A tile marked right gets a green border and a green fill at alpha 40/255; a tile marked
    // wrong takes the error colours; the chosen tile gets a 2px border instead of 1px. A locked
    // tile keeps the default cursor and ignores taps.
    ReviewOption(const QString &text, bool chosen, bool right, bool wrong, bool locked, QWidget *parent)
        : QFrame(parent), m_text(text), m_locked(locked)
    {
        setObjectName(QStringLiteral("reviewOption"));
        setAttribute(Qt::WA_StyledBackground);
        if (!locked) setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(plainLabel(text, this, TextStyle::BodyLarge), 1);

        const ColorScheme colours = viewScheme();
        QColor border = colours.outlineVariant;
        QColor fill = colours.surfaceContainerLow;
        if (right) {
            border = palette::colour(palette::kGreen);
            fill = withAlpha(palette::colour(palette::kGreen), 40 / 255.0);
        } else if (wrong) {
            border = colours.error;
            fill = colours.errorContainer;
        }
        setStyleSheet(QStringLiteral("#reviewOption { background: %1; border: %2px solid %3; border-radius: 12px; }")
                          .arg(fill.name(QColor::HexArgb))
                          .arg(chosen ? 2 : 1)
                          .arg(border.name(QColor::HexArgb)));
    }
    QString text() const { return m_text; }

signals:
    void tapped(const QString &text);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap counts only when the release lands inside the tile, so pressing and dragging off
        // cancels it; the base handler runs either way.
        if (!m_locked && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped(m_text);
        QFrame::mouseReleaseEvent(event);
    }

private:
    QString m_text;
    bool m_locked;
};

// A centred column of an illustration, a heading, texts and a button; it scrolls when the window is too
// low for it (a small window at the largest text) rather than squeezing its lines.
QWidget *stateView(const QString &icon, QRgb colour, const QString &heading, const QStringList &lines,
                   const QString &buttonText, const std::function<void()> &action)
{
    // The whole column sits in a scroll area; the stretches above and below centre it vertically
    // when there is room.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *view = new QWidget;
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *illustration = new LearningStateIllustration(QIcon(icon), palette::colour(colour), view);
    outer->addWidget(illustration, 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    // The texts fill a column of their own, up to the reading width and centred under the illustration: a
    // wrapping label placed with an alignment gets its preferred width but the height of the full width, and
    // loses its last lines.
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = plainLabel(heading, texts, TextStyle::HeadlineSmall);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    for (const QString &line : lines) {
        auto *label = plainLabel(line, texts, TextStyle::BodyLarge);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    outer->addWidget(centredColumn(texts, kMaxContentWidth));
    outer->addSpacing(20);
    auto *button = new FilledButton(buttonText, view);
    // The view is the connection's context, so the action stops firing once the view is deleted.
    QObject::connect(button, &QPushButton::clicked, view, action);
    outer->addWidget(button, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    scroll->setWidget(view);
    return scroll;
}

} // namespace

// The app bar is added once and stays; rebuild puts each body view below it, so a body exists
// before preparation finishes.
DailyReviewScreen::DailyReviewScreen(const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                                     const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel,
                                     QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
    , m_lessons(lessons)
    , m_progress(progressByLesson)
    , m_subjectLabel(subjectLabel)
{
    setObjectName(QStringLiteral("dailyReviewScreen"));
    setAttribute(Qt::WA_StyledBackground);
    m_bodyLayout = new QVBoxLayout(this);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->addWidget(new AppBar(tr("Daily review"), this));
    rebuild();
    runWithoutWaiting(prepare());
}

QCoro::Task<> DailyReviewScreen::prepare()
{
    // The QPointer lets the coroutine notice the screen being destroyed while ReviewService is
    // working.
    QPointer<DailyReviewScreen> self(this);
    m_loading = true;
    m_loadFailed = false;
    std::optional<ReviewQueueSnapshot> snapshot;
    try {
        // Any exception leaves snapshot empty and is shown as the failure page with a retry.
        ReviewQueueSnapshot prepared = co_await ReviewService::prepare(m_lessons, m_progress, m_student);
        snapshot = std::move(prepared);
    } catch (...) {
        // Reported below as a failed preparation with a retry.
    }
    if (!self) co_return;
    m_loading = false;
    if (!snapshot) {
        m_loadFailed = true;
        rebuild();
        co_return;
    }
    // The session is at most the first kSessionSize due entries; with fewer due, e.g. 3, all 3 are
    // kept.
    m_session = snapshot->due.mid(0, kSessionSize);
    m_totals = snapshot->stats;
    m_index = 0;
    // shuffleCurrentOptions reads m_session[m_index], so it runs only when the session has an
    // entry.
    if (!m_session.isEmpty()) shuffleCurrentOptions();
    rebuild();
}

void DailyReviewScreen::shuffleCurrentOptions()
{
    // The shuffle works on a copy, leaving the question's own option order as it was; answers are
    // compared by text, not position.
    m_shownOptions = m_session[m_index].question.options;
    // A freshly seeded generator for each question gives a new order every time.
    std::mt19937 generator{std::random_device{}()};
    std::shuffle(m_shownOptions.begin(), m_shownOptions.end(), generator);
}

void DailyReviewScreen::choose(const QString &option)
{
    // The guards allow one answer per question: a second tap or swipe after answering, or any
    // answer while loading, after the end or with no questions, is ignored.
    if (m_loading || m_finished || m_session.isEmpty() || answered()) return;
    Haptics::selectionClick();
    // The entry is copied, and recordAnswer receives its own copy.
    const ReviewQuestionEntry entry = m_session[m_index];
    const bool right = option == entry.question.correctAnswer;
    m_chosen = option;
    if (right) ++m_right;
    // The feedback shows at once; storing the answer runs afterwards without being awaited.
    rebuild();
    runWithoutWaiting(recordAnswer(entry, right));
}

QCoro::Task<> DailyReviewScreen::recordAnswer(ReviewQuestionEntry entry, bool right)
{
    // The screen may close before the service replies; the QPointer keeps the coroutine from
    // writing to it then.
    QPointer<DailyReviewScreen> self(this);
    std::optional<ReviewStats> totals;
    try {
        ReviewStats recorded = co_await ReviewService::recordAnswer(m_student, entry, right);
        totals = recorded;
    } catch (...) {
        // The earlier totals stay; the session goes on.
    }
    if (!self || !totals) co_return;
    m_totals = *totals;
    // Only the end view shows the totals.
    if (m_finished) rebuild();
}

void DailyReviewScreen::swipeAnswer(double velocity)
{
    if (m_loading || m_finished || m_session.isEmpty() || answered()) return;
    const QuizQuestion &question = m_session[m_index].question;
    // A fast left swipe counts as missed by choosing the first option that is not the correct
    // answer: for options A, B, C with B correct it chooses A. If every option equals the correct
    // answer, the correct one is chosen.
    if (velocity < -kSwipeVelocity) {
        const auto wrong = std::find_if(question.options.cbegin(), question.options.cend(),
                                        [&](const QString &o) { return o != question.correctAnswer; });
        choose(wrong != question.options.cend() ? *wrong : question.correctAnswer);
    } else if (velocity > kSwipeVelocity) {
        choose(question.correctAnswer);
    }
}

void DailyReviewScreen::next()
{
    if (!answered()) return;
    // With 5 questions, index 0 to 3 moves on; index 4 is the last and ends the session.
    if (m_index < m_session.size() - 1) {
        ++m_index;
        // The choice is cleared before rebuild so the next question is shown unanswered, with its
        // options reshuffled.
        m_chosen.reset();
        shuffleCurrentOptions();
        rebuild();
        return;
    }
    Haptics::mediumImpact();
    m_finished = true;
    // The session is recorded with the daily quest service once, when the last question is passed.
    DailyQuestService::recordReviewSessionCompleted(m_student, m_subjectLabel);
    rebuild();
}

void DailyReviewScreen::closeWithResult()
{
    closeRouteOf(this, true);
}

void DailyReviewScreen::rebuild()
{
    QWidget *view = nullptr;
    // The order sets priority: loading, then failure, then an empty session, then the end, and
    // only then the question page.
    if (m_loading) view = loadingView();
    else if (m_loadFailed) view = failedView();
    else if (m_session.isEmpty()) view = caughtUpView();
    else if (m_finished) view = completeView();
    else view = reviewBody();
    if (m_body) {
        // The old view may be in the middle of handling the tap that led here.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = view;
    // Each new view is appended with stretch 1 below the app bar; the old one is hidden at once,
    // so only one body shows.
    m_bodyLayout->addWidget(view, 1);
    view->show();
}

QWidget *DailyReviewScreen::loadingView()
{
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(new ProgressSpinner(view), 0, Qt::AlignCenter);
    return view;
}

QWidget *DailyReviewScreen::failedView()
{
    // The retry captures a QPointer rather than this, so a click after the screen is gone does
    // nothing.
    QPointer<DailyReviewScreen> self(this);
    QWidget *view = stateView(QStringLiteral(":/icons/thinking_head.svg"), palette::kIndigo, tr("Could not prepare your review"),
                              {tr("Something went wrong while loading your review questions.")}, tr("Try again"), [self] {
                                  if (!self) return;
                                  // The flags are set and the spinner shown before prepare starts,
                                  // so the failure page is replaced at once.
                                  self->m_loading = true;
                                  self->m_loadFailed = false;
                                  self->rebuild();
                                  runWithoutWaiting(self->prepare());
                              });
    view->setParent(this);
    return view;
}

QWidget *DailyReviewScreen::caughtUpView()
{
    // Shown when the prepared queue has no due entries; its button closes the route with a true
    // result.
    QWidget *view = stateView(QStringLiteral(":/icons/task_done.svg"), palette::kBrightGreen, tr("You are caught up!"),
                              {tr("No concepts are due right now. Return when the dashboard shows a new review.")},
                              tr("Back to progress"), [this] { closeWithResult(); });
    view->setParent(this);
    return view;
}

QWidget *DailyReviewScreen::completeView()
{
    // m_totals.points can change after this view is built; recordAnswer rebuilds it when a late
    // reply arrives after the end.
    QWidget *view = stateView(QStringLiteral(":/icons/thinking_head.svg"), palette::kIndigo, tr("Review complete"),
                              {tr("%1 of %2 correct").arg(m_right).arg(m_session.size()),
                               tr("+%1 points today · %2 total review points").arg(points()).arg(m_totals.points),
                               tr("Correct concepts have moved to a longer interval. Missed concepts will return sooner.")},
                              tr("Back to progress"), [this] { closeWithResult(); });
    view->setParent(this);
    return view;
}

QWidget *DailyReviewScreen::reviewBody()
{
    // Called only with a non-empty session, so m_index points at an existing entry.
    const ReviewQuestionEntry &entry = m_session[m_index];
    const QString &correct = entry.question.correctAnswer;
    const bool right = m_chosen && *m_chosen == correct;

    auto *scroll = new QScrollArea(this);
    keepScrollBarRoom(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 16, 20, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(kMaxContentWidth);
    centre->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *bar = new QProgressBar(column);
    bar->setObjectName(QStringLiteral("reviewProgress"));
    // The bar's range is the session size and its value is the 1-based position, so question 1 of
    // 5 fills a fifth.
    bar->setRange(0, int(m_session.size()));
    bar->setValue(m_index + 1);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    header->addWidget(bar, 1);
    auto *position = plainLabel(QStringLiteral("%1/%2").arg(m_index + 1).arg(m_session.size()), column, TextStyle::LabelLarge);
    position->setObjectName(QStringLiteral("reviewPosition"));
    position->setWordWrap(false);
    header->addWidget(position);
    auto *pointsLabel = plainLabel(tr("+%1 pts").arg(points()), column, TextStyle::LabelLarge);
    pointsLabel->setObjectName(QStringLiteral("reviewPoints"));
    pointsLabel->setWordWrap(false);
    header->addWidget(pointsLabel);
    layout->addLayout(header);

    auto *lessonTitle = plainLabel(entry.lessonTitle, column, TextStyle::BodySmall);
    inkFromLook(lessonTitle, &ColorScheme::onSurfaceVariant);
    layout->addWidget(lessonTitle);

    auto *card = new QuestionCard(entry.question.question, column);
    card->setStyleSheet(QStringLiteral("#reviewQuestionCard { background: %1; border-radius: %2px; }")
                            .arg(viewScheme().primaryContainer.name(), QString::number(AppTheme::kCardRadius)));
    connect(card, &QuestionCard::swiped, this, &DailyReviewScreen::swipeAnswer);
    layout->addWidget(card);

    auto *hints = new QHBoxLayout;
    const QColor muted = viewScheme().onSurfaceVariant;
    hints->addWidget(iconLabel(QStringLiteral("swipe_left"), 18, muted, column));
    auto *leftHint = plainLabel(tr("Swipe left = missed"), column, TextStyle::BodySmall);
    leftHint->setWordWrap(false);
    hints->addWidget(leftHint);
    hints->addStretch(1);
    auto *rightHint = plainLabel(tr("Swipe right = knew it"), column, TextStyle::BodySmall);
    rightHint->setWordWrap(false);
    rightHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hints->addWidget(rightHint);
    hints->addWidget(iconLabel(QStringLiteral("swipe_right"), 18, muted, column));
    layout->addLayout(hints);

    // Before an answer every tile is open; after it all are locked, the correct tile is marked
    // right and a wrong choice is marked wrong.
    for (const QString &option : std::as_const(m_shownOptions)) {
        const bool chosen = m_chosen && *m_chosen == option;
        auto *tile = new ReviewOption(option, chosen, answered() && option == correct, answered() && chosen && !right,
                                      answered(), column);
        connect(tile, &ReviewOption::tapped, this, &DailyReviewScreen::choose);
        layout->addWidget(tile);
    }

    if (answered()) {
        layout->addWidget(feedbackBox(entry, right));
        // The last question's button reads "Finish review" and leads next() to the end view.
        const bool last = m_index == m_session.size() - 1;
        auto *button = new FilledButton(last ? tr("Finish review") : tr("Next question"), column);
        button->setObjectName(QStringLiteral("reviewNext"));
        connect(button, &QPushButton::clicked, this, &DailyReviewScreen::next);
        layout->addWidget(button);
        // With large text the way on lands below the fold.
        bringIntoView(button);
    }
    layout->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *DailyReviewScreen::feedbackBox(const ReviewQuestionEntry &entry, bool right)
{
    QStringList parts;
    parts << (right ? tr("Correct — +20 review points.") : tr("Not quite. Correct answer: ") + entry.question.correctAnswer);
    // Dereferences m_chosen, so this is built only after an answer; the option's feedback is added
    // only when it is non-empty.
    const std::optional<QString> feedback = entry.question.feedbackFor(*m_chosen);
    if (feedback && !feedback->isEmpty()) parts << *feedback;
    parts << (right ? tr("This concept will return after a longer interval.")
                    : tr("This concept will return tomorrow for reinforcement."));

    const ColorScheme colours = viewScheme();
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("reviewFeedback"));
    box->setAttribute(Qt::WA_StyledBackground);
    const QColor edge = right ? palette::colour(palette::kGreen) : colours.error;
    const QColor fill = right ? withAlpha(palette::colour(palette::kGreen), 30 / 255.0) : colours.errorContainer;
    box->setStyleSheet(QStringLiteral("#reviewFeedback { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 14);
    // The correctness line, the optional feedback and the interval note become paragraphs split by
    // blank lines.
    auto *text = plainLabel(parts.join(QStringLiteral("\n\n")), box, TextStyle::BodyLarge);
    text->setObjectName(QStringLiteral("reviewFeedbackText"));
    layout->addWidget(text);
    return box;
}

#include "daily_review_screen.moc"
