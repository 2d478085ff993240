/*
 * The tutor chat for one lesson, in one of three modes: a lesson Q&A with offline common
 * questions, a guided session that can launch a quiz, or a quiz that tracks score and progress
 * from control lines in the tutor's replies. A stack of two views shows a sign-in page while no
 * user is signed in and the chat otherwise. m_messages feeds the lazy chat list. After a change,
 * chatChanged resizes the list and render refreshes the bar actions, banners, chips and send
 * button from member state. Replies and offline answers are also stored per lesson and mode by
 * persistConversation. Each coroutine checks a QPointer to the screen after its awaits before
 * touching members.
 */
#include "screens/guided_learning_screen.h"
#include "theme/palette.h"

#include "helpers/student_identity.h"
#include "screens/login_screen.h"
#include "services/auth_service.h"
#include "services/narration_service.h"
#include "services/tutor_control_lines.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/dialog_content.h"
#include "ui/lazy_list.h"
#include "ui/navigator.h"
#include "ui/scroll_controller.h"
#include "widgets/guided_chat_bubbles.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_quiz_status.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/lesson_sections.h"
#include "ui/labels.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace guided;

namespace {

// Error colour for light looks; dark looks use the scheme's error colour instead.
constexpr QRgb kRed700 = palette::kBrightRed;
// Side of the send button in pixels. It is also the input's least height in fitInput, and half of
// it is the button's corner radius, which makes the button round.
constexpr int kSendSide = 48;

} // namespace

