/*
 * Runs one timed sub-strand assessment: loads its JSON content, builds a scrolling page of
 * question cards, counts down once the first answer, edit or Start arrives, and on Submit builds a
 * record and saves it. Loading leads to buildBody, fitWidth, prepareAttempt and refresh in that
 * order. From then on each change (answers, edits, ticks, lifecycle events, saving) ends in
 * refresh, which sets every visible part from m_started, m_submitted, m_saveState,
 * m_leftDuringExam and the answers. Exam mode starts with the timer and is stopped on submit, on
 * leaving and in the destructor. A PopGuard sends back navigation through leave while the attempt
 * is running.
 */
#include "screens/assessment_screen.h"

#include "helpers/asset_bundle.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "widgets/card_kit.h"
#include "services/exam_mode_service.h"
#include "services/sync_queue_service.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/app_bar.h"
#include "ui/app_lifecycle.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/dialog_content.h"
#include "ui/flow_layout.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/labels.h"
#include "ui/scroll_anchor.h"
#include "ui/scroll_bar_room.h"
#include "ui/scroll_into_view.h"
#include "widgets/assessment_cards.h"
#include "widgets/exam_dialogs.h"
#include "widgets/exam_kit.h"
#include "widgets/exam_start_gate.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <chrono>
#include <random>

using namespace Qt::StringLiterals;
using examkit::iconButton;
using namespace assessment;

namespace {

// The label is handed back through text so the caller can update it later; the pill itself only
// holds it.
QWidget *infoPill(const QString &icon, QLabel **text)
{
    auto *pill = new cardkit::Surface;
    pill->setFill(withAlpha(QColor(kMarkIndigo), 0.08));
    pill->setBorder(withAlpha(QColor(kMarkIndigo), 0.3), 1);
    pill->setRadius(16);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    // The pill's own indigo; a readable shade of it on the dark card.
    row->addWidget(givenIcon(icon, 16, QColor(kMarkIndigo), nullptr, LookColour([] {
        return landedOn(withAlpha(QColor(kMarkIndigo), 0.08), viewTheme().cardColour());
    })));
    *text = styledText({}, 13, QFont::DemiBold, &ColorScheme::onSurface);
    row->addWidget(*text);
    return pill;
}

QWidget *sectionTitle(const QString &icon, const QString &title, const QString &subtitle)
{
    auto *w = new QWidget;
    w->setObjectName(u"section"_s);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 12, 0, 2);
    row->setSpacing(8);
    row->addWidget(givenIcon(icon, 20, QColor(kMarkIndigo), nullptr, LookColour([] { return viewTheme().pageBackground(); })));
    // Side by side, each wrapping in a narrow window or at large text.
    row->addWidget(wrapped(styledText(title, 17, QFont::Bold, &ColorScheme::onSurface)));
    row->addWidget(wrapped(styledText(subtitle, 13, QFont::Normal, &ColorScheme::onSurfaceVariant)), 1);
    return w;
}

} // namespace

// A function-local static: one set of hooks shared by every screen, created on first use;
// readFile, seed and manualTicks stand in for file reading, shuffling randomness and the timer.
AssessmentScreen::TestHooks &AssessmentScreen::testHooks()
{
    static TestHooks hooks;
    return hooks;
}

AssessmentScreen::AssessmentScreen(QString asset, QWidget *parent) : QWidget(parent), m_asset(std::move(asset))
{
    setObjectName(u"assessmentScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(u"Sub-strand Assessment"_s, this);
    column->addWidget(m_appBar);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // The spinner page is added first, so the stack shows it until loading switches the page.
    auto *loading = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(loading);
    spinner->setObjectName(u"loadingIndicator"_s);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);
    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_pages->addWidget(m_status);

    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &AssessmentScreen::tick);

    // Returning true lets the route pop; while running it returns false and starts leave instead,
    // which closes the route itself once leaving is allowed.
    new PopGuard(this, [this] {
        if (!isRunning()) return true;
        runWithoutWaiting(leave());
        return false;
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](AppLifecycle::State s) { onLifecycle(int(s)); });
    // Loading begins at construction; loadFinished is emitted whether it succeeds or fails.
    runWithoutWaiting(loadAssessment());
}

AssessmentScreen::~AssessmentScreen()
{
    // Not awaited: the screen is already going away.
    runWithoutWaiting(ExamModeService::stop());
}