GuidedLearningScreen::GuidedLearningScreen(QString lessonId, QString lessonContext, QString mode, QString title,
                                           QStringList starterPrompts, QStringList objectives, QWidget *parent)
    : QWidget(parent), m_lessonId(std::move(lessonId)), m_context(std::move(lessonContext)), m_mode(std::move(mode)),
      m_title(std::move(title)), m_starterPrompts(std::move(starterPrompts)), m_objectives(std::move(objectives))
{
    setObjectName(QStringLiteral("guidedLearningScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    // Index 0 of m_views is the sign-in view and index 1 the chat; render selects between them by
    // widget.
    m_signInView = buildSignInView();
    m_chatView = buildChatView();
    m_views->addWidget(m_signInView);
    m_views->addWidget(m_chatView);

    // Restoring comes after both views exist, because it calls chatChanged on the list that
    // buildChatView creates.
    restoreConversation();
    // Only the Q&A mode uses offline questions: cached ones show at once, and a background fetch
    // replaces them if it succeeds.
    if (m_mode == kLessonQa) {
        m_offline = GuidedLearningOfflineCache::read(m_lessonId);
        runWithoutWaiting(syncOfflineQuestions());
    } else if (m_mode == kGuidedSession) {
        // A guided session shows the latest quiz result for this lesson in its empty state.
        m_lastAttempt = GuidedQuizHistory::latest(m_lessonId);
    }
    // Runs after m_offline and m_lastAttempt are set above, since the empty state is built from
    // them.
    rebuildEmptyState();
    render();
}

GuidedLearningScreen::~GuidedLearningScreen()
{
    // Narration stops with the screen unless the continue-offscreen setting is on.
    if (!NarrationService::continueOffscreenNotifier().value()) NarrationService::stop();
}

QToolButton *GuidedLearningScreen::barAction(const QString &icon, const QString &tip, const QString &name)
{
    // Parented to the app bar and added to it as an action; the icon is white to stand out on the
    // bar.
    auto *button = new QToolButton(m_appBar);
    button->setObjectName(name);
    button->setIcon(tutorIcon(icon, Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    m_appBar->addAction(button);
    return button;
}

QWidget *GuidedLearningScreen::buildSignInView()
{
    // Created without a parent; the constructor adds it to m_views, which then owns it.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("tutorSignInView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(m_title, view);
    bar->setTitleElided(true);
    layout->addWidget(bar);
    auto *centre = new QWidget(view);
    auto *col = new QVBoxLayout(centre);
    col->setContentsMargins(32, 24, 32, 24);
    col->setSpacing(14);
    col->addStretch(1);
    const QColor a = accent();
    col->addWidget(iconLabel(tutorIconName(QStringLiteral("lock")), 56, a, centre), 0, Qt::AlignHCenter);
    QLabel *heading = wrapped(styledText(tr("Sign in to use Guided Learning"), 20, 700, &ColorScheme::onSurface, centre));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    QLabel *line = wrapped(styledText(
        tr("Your tutor chats and quiz scores belong to your account, so the tutor needs you signed in."), 14, 400,
        &ColorScheme::onSurfaceVariant, centre));
    line->setAlignment(Qt::AlignCenter);
    line->setMaximumWidth(460);
    // Centred by stretches, not by an alignment flag: with one the layout asks the line's height at a width
    // it never gets, and the wrapped text shows as clipped half-lines.
    auto *lineRow = new QHBoxLayout;
    lineRow->addStretch(1);
    // A stretch factor of 100 against 1 on each side gives the line nearly all of the row, up to
    // its 460px cap.
    lineRow->addWidget(line, 100);
    lineRow->addStretch(1);
    col->addLayout(lineRow);
    auto *button = new FilledButton(tr("Sign in"), centre);
    button->setObjectName(QStringLiteral("tutorSignInButton"));
    button->setIconFromLook(tutorIconName(QStringLiteral("login")), 20);
    connect(button, &QPushButton::clicked, this, [this] { runWithoutWaiting(signIn()); });
    col->addWidget(button, 0, Qt::AlignHCenter);
    col->addStretch(2);
    layout->addWidget(centre, 1);
    return view;
}

QWidget *GuidedLearningScreen::buildChatView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("tutorChatView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // m_appBar must exist before barAction, which parents each button to it. Only the chat view's
    // bar carries actions.
    m_appBar = new AppBar(m_title, view);
    m_appBar->setTitleElided(true);
    m_objectivesAction = barAction(QStringLiteral("flag"), tr("Topic objectives"), QStringLiteral("objectivesAction"));
    connect(m_objectivesAction, &QToolButton::clicked, this, [this] { runWithoutWaiting(showObjectives()); });
    m_quizAction = barAction(QStringLiteral("quiz"), tr("Quiz me on this topic"), QStringLiteral("quizAction"));
    connect(m_quizAction, &QToolButton::clicked, this, [this] { runWithoutWaiting(startQuiz()); });
    m_clearAction = barAction(QStringLiteral("bin"), tr("Clear conversation"), QStringLiteral("clearAction"));
    connect(m_clearAction, &QToolButton::clicked, this, [this] { runWithoutWaiting(confirmClearConversation()); });
    layout->addWidget(m_appBar);

    m_progress = new QuizProgressBar(view);
    layout->addWidget(m_progress);

    m_body = new QStackedWidget(view);
    // Rows beyond the messages are the typing bubble, which chatChanged adds as one extra row
    // while m_busy. The height lambda sizes rows without building widgets, so it must agree with
    // the bubble built for the same row.
    m_list = new LazyList(
        [this](int row) -> QWidget * {
            // Each bubble gets an id from the lesson and its row, e.g. "guided_abc_3" for row 3 of
            // lesson "abc".
            if (row < m_messages.size()) return new ChatBubble(m_messages[row], narrationIdFor(row));
            return new TypingBubble;
        },
        [this](int row, int width) { return row < m_messages.size() ? ChatBubble::heightFor(m_messages[row], width) : TypingBubble::kHeight; },
        m_body);
    m_list->setObjectName(QStringLiteral("chatList"));
    m_list->setPadding(QMargins(12, 12, 12, 12));
    m_list->setSpacing(0);
    m_scroll = new ScrollController(this);
    m_scroll->attach(m_list);
    // Index 0 of m_body is the list and index 1 the empty-state holder; render and
    // rebuildEmptyState both depend on these positions.
    m_body->addWidget(m_list);
    auto *emptyHolder = new QWidget(m_body);
    emptyHolder->setObjectName(QStringLiteral("emptyHolder"));
    auto *emptyLayout = new QVBoxLayout(emptyHolder);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(emptyHolder);
    layout->addWidget(m_body, 1);

    auto *footer = new QWidget(view);
    auto *foot = new QVBoxLayout(footer);
    foot->setContentsMargins(12, 4, 12, 0);
    foot->setSpacing(6);
    m_quizBanner = new QuizCompleteBanner(footer);
    foot->addWidget(m_quizBanner);
    m_topicBanner = new TopicCompleteBanner(footer);
    foot->addWidget(m_topicBanner);
    m_errorLabel = wrapped(styledText(QString(), 12.5, 400, viewIsDark() ? viewScheme().error : palette::colour(kRed700), footer));
    m_errorLabel->setObjectName(QStringLiteral("tutorError"));
    foot->addWidget(m_errorLabel);
    layout->addWidget(footer);

    auto *chipsHolder = new QWidget(view);
    // Left empty here; render puts the suggestion chips into it and replaces them.
    m_chipsSlot = new QVBoxLayout(chipsHolder);
    m_chipsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chipsHolder);

    auto *inputRow = new QWidget(view);
    inputRow->setObjectName(QStringLiteral("tutorInputRow"));
    auto *row = new QHBoxLayout(inputRow);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);
    m_input = new QPlainTextEdit(inputRow);
    m_input->setObjectName(QStringLiteral("tutorInput"));
    m_input->setPlaceholderText(tr("Ask a question…"));
    // Tab moves focus instead of typing a tab character; Return is caught in eventFilter.
    m_input->setTabChangesFocus(true);
    m_input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_input->setFont(Typography::font(15, 400));
    styleFromLook(m_input, [] { return QStringLiteral("QPlainTextEdit#tutorInput { background: %1; color: %2; border: none; border-radius: 24px;"
                                          " padding: 8px 14px; }")
                               .arg(cssRgba(viewScheme().surfaceContainerHighest), cssRgba(viewScheme().onSurface)); });
    // The filter lets Return send and Shift+Return add a line.
    m_input->installEventFilter(this);
    // The box grows with its text, up to kMaxInputLines lines.
    connect(m_input, &QPlainTextEdit::textChanged, this, &GuidedLearningScreen::fitInput);
    row->addWidget(m_input, 1);
    m_sendButton = new QToolButton(inputRow);
    m_sendButton->setObjectName(QStringLiteral("tutorSend"));
    m_sendButton->setToolTip(tr("Send"));
    m_sendButton->setAccessibleName(tr("Send"));
    m_sendButton->setIcon(tutorIcon(QStringLiteral("send"), Qt::white, 22));
    m_sendButton->setIconSize(QSize(22, 22));
    m_sendButton->setFixedSize(kSendSide, kSendSide);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    styleFromLook(m_sendButton, [] { return QStringLiteral("QToolButton#tutorSend { background: %1; border: none; border-radius: %2px; }"
                                               " QToolButton#tutorSend:disabled { background: %3; }")
                                    .arg(palette::css(kIndigo))
                                    .arg(kSendSide / 2)
                                    .arg(cssRgba(viewScheme().outline)); });
    connect(m_sendButton, &QToolButton::clicked, this, [this] { runWithoutWaiting(send()); });
    row->addWidget(m_sendButton, 0, Qt::AlignBottom);
    layout->addWidget(inputRow);
    // Gives the box its one-line height before any text is typed.
    fitInput();
    return view;
}

bool GuidedLearningScreen::showsSignIn() const
{
    return m_views->currentWidget() == m_signInView;
}

QString GuidedLearningScreen::narrationIdFor(int index) const
{
    return QStringLiteral("guided_") + m_lessonId + QLatin1Char('_') + QString::number(index);
}

void GuidedLearningScreen::restoreConversation()
{
    const SavedGuidedChat saved = GuidedLearningConversationStore::read(m_lessonId, m_mode);
    // With no saved messages, all fields keep their defaults, quiz counters included.
    if (saved.messages.isEmpty()) return;
    m_messages = saved.messages;
    m_suggestions = saved.suggestions;
    m_topicComplete = saved.topicComplete;
    m_quizScore = saved.quizScore;
    m_graded = saved.quizGraded;
    m_quizTotal = saved.quizTotal;
    m_quizComplete = saved.quizComplete;
    // With no known total there is no current question; otherwise it is the one after those
    // graded, unless the quiz is complete. E.g. total 5 with 2 graded gives 3 while running, and 2
    // once complete.
    m_currentQuestion = !m_quizTotal ? 0 : m_graded + (m_quizComplete ? 0 : 1);
    chatChanged(0);
    scrollToBottom();
}

QCoro::Task<> GuidedLearningScreen::syncOfflineQuestions()
{
    QPointer<GuidedLearningScreen> self(this);
    // lessonId is copied so the cache is still written if the screen is deleted during the fetch;
    // only the display update needs self.
    const QString lessonId = m_lessonId;
    const std::optional<QList<CommonQuestion>> fetched = co_await GuidedLearningApi::fetchCommonQuestions(lessonId);
    // A failed fetch keeps whatever the cache gave in the constructor.
    if (!fetched) co_return;
    GuidedLearningOfflineCache::save(lessonId, *fetched);
    if (!self) co_return;
    m_offline = *fetched;
    rebuildEmptyState();
    render();
}

void GuidedLearningScreen::persistConversation()
{
    SavedGuidedChat chat;
    chat.messages = m_messages;
    chat.suggestions = m_suggestions;
    chat.topicComplete = m_topicComplete;
    chat.quizScore = m_quizScore;
    chat.quizGraded = m_graded;
    chat.quizTotal = m_quizTotal;
    chat.quizComplete = m_quizComplete;
    // Not awaited: a failed write leaves the earlier chat for the next opening.
    GuidedLearningConversationStore::save(m_lessonId, m_mode, chat);
}

QCoro::Task<> GuidedLearningScreen::recordQuizAttempt()
{
    // Without a known total, no attempt is recorded.
    if (!m_quizTotal) co_return;
    GuidedQuizHistory::record(m_lessonId, *m_quizTotal, m_quizScore);
}

void GuidedLearningScreen::chatChanged(int firstChangedRow)
{
    // firstChangedRow tells the list from which row its rows must be rebuilt; rows before it are
    // kept.
    m_list->setRowCount(int(m_messages.size()) + (m_busy ? 1 : 0), firstChangedRow);
}

void GuidedLearningScreen::scrollToBottom()
{
    QPointer<GuidedLearningScreen> self(this);
    // Deferred one event-loop turn so the list has taken its new row count before maximumOffset is
    // read. Skipped while the list is hidden, as behind the empty state or sign-in view.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_list->isVisible()) return;
        self->m_scroll->animateTo(self->m_list->maximumOffset(), kScrollMs);
    });
}

void GuidedLearningScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Signing in or out elsewhere changes what this page may show.
    render();
    scrollToBottom();
}

QCoro::Task<> GuidedLearningScreen::send(std::optional<QString> given)
{
    // given comes from chips and empty-state prompts; otherwise the input box's text is sent.
    const QString text = ecma::trimmed(given ? *given : m_input->toPlainText());
    // Blank text is ignored, and so is a second send while a reply is pending.
    if (text.isEmpty() || m_busy) co_return;
    // In a guided session with objectives, a message that reads as asking for a quiz opens the
    // quiz page instead of going to the tutor.
    if (m_mode == kGuidedSession && !m_objectives.isEmpty() && TutorControlLines::isQuizIntent(text)) {
        m_input->clear();
        runWithoutWaiting(startQuiz());
        co_return;
    }
    // sentRow is the new user message's row, so the list rebuilds from it, typing bubble included.
    const int sentRow = int(m_messages.size());
    m_messages.append(GuidedLearningMessage{QStringLiteral("user"), text});
    m_busy = true;
    m_error.reset();
    m_suggestions.clear();
    chatChanged(sentRow);
    render();
    m_input->clear();
    scrollToBottom();

    GuidedLearningAsk request;
    // The history leaves out the question just appended, which is sent separately in question.
    request.history = m_messages.mid(0, m_messages.size() - 1);
    request.lessonContext = m_context;
    request.lessonId = m_lessonId;
    request.mode = m_mode;
    if (m_mode == kGuidedQuiz) request.objectiveCount = m_objectives.size();
    request.question = text;
    const QString student = displayStudentName(currentStudentName());
    // The student's name is sent only when it is non-empty.
    if (!student.isEmpty()) request.studentName = student;

    QPointer<GuidedLearningScreen> self(this);
    const GuidedLearningResult result = co_await GuidedLearningApi::ask(std::move(request));
    if (!self) co_return;
    if (!result.ok) {
        // On failure the user's message stays, busy ends and the error shows. chatChanged at the
        // current size drops the typing row.
        m_busy = false;
        m_error = result.message.isEmpty() ? tr("Something went wrong.") : result.message;
        chatChanged(int(m_messages.size()));
        render();
        co_return;
    }
    // Read before the reply is applied, so the check below sees only a change to complete.
    const bool wasComplete = m_quizComplete;
    applyReply(result.answer);
    // Recorded once, when the quiz becomes complete; a later reply repeating the mark records nothing.
    if (m_mode == kGuidedQuiz && m_quizComplete && !wasComplete) co_await recordQuizAttempt();
}

void GuidedLearningScreen::applyReply(const QString &answer)
{
    const int replyRow = int(m_messages.size());
    if (m_mode == kGuidedQuiz) {
        // Control lines are taken out of the shown text, and only the fields present in a reply
        // change state; a reply with a grade adds its points and counts one more graded answer.
        const QuizReply reply = TutorControlLines::parseQuizControlLines(answer);
        m_messages.append(GuidedLearningMessage{QStringLiteral("assistant"), reply.text});
        if (reply.currentQuestion) m_currentQuestion = *reply.currentQuestion;
        if (reply.quizTotal) m_quizTotal = *reply.quizTotal;
        if (reply.grade) {
            m_quizScore += TutorControlLines::pointsFor(*reply.grade);
            ++m_graded;
        }
        if (reply.quizComplete) m_quizComplete = true;
    } else {
        const SuggestionsReply reply = TutorControlLines::parseSuggestions(answer);
        m_messages.append(GuidedLearningMessage{QStringLiteral("assistant"), reply.text});
        // Each reply replaces the suggestions, so a reply with none clears the chips.
        // topicComplete, once set, stays set until the chat is cleared.
        m_suggestions = reply.suggestions;
        if (reply.topicComplete) m_topicComplete = true;
    }
    m_busy = false;
    chatChanged(replyRow);
    render();
    scrollToBottom();
    // Stored after every reply, so reopening the lesson in this mode restores the chat as it
    // stands here.
    persistConversation();
}