// Negative seconds clamp to zero; 125 gives "02:05", and 6000 gives "100:00" because the width of
// 2 is only a minimum.
QString AssessmentScreen::timeLabel(int seconds)
{
    const int s = std::max(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<> AssessmentScreen::loadAssessment()
{
    QPointer<AssessmentScreen> self(this);
    std::optional<AssessmentContent> content;
    QString error;
    try {
        QCoro::Task<QString> reading = testHooks().readFile ? testHooks().readFile(m_asset) : loadJsonAssetString(m_asset);
        const QString text = co_await std::move(reading);
        // The screen may have closed while the file was read.
        if (!self) co_return;
        // Parsing or building the content can throw ContentError, whose message is kept, or
        // another std::exception, whose what() is kept; content then stays unset.
        content = AssessmentContent::fromJson(fields::parseJsonObject(text, u"The assessment"_s));
    } catch (const ContentError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (!self) co_return;
    // Unset content means a failure; the error replaces the spinner and no question page is built.
    if (!content) {
        m_loadError = error;
        m_status->setText(u"Could not load assessment: "_s + error);
        m_pages->setCurrentWidget(m_status);
        emit loadFinished();
        co_return;
    }
    // The order matters: buildBody needs m_content, fitWidth needs the built widgets,
    // prepareAttempt fills the timer field and shuffles, and refresh then shows the result.
    m_content = std::move(content);
    buildBody();
    fitWidth();
    prepareAttempt();
    refresh();
    emit loadFinished();
}

void AssessmentScreen::buildBody()
{
    // A correct start code entered here begins the attempt through tryBeginWithCode.
    m_gate = new ExamStartGate([this] { tryBeginWithCode(); });
    m_pages->addWidget(m_gate);

    // The exam banner stays pinned above the scrolling questions, so it is seen whenever it comes in.
    m_examPage = new QWidget;
    auto *examColumn = new QVBoxLayout(m_examPage);
    examColumn->setContentsMargins(0, 0, 0, 0);
    examColumn->setSpacing(0);
    m_scroll = new QScrollArea;
    keepScrollBarRoom(m_scroll);
    m_scroll->setObjectName(u"assessmentScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_appBar->followScrolling(m_scroll);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 16, 16, 28);
    m_column->setSpacing(12);

    m_bannerSlot = new QWidget;
    auto *slot = new QVBoxLayout(m_bannerSlot);
    slot->setContentsMargins(16, 12, 16, 0);   // fitWidth lines it up with the cards
    // The banner is hidden until refresh shows it; followLook repaints it when the look changes.
    m_banner = tintedBox(palette::colour(palette::kOrange));
    m_banner->setObjectName(u"examBanner"_s);
    slot->addWidget(m_banner);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    m_bannerIcon = new QLabel;
    m_bannerIcon->setObjectName(u"bannerIcon"_s);
    m_bannerIcon->setFixedSize(20, 20);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    // Its colour is set with the banner's.
    m_bannerText = wrapped(styledText({}, 13, QFont::Bold, viewScheme().onSurface));
    bannerRow->addWidget(m_bannerText, 1);
    m_bannerSlot->hide();
    followLook(m_banner, [this] { paintBanner(); });
    examColumn->addWidget(m_bannerSlot);
    examColumn->addWidget(m_scroll, 1);

    m_column->addWidget(buildHeader());
    m_column->addWidget(buildLearnerCard());
    m_column->addWidget(buildInstructionsCard());

    const auto edit = [this] { onEdit(); };
    // Cards are numbered from 1 within each section, and each captures its own question id for
    // choose.
    const auto choiceCards = [this](const QList<AssessmentChoiceQuestion> &questions) {
        int n = 0;
        for (const AssessmentChoiceQuestion &q : questions) {
            auto *card = new ChoiceQuestionCard(++n, q, [this, id = q.id](const QString &option) { choose(id, option); });
            m_choiceCards.append(card);
            m_column->addWidget(card);
        }
    };
    m_column->addWidget(sectionTitle(u"computer"_s, u"Practical scenarios"_s, u"Auto-marked practical choices"_s));
    choiceCards(m_content->practicalTasks);
    // The create/build section and its cards exist only when the content has creation tasks.
    if (!m_content->creationTasks.isEmpty()) {
        m_column->addWidget(sectionTitle(u"draw"_s, u"Create / build task"_s, u"Teacher-reviewed practical evidence"_s));
        int n = 0;
        for (const AssessmentCreationTask &t : m_content->creationTasks) {
            auto *card = new CreationTaskCard(++n, t, edit);
            m_creationCards.append(card);
            m_column->addWidget(card);
        }
    }
    m_column->addWidget(sectionTitle(u"clipboard"_s, u"Multiple choice"_s, u"Options change position on every reset"_s));
    choiceCards(m_content->multipleChoice);
    m_column->addWidget(sectionTitle(u"open_book"_s, u"Theory questions"_s, u"Saved for teacher review"_s));
    // Theory numbering starts again at 1.
    int n = 0;
    for (const AssessmentTheoryQuestion &q : m_content->theoryQuestions) {
        auto *card = new TheoryQuestionCard(++n, q, edit);
        m_theoryCards.append(card);
        m_column->addWidget(card);
    }

    m_resultCard = tintedBox(palette::colour(palette::kGreen), 0.10);
    m_resultCard->setObjectName(u"resultCard"_s);
    auto *result = cardColumn(m_resultCard, 6);
    result->addWidget(styledText(u"Submitted"_s, 18, QFont::Bold, palette::colour(palette::kGreen)));
    m_resultScore = wrapped(styledText({}, 14, QFont::Normal, &ColorScheme::onSurface));
    result->addWidget(m_resultScore);
    // These counts come from the content, not from how many answers were written.
    result->addWidget(wrapped(styledText(u"Theory responses submitted: %1 for teacher review"_s.arg(m_content->theoryQuestions.size()), 14, QFont::Normal, &ColorScheme::onSurface)));
    if (!m_content->creationTasks.isEmpty())
        result->addWidget(wrapped(styledText(u"Creation tasks submitted: %1 for teacher review"_s.arg(m_content->creationTasks.size()), 14, QFont::Normal, &ColorScheme::onSurface)));
    result->addWidget(wrapped(styledText(u"LAN Teacher Mode will use this same result format for class collection."_s, 14, QFont::Bold, &ColorScheme::onSurface)));
    m_column->addWidget(m_resultCard);

    m_saveFailedCard = tintedBox(palette::colour(palette::kRed), 0.10);
    m_saveFailedCard->setObjectName(u"saveFailedCard"_s);
    auto *failed = cardColumn(m_saveFailedCard, 8);
    failed->addWidget(styledText(u"Not saved"_s, 18, QFont::Bold, palette::colour(palette::kRed)));
    failed->addWidget(wrapped(styledText(u"Your answers could not be saved on this device. Try again, or tell your teacher."_s, 14, QFont::Normal, &ColorScheme::onSurface)));
    auto *retry = iconButton<FilledButton>(u"Try again"_s, u"replay"_s, u"retrySave"_s);
    // saveRecord ignores the press while a save is under way or after one succeeded.
    connect(retry, &QPushButton::clicked, this, [this] { runWithoutWaiting(saveRecord()); });
    failed->addWidget(retry, 0, Qt::AlignLeft);
    m_column->addWidget(m_saveFailedCard);
    m_column->addStretch(1);

    // Set after the layout is filled, so the scroll area takes the whole column at once.
    m_scroll->setWidget(body);
    // The exam banner comes in above the questions with the first answer: what the student points at stays
    // where it is on screen as the questions' view gives the banner its room.
    keepScrollAnchor(m_scroll);
    m_pages->addWidget(m_examPage);
}

QWidget *AssessmentScreen::buildHeader()
{
    auto *card = new Card;
    card->setObjectName(u"assessmentHeader"_s);
    auto *column = cardColumn(card);
    column->addWidget(wrapped(styledText(m_content->title, 22, QFont::Bold, &ColorScheme::onSurface)));
    column->addWidget(wrapped(styledText(m_content->subStrand, 14, QFont::Normal, &ColorScheme::onSurfaceVariant)));
    auto *flow = new QWidget;
    auto *row = new FlowLayout(10, 10, flow);
    // infoPill stores each pill's label into these members, which refresh fills.
    row->addWidget(infoPill(u"timer"_s, &m_timePill));
    row->addWidget(infoPill(u"replay"_s, &m_attemptPill));
    row->addWidget(infoPill(u"bar_chart"_s, &m_scorePill));
    m_timePill->setObjectName(u"timePill"_s);
    m_attemptPill->setObjectName(u"attemptPill"_s);
    m_scorePill->setObjectName(u"scorePill"_s);

    auto *timer = new QWidget;
    // At least this wide; wider when the text size needs it for the field's label.
    timer->setMinimumWidth(210);
    timer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *timerColumn = new QVBoxLayout(timer);
    timerColumn->setContentsMargins(0, 0, 0, 0);
    timerColumn->setSpacing(2);
    m_timerField = new TextField(u"Teacher timer (minutes)"_s);
    m_timerField->setObjectName(u"timerField"_s);
    m_timerField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_timerField->setMaxLength(12);
    // Enter in the field applies the time just as the button does.
    connect(m_timerField, &QLineEdit::returnPressed, this, &AssessmentScreen::applyTime);
    timerColumn->addWidget(m_timerField);
    m_timerHelp = styledText({}, 12, QFont::Normal, &ColorScheme::onSurfaceVariant);
    timerColumn->addWidget(m_timerHelp);
    row->addWidget(timer);

    m_applyButton = iconButton<OutlinedButton>(u"Apply time"_s, u"schedule"_s, u"applyTime"_s);
    connect(m_applyButton, &QPushButton::clicked, this, &AssessmentScreen::applyTime);
    m_startButton = iconButton<OutlinedButton>(u"Start timer"_s, u"play_arrow"_s, u"startTimer"_s);
    connect(m_startButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(startTimer()); });
    m_resetButton = iconButton<OutlinedButton>(u"Reset & shuffle"_s, u"shuffle"_s, u"reset"_s);
    connect(m_resetButton, &QPushButton::clicked, this, &AssessmentScreen::resetAttempt);
    m_submitButton = iconButton<FilledButton>(u"Submit"_s, u"tick"_s, u"submit"_s);
    connect(m_submitButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(submit()); });
    for (QPushButton *b : {m_applyButton, m_startButton, m_resetButton, m_submitButton}) row->addWidget(b);
    column->addWidget(flow);
    return card;
}

QWidget *AssessmentScreen::buildLearnerCard()
{
    auto *card = new Card;
    card->setObjectName(u"learnerDetails"_s);
    auto *column = cardColumn(card);
    auto *flow = new QWidget;
    auto *row = new FlowLayout(12, 10, flow);
    // Each field is also kept in m_learnerFields so fitWidth can size them together.
    const auto field = [this, row](const QString &label, const QString &name) {
        auto *f = new TextField(label);
        f->setObjectName(name);
        f->setMaxLength(120);
        row->addWidget(f);
        m_learnerFields.append(f);
        return f;
    };
    m_learnerName = field(u"Learner name"_s, u"learnerName"_s);
    m_indexNumber = field(u"Index number"_s, u"indexNumber"_s);
    m_className = field(u"Class"_s, u"className"_s);
    column->addWidget(flow);
    return card;
}

QWidget *AssessmentScreen::buildInstructionsCard()
{
    auto *card = new Card;
    card->setObjectName(u"instructions"_s);
    auto *column = cardColumn(card, 6);
    column->addWidget(styledText(u"Instructions"_s, 16, QFont::Bold, &ColorScheme::onSurface));
    addBullets(column, m_content->instructions);
    return card;
}

void AssessmentScreen::prepareAttempt()
{
    m_preparing = true;
    // Without a test seed, milliseconds times 1000 plus the steady clock's count modulo 1000; for
    // 5000 ms and a count ending in 347 the seed is 5000347.
    const quint64 seed = testHooks().seed.value_or(quint64(QDateTime::currentMSecsSinceEpoch()) * 1000
                                                   + quint64(std::chrono::steady_clock::now().time_since_epoch().count() % 1000));
    std::mt19937_64 random(seed);
    // Only an empty field is filled, so a teacher's time stays across a reset.
    if (m_timerField->text().trimmed().isEmpty()) m_timerField->setText(AssessmentAttempt::initialTimerText(*m_content));
    m_answers.clear();
    m_shuffled.clear();
    // Only auto-marked questions are shuffled; refresh shows this order and falls back to the
    // content's order for any id missing here.
    for (const AssessmentChoiceQuestion &q : m_content->autoMarked()) {
        QStringList options = q.options;
        std::shuffle(options.begin(), options.end(), random);
        m_shuffled.insert(q.id, options);
    }
    for (TheoryQuestionCard *card : m_theoryCards) card->answer()->clear();
    for (CreationTaskCard *card : m_creationCards) {
        card->response()->clear();
        card->where()->clear();
        card->realWorld()->setChecked(false);
    }
    // The limit comes from the timer field as it stands, so a reset picks up an edited time.
    m_totalSeconds = m_remainingSeconds = AssessmentAttempt::limitSeconds(timerMinutes());
    m_submitted = false;
    m_started = false;
    m_timedOut = false;
    // Clearing the record makes a save still pending from the previous attempt drop its outcome.
    m_record.reset();
    m_saveState = SaveState::None;
    m_countdown->stop();
    m_countdownRunning = false;
    // onEdit ignores calls while this flag is set, so edits caused by the clearing above do not
    // refresh or start the timer.
    m_preparing = false;
}

int AssessmentScreen::timerMinutes() const
{
    return AssessmentAttempt::timerMinutes(m_timerField->text(), *m_content);
}

void AssessmentScreen::applyTime()
{
    // The time is locked once the attempt has started or been submitted.
    if (m_started || m_submitted) return;
    m_totalSeconds = m_remainingSeconds = AssessmentAttempt::limitSeconds(timerMinutes());
    refresh();
}

QCoro::Task<> AssessmentScreen::startTimer()
{
    // m_startPending stops a second start while exam mode is still starting, since every answer
    // and edit calls this.
    if (m_started || m_submitted || m_startPending) co_return;
    QPointer<AssessmentScreen> self(this);
    m_startPending = true;
    co_await ExamModeService::start();
    if (!self) co_return;
    m_startPending = false;
    // A submit may have happened while exam mode was starting.
    if (m_started || m_submitted) co_return;
    m_started = true;
    m_countdownRunning = true;
    // With manualTicks set, tests call tick themselves instead of the timer.
    if (!testHooks().manualTicks) m_countdown->start();
    refresh();
}

void AssessmentScreen::tick()
{
    if (!m_countdownRunning) return;
    // With 2 seconds left one tick shows 00:01; the next stops the countdown and submits as timed
    // out, leaving m_remainingSeconds at 1.
    if (m_remainingSeconds > 1) {
        --m_remainingSeconds;
        refresh();
        return;
    }
    m_countdown->stop();
    m_countdownRunning = false;
    runWithoutWaiting(submit(true));
}

void AssessmentScreen::choose(const QString &questionId, const QString &option)
{
    // Answers are frozen after submit.
    if (m_submitted) return;
    AssessmentAttempt::choose(m_answers, questionId, option);
    refresh();
    // The first answer starts the timer; later calls stop at startTimer's guard.
    runWithoutWaiting(startTimer());
}

void AssessmentScreen::onEdit()
{
    if (m_preparing || m_submitted) return;
    refresh();
    runWithoutWaiting(startTimer());
}

QCoro::Task<> AssessmentScreen::submit(bool timedOut)
{
    // Each attempt is submitted once; a tick and a press arriving together do not make two
    // records.
    if (m_submitted) co_return;
    m_countdown->stop();
    m_countdownRunning = false;
    // Not awaited, so the record is built at once.
    runWithoutWaiting(ExamModeService::stop());
    m_submitted = true;
    m_timedOut = timedOut;

    // The four empty maps are filled from the cards below.
    AssessmentAttempt::Written written{m_learnerName->text(), m_indexNumber->text(), m_className->text(), {}, {}, {}, {}};
    for (TheoryQuestionCard *card : m_theoryCards) written.theoryAnswers.insert(card->id(), card->answer()->toPlainText());
    for (CreationTaskCard *card : m_creationCards) {
        written.creationResponses.insert(card->id(), card->response()->toPlainText());
        written.realWorldDone.insert(card->id(), card->realWorld()->isChecked());
        written.realWorldWhere.insert(card->id(), card->where()->text());
    }
    // The limit that ran, not whatever the field holds now.
    const AssessmentAttempt::Timing timing{m_attempt, m_totalSeconds / 60, m_totalSeconds - m_remainingSeconds, timedOut, m_leftDuringExam};
    // Each submit gets a new client submission id, which saveRecord later compares.
    m_record = AssessmentAttempt::buildRecord(*m_content, m_answers, written, timing, SyncQueueService::newClientSubmissionId(m_content->id));
    co_await saveRecord();
}

QCoro::Task<> AssessmentScreen::saveRecord()
{
    // A retry is a no-op while saving or after success.
    if (!m_record || m_saveState == SaveState::Saving || m_saveState == SaveState::Saved) co_return;
    QPointer<AssessmentScreen> self(this);
    // A copy, so a reset during the await cannot change what is being saved.
    const ValueMap record = *m_record;
    m_saveState = SaveState::Saving;
    refresh();
    const bool saved = co_await AssessmentAttempt::save(record);
    // The sync starts even if the screen closed during the save.
    if (saved) runWithoutWaiting(SubmissionSyncService::syncPending());
    if (!self) co_return;
    // A reset meanwhile started a new attempt; this one's outcome no longer shows.
    if (!m_record || m_record->value(u"clientSubmissionId"_s) != record.value(u"clientSubmissionId"_s)) co_return;
    m_saveState = saved ? SaveState::Saved : SaveState::Failed;
    refresh();
    // The outcome shows at the page's foot, far below the Submit the learner pressed.
    bringIntoView(saved ? m_resultCard : m_saveFailedCard);
    emit submitFinished();
}

void AssessmentScreen::resetAttempt()
{
    // The attempt number rises before preparing, and the attempt pill shows it.
    ++m_attempt;
    prepareAttempt();
    refresh();
}

void AssessmentScreen::tryBeginWithCode()
{
    // A right code clears the field and starts the timer; m_started then makes refresh swap the
    // gate for the questions.
    if (ExamModeService::checkStart(m_gate->codeField()->text())) {
        m_gate->codeField()->clear();
        m_gate->codeField()->clearFocus();
        runWithoutWaiting(startTimer());
        return;
    }
    showSnack(u"Incorrect start code. Ask your teacher."_s);
}

QCoro::Task<> AssessmentScreen::leave()
{
    if (m_leaving) co_return;   // a second press while the first is asked or checked
    QPointer<AssessmentScreen> self(this);
    m_leaving = true;
    const bool allowed = co_await confirmLeaveExam();
    if (!self) co_return;
    // Cleared before the answer is used, so a later press can ask again.
    m_leaving = false;
    if (!allowed) co_return;
    // Exam mode is fully stopped before the route closes.
    co_await ExamModeService::stop();
    if (!self) co_return;
    closeRouteOf(this);
}

QCoro::Task<bool> AssessmentScreen::confirmLeaveExam()
{
    // When no attempt is running, leaving needs no question.
    if (!isRunning()) co_return true;
    QPointer<AssessmentScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return false;
    // With an exit code required, only the right code lets the learner leave; a wrong one shows a
    // snack and keeps them here.
    if (ExamModeService::requiresExitCode()) {
        const std::optional<QString> typed = co_await promptCode();
        if (!self || !typed) co_return false;
        const bool right = co_await ExamModeService::checkExit(*typed);
        if (!self) co_return false;
        if (right) co_return true;
        showSnack(u"Incorrect exit code."_s);
        co_return false;
    }
    // Otherwise a plain confirmation; confirming marks the attempt as left during the exam before
    // the route closes.
    const bool leaving = co_await confirmLeaveUnsubmitted(this);
    if (!self || !leaving) co_return false;
    m_leftDuringExam = true;
    refresh();
    co_return true;
}

QCoro::Task<std::optional<QString>> AssessmentScreen::promptCode()
{
    return promptExitCode(this, u"Only the teacher can release you from the locked exam."_s);
}

void AssessmentScreen::onLifecycle(int state)
{
    const auto s = AppLifecycle::State(state);
    // Inactive counts as leaving here, as well as Paused and Hidden.
    if (s != AppLifecycle::State::Paused && s != AppLifecycle::State::Hidden && s != AppLifecycle::State::Inactive) return;
    // Only a running attempt is flagged.
    if (!isRunning()) return;
    m_leftDuringExam = true;
    refresh();
}

void AssessmentScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text, 4000);
}

void AssessmentScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

void AssessmentScreen::fitWidth()
{
    if (m_resetButton) {
        // Below kWideBreakpoint the shorter label fits; the accessible name follows the shown
        // label.
        const QString label = width() >= kWideBreakpoint ? u"Reset & shuffle"_s : u"Reset"_s;
        m_resetButton->setText(literalButtonText(label));
        m_resetButton->setAccessibleName(label);
    }
    // In line with the cards under it, which keep the scroll bar's room at their right.
    if (m_bannerSlot) m_bannerSlot->layout()->setContentsMargins(16, 12, 16 + m_scroll->width() - m_scroll->viewport()->width(), 0);
    // The learner fields get the width minus 64, kept between 120 and 280: 300 gives 236, 150
    // gives 120, 400 gives 280.
    const int fieldWidth = std::min(280, std::max(120, width() - 64));
    for (QLineEdit *field : m_learnerFields) field->setFixedWidth(fieldWidth);
}

void AssessmentScreen::paintBanner()
{
    // Red once the learner has left during the exam, orange otherwise.
    const QColor bannerColour = palette::colour(m_leftDuringExam ? palette::kRed : palette::kOrange);
    const QColor tint = withAlpha(bannerColour, 0.10);
    static_cast<cardkit::Surface *>(m_banner)->setFill(tint);
    static_cast<cardkit::Surface *>(m_banner)->setBorder(withAlpha(bannerColour, 0.5), 1);
    // The tint lies on the page: in the dark look a red that reads on it rather than the light look's red.
    const QColor behind = landedOn(tint, viewTheme().pageBackground());
    const QString bannerIcon = m_leftDuringExam ? u"report"_s : u"lock_clock"_s;
    m_bannerIcon->setPixmap(cardkit::icon(bannerIcon, 20, givenInk(bannerColour, behind, 3.0)));
    m_bannerText->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssRgba(givenInk(bannerColour, behind))));
}