QCoro::Task<> GuidedLearningScreen::startQuiz()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<GuidedLearningScreen> self(this);
    // The quiz is a new screen in quiz mode with the same lesson, context and objectives. It is
    // awaited so the latest attempt can be read again on return.
    co_await navigator->push(new GuidedLearningScreen(m_lessonId, m_context, kGuidedQuiz, tr("Quiz: ") + m_title, {}, m_objectives));
    if (!self) co_return;
    m_lastAttempt = GuidedQuizHistory::latest(m_lessonId);
    rebuildEmptyState();
    render();
}

void GuidedLearningScreen::answerFromOfflineCache(const CommonQuestion &pair)
{
    // An offline answer adds the question and answer as a pair with no request; firstRow is the
    // question's row.
    const int firstRow = int(m_messages.size());
    m_messages.append(GuidedLearningMessage{QStringLiteral("user"), pair.question});
    m_messages.append(GuidedLearningMessage{QStringLiteral("assistant"), pair.answer});
    m_suggestions.clear();
    m_error.reset();
    chatChanged(firstRow);
    render();
    scrollToBottom();
    persistConversation();
}

QCoro::Task<> GuidedLearningScreen::confirmClearConversation()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<GuidedLearningScreen> self(this);
    auto *dialog = new DialogContent(tr("Clear this conversation?"),
                                     tr("This removes the saved chat for this topic from this device. It cannot be undone."));
    dialog->setObjectName(QStringLiteral("clearConversationDialog"));
    dialog->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, false);
    QPushButton *clear = dialog->addAction(tr("Clear"), DialogContent::ButtonKind::Text, true);
    styleFromLook(clear, [] { return QStringLiteral("color: %1;").arg(cssRgba(viewIsDark() ? viewScheme().error : palette::colour(kRed700))); });
    // Only true, from the Clear button added with true, clears; Cancel or dismissing keeps the
    // chat.
    const QVariant answer = co_await navigator->showDialog(dialog);
    if (!self || answer != QVariant(true)) co_return;
    // Resets every field that restoreConversation reads, then removes the stored chat for this
    // lesson and mode.
    m_messages.clear();
    m_suggestions.clear();
    m_topicComplete = false;
    m_quizComplete = false;
    m_error.reset();
    m_quizScore = 0.0;
    m_graded = 0;
    m_quizTotal.reset();
    m_currentQuestion = 0;
    chatChanged(0);
    render();
    GuidedLearningConversationStore::clear(m_lessonId, m_mode);
}

QCoro::Task<> GuidedLearningScreen::showObjectives()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("objectivesSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 0, 20, 24);
    layout->addWidget(new ObjectivesCard(m_objectives, content));
    SheetOptions options;
    options.showDragHandle = true;
    options.name = QStringLiteral("tutorObjectives");
    // The bottom sheet is given the content widget built above.
    co_await navigator->showBottomSheet(content, options);
}

QCoro::Task<> GuidedLearningScreen::signIn()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<GuidedLearningScreen> self(this);
    const QVariant result = co_await navigator->push(
        new LoginScreen(tr("Guided Learning needs a signed-in account: your tutor chats and quiz scores belong to it.")));
    if (!self || result != QVariant(true)) co_return;
    render();
    if (m_mode == kLessonQa) runWithoutWaiting(syncOfflineQuestions());
}

void GuidedLearningScreen::rebuildEmptyState()
{
    // widget(1) is the empty-state holder. The old empty state is removed from its layout at once,
    // and deleteLater defers freeing it to the event loop.
    QWidget *holder = m_body->widget(1);
    if (m_empty) {
        holder->layout()->removeWidget(m_empty);
        m_empty->deleteLater();
    }
    EmptyStateInput in;
    in.mode = m_mode;
    in.starterPrompts = m_starterPrompts;
    in.objectives = m_objectives;
    QPointer<GuidedLearningScreen> self(this);
    // Callbacks hold a QPointer, so they do nothing once the screen is gone.
    in.send = [self](const QString &text) {
        if (self) runWithoutWaiting(self->send(text));
    };
    in.offlineQuestions = m_offline;
    in.openOffline = [self](const CommonQuestion &pair) {
        if (self) self->answerFromOfflineCache(pair);
    };
    // Only guided sessions get a start-quiz action in the empty state.
    if (m_mode == kGuidedSession)
        in.startQuiz = [self] {
            if (self) runWithoutWaiting(self->startQuiz());
        };
    // The last attempt's score and total are passed as a pair.
    if (m_lastAttempt) in.lastAttempt = std::make_pair(m_lastAttempt->score, m_lastAttempt->total);
    m_empty = new EmptyState(std::move(in), holder);
    holder->layout()->addWidget(m_empty);
}