void AssessmentScreen::refresh()
{
    if (!m_content) return;
    // The start-code gate replaces the questions only while a code is required and the attempt has
    // not started.
    const bool gated = ExamModeService::requiresStartCode() && !m_started;
    m_pages->setCurrentWidget(gated ? static_cast<QWidget *>(m_gate) : m_examPage);

    const bool running = isRunning();
    // A flagged banner stays visible after submit; the plain exam-mode banner shows only while
    // running.
    m_bannerSlot->setVisible(m_leftDuringExam || running);
    paintBanner();
    m_bannerText->setText(m_leftDuringExam ? u"You left the app during the exam. This attempt has been flagged for your teacher."_s
                                           : u"Exam mode: stay in the app until you submit. Leaving will flag your attempt."_s);

    const int score = AssessmentAttempt::totalScore(*m_content, m_answers);
    m_timePill->setText(timeLabel(m_remainingSeconds));
    m_attemptPill->setText(u"Attempt %1"_s.arg(m_attempt));
    m_scorePill->setText(u"%1 / %2"_s.arg(score).arg(m_content->autoMarkedTotal()));
    // The timer can be changed only before start and before submit.
    const bool editable = !m_started && !m_submitted;
    m_timerField->setReadOnly(!editable);
    m_timerField->setEnabled(editable);
    m_timerHelp->setText(editable ? u"Set before start"_s : u"Locked for this attempt"_s);
    m_applyButton->setEnabled(editable);
    m_startButton->setVisible(!m_submitted);
    m_submitButton->setEnabled(!m_submitted);

    for (ChoiceQuestionCard *card : m_choiceCards) {
        const AssessmentChoiceQuestion &q = card->question();
        // Falls back to the content's order when no shuffled order is stored for the id.
        card->show(m_shuffled.value(q.id, q.options), AssessmentAttempt::answerOf(m_answers, q.id), m_submitted);
    }
    for (TheoryQuestionCard *card : m_theoryCards) card->show(m_submitted);
    for (CreationTaskCard *card : m_creationCards) card->show(m_submitted);

    // After submit the record's own score is shown; before that, the live total of the answers.
    m_resultScore->setText(u"Auto-marked score: %1 / %2"_s.arg(m_record ? m_record->value(u"score"_s).toInt() : score).arg(m_content->autoMarkedTotal()));
    // Neither card shows while saving; only Saved shows the result and only Failed shows the
    // retry.
    m_resultCard->setVisible(m_submitted && m_saveState == SaveState::Saved);
    m_saveFailedCard->setVisible(m_submitted && m_saveState == SaveState::Failed);
}