void GuidedLearningScreen::render()
{
    // The sign-in gate is checked again on every render, so signing in or out switches views.
    m_views->setCurrentWidget(AuthService::currentUser() ? m_chatView : m_signInView);
    const bool hasObjectives = !m_objectives.isEmpty();
    m_objectivesAction->setVisible(hasObjectives);
    m_quizAction->setVisible(m_mode == kGuidedSession && hasObjectives);
    m_clearAction->setVisible(!m_messages.isEmpty());

    const bool quiz = m_mode == kGuidedQuiz;
    // The progress bar shows only in quiz mode, once a total has arrived, and until the quiz is
    // complete.
    m_progress->setVisible(quiz && m_quizTotal && !m_quizComplete);
    if (quiz && m_quizTotal) m_progress->setProgress(m_currentQuestion, *m_quizTotal, m_quizScore, m_graded);
    m_body->setCurrentIndex(m_messages.isEmpty() ? 1 : 0);

    const bool showQuizBanner = quiz && m_quizComplete && !m_busy;
    // With no total from the tutor, the banner falls back to the graded count as the total.
    if (showQuizBanner) m_quizBanner->setScore(m_quizScore, m_quizTotal.value_or(m_graded));
    m_quizBanner->setVisible(showQuizBanner);
    m_topicBanner->setVisible(m_topicComplete && !m_busy);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());

    const bool showChips = !m_suggestions.isEmpty() && !m_busy;
    // Chips are rebuilt only when they must hide or the suggestions differ from those shown, so
    // other renders keep the same chip widgets.
    if (!showChips || m_shownChips != m_suggestions) {
        if (m_chips) {
            m_chipsSlot->removeWidget(m_chips);
            m_chips->deleteLater();
        }
        m_shownChips.clear();
        if (showChips) {
            QPointer<GuidedLearningScreen> self(this);
            m_chips = new SuggestionChips(m_suggestions, [self](const QString &text) {
                if (self) runWithoutWaiting(self->send(text));
            });
            m_chipsSlot->addWidget(m_chips);
            m_chips->show();
            m_shownChips = m_suggestions;
        }
    }
    // send() checks m_busy too, since Return and chips reach it without this button.
    m_sendButton->setEnabled(!m_busy);
}

void GuidedLearningScreen::fitInput()
{
    // A plain-text document reports its height in lines; it is clamped from 1 to kMaxInputLines.
    const int lines = std::clamp(int(m_input->document()->size().height()), 1, kMaxInputLines);
    const QMargins margins = m_input->contentsMargins();
    // Lines times line spacing, plus twice the document margin, the contents margins, and 16 for
    // the stylesheet's 8px top and bottom padding. E.g. 3 lines at 20px spacing with a 4px margin
    // and no contents margins give 60 + 8 + 16 = 84.
    const int height = lines * m_input->fontMetrics().lineSpacing() + int(2 * m_input->document()->documentMargin()) + margins.top()
                       + margins.bottom() + 16;
    // Never shorter than the send button beside it.
    m_input->setFixedHeight(std::max(kSendSide, height));
}

bool GuidedLearningScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter sends; with Shift held it inserts a newline instead. Either way the
        // event is consumed, so the editor adds no newline of its own.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                m_input->insertPlainText(QStringLiteral("\n"));
            } else {
                runWithoutWaiting(send());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the tutor in Q&A mode with the lesson's starter prompts and no objectives, which hides the
// objectives and quiz actions.
QCoro::Task<> openLessonTutor(QWidget *context, LessonContent lesson)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) co_return;
    co_await navigator->push(new GuidedLearningScreen(lesson.id, guidedLearningContextFrom(lesson), kLessonQa, lesson.title,
                                                      guidedLearningStarterPrompts(lesson), {}));
}
