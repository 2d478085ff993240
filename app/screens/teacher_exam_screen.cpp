/*
 * Runs a teacher-set exam across three stacked pages: a start gate, the question cards and a
 * result page. `begin` checks any start code, starts exam mode and, for a timed exam, a countdown
 * measured on the since-boot clock. When time runs out, `tick` locks the answers and submits them
 * itself. `submit` sends the answers through the injected action or `ExamApi`. Afterwards the
 * student leaves freely, or only after the exit code matches. The flags `m_started`,
 * `m_submitting`, `m_submitted`, `m_timeUp` and `m_released` are the shared state that `refresh()`
 * turns into what is visible. Back navigation and hiding the app are routed through the same leave
 * and flagging rules.
 */
#include "screens/teacher_exam_screen.h"

#include "screens/assessment_screen.h"
#include "services/exam_api.h"
#include "services/exam_mode_service.h"
#include "services/secret_hash.h"
#include "services/sync_queue_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/app_lifecycle.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "widgets/exam_dialogs.h"
#include "widgets/exam_kit.h"
#include "widgets/growing_text_edit.h"
#include "widgets/lesson_sections.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using examkit::iconButton;

// A held-back result reads in the muted ink, a score in the plain one.
static QColor scoreInk(const QLabel *line)
{
    // The "muted" property is set by `refreshResult`. This is read both there and by the look's
    // restyle callback, so both paths pick the same ink.
    return line->property("muted").toBool() ? viewScheme().onSurfaceVariant : viewScheme().onSurface;
}

namespace {

// The clock switches to this colour once 60 seconds or fewer remain.
constexpr QRgb kClockAmber = palette::kYellowAmber;
// Far beyond any real exam, and small enough that the countdown's arithmetic cannot overflow.
constexpr qint64 kMaxMinutes = 1'000'000;

// A missing code becomes an empty string, and codes are compared trimmed and uppercased, so " ab12
// " and "AB12" are equal.
QString codeOf(const std::optional<QString> &code) { return code.value_or(QString()).trimmed().toUpper(); }

// A local-network exam brings only a hash of its exit code, checked away from the window's thread; a
// backend exam brings the code itself.
QCoro::Task<bool> exitCodeMatches(const ExamDetail &exam, const QString &typed)
{
    const QString entered = typed.trimmed().toUpper();
    // A non-empty hash wins over any plain code, and the typed text is normalised the same way
    // before hashing.
    if (!exam.exitCodeHash.value_or(QString()).isEmpty()) co_return co_await SecretHash::matchesInBackground(*exam.exitCodeHash, entered);
    co_return entered == codeOf(exam.exitCode);
}

QString examTitle(const ExamDetail &exam)
{
    // An absent or empty title falls back to the subject, e.g. "Maths" gives "Maths exam".
    const QString title = exam.title.value_or(QString());
    return title.isEmpty() ? exam.subject + u" exam"_s : title;
}

QString gateSummary(const ExamDetail &exam)
{
    const qsizetype count = exam.questions.size();
    // The count is always shown, e.g. 12 questions gives "12 question(s).".
    QStringList parts{u"%1 question(s)."_s.arg(count)};
    // The time sentence appears only for a duration of at least one minute, e.g. 45 gives "You
    // have 45 minutes.".
    if (exam.durationMinutes.value_or(0) >= 1) parts.append(u"You have %1 minutes."_s.arg(*exam.durationMinutes));
    parts.append(u"Once you start, the screen stays locked to this app."_s);
    return parts.join(u' ');
}

} // namespace

TeacherExamScreen::TeacherExamScreen(ExamDetail exam, ExamSubmitAction onSubmit, QWidget *parent)
    : QWidget(parent), m_exam(std::move(exam)), m_onSubmit(std::move(onSubmit))
{
    setObjectName(u"teacherExamScreen"_s);
    // The stack below must receive gate, questions and result in that order: `refresh()` selects
    // pages by index 0, 1 and 2.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(m_exam.subject + u" exam"_s, this);
    column->addWidget(m_appBar);

    m_clock = new QWidget;
    m_clock->setObjectName(u"examClock"_s);
    auto *clockRow = new QHBoxLayout(m_clock);
    clockRow->setContentsMargins(10, 4, 12, 4);
    clockRow->setSpacing(6);
    m_clockIcon = new QLabel;
    m_clockText = styledText(QString(), 16, QFont::Bold, Qt::white);
    m_clockText->setObjectName(u"examClockText"_s);
    clockRow->addWidget(m_clockIcon);
    clockRow->addWidget(m_clockText);
    // The clock sits among the app bar's actions and stays hidden until `refreshClock` finds a
    // running, timed, unsubmitted exam.
    m_appBar->addAction(m_clock);

    m_views = new QStackedWidget(this);
    column->addWidget(m_views, 1);
    m_gate = buildGate();
    m_views->addWidget(m_gate);
    m_views->addWidget(buildQuestions());
    m_result = buildResult();
    m_views->addWidget(m_result);

    // Each tick only rereads the clock; the time left comes from `m_endsAtMs`, not from counting
    // ticks.
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    // Never early: an early tick would read a second too many and end the exam a second late.
    m_countdown->setTimerType(Qt::PreciseTimer);
    connect(m_countdown, &QTimer::timeout, this, &TeacherExamScreen::tick);

    // Returning true lets the pop happen. Before the start or after release nothing holds the
    // student. Otherwise this pop is refused and `leaveViaButton` runs the prompt, closing the
    // route itself if the student may go.
    new PopGuard(this, [this] {
        if (!m_started || m_released) return true;
        runWithoutWaiting(leaveViaButton());
        return false;
    });
    // Going to the background during a running exam is flagged by `onLifecycle`.
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](AppLifecycle::State s) { onLifecycle(int(s)); });
    refresh();
}

TeacherExamScreen::~TeacherExamScreen()
{
    // Every destruction asks exam mode to stop; it is not awaited because the screen is going
    // away.
    runWithoutWaiting(ExamModeService::stop());
}

// An absent, zero or negative duration means an untimed exam.
bool TeacherExamScreen::isTimed() const { return m_exam.durationMinutes.value_or(0) > 0; }

bool TeacherExamScreen::requiresStartCode() const { return !m_exam.startCode.value_or(QString()).isEmpty(); }

// Empty questions, a missing or sub-1 page size, or a size covering every question all give one
// page. Otherwise it rounds up: 10 questions at 4 per page gives (10 + 3) / 4 = 3.
int TeacherExamScreen::pageCount() const
{
    const qint64 perPage = m_exam.questionsPerPage.value_or(0);
    const qint64 count = m_exam.questions.size();
    if (perPage < 1 || perPage >= count) return 1;
    return int((count + perPage - 1) / perPage);
}

QString TeacherExamScreen::clockText() const
{
    // The remaining seconds are clamped to fit the int that `timeLabel` takes.
    return AssessmentScreen::timeLabel(int(std::min<qint64>(m_remaining, std::numeric_limits<int>::max())));
}

QString TeacherExamScreen::formatResultsTime(const QDateTime &when)
{
    // The C locale keeps month and AM/PM names the same whatever the system language; the time is
    // shown in local time.
    return QLocale::c().toString(when.toLocalTime(), u"d MMM, h:mm AP"_s);
}

QWidget *TeacherExamScreen::buildGate()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(14);
    column->addWidget(iconLabel(u"lock_clock"_s, 64, viewScheme().primary), 0, Qt::AlignHCenter);
    QLabel *title = wrapped(styledText(examTitle(m_exam), 22, QFont::Bold, &ColorScheme::onSurface));
    title->setObjectName(u"gateTitle"_s);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel *summary = wrapped(styledText(gateSummary(m_exam), 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
    summary->setObjectName(u"gateSummary"_s);
    summary->setAlignment(Qt::AlignHCenter);
    column->addWidget(summary);
    // The field exists only when a start code is required, and `begin` reads it only under the
    // same check.
    if (requiresStartCode()) {
        m_startCodeField = new QLineEdit;
        m_startCodeField->setObjectName(u"startCode"_s);
        m_startCodeField->setPlaceholderText(u"START CODE"_s);
        m_startCodeField->setAlignment(Qt::AlignCenter);
        m_startCodeField->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        m_startCodeField->setMaxLength(64);
        QFont big = Typography::font(22, QFont::Bold);
        big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        m_startCodeField->setFont(big);
        // Pressing Enter in the code field does the same as the Start button.
        connect(m_startCodeField, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(begin()); });
        column->addWidget(m_startCodeField);
    }
    auto *start = iconButton<FilledButton>(u"Start exam"_s, u"play_arrow"_s, u"startExam"_s);
    connect(start, &QPushButton::clicked, this, [this] { runWithoutWaiting(begin()); });
    column->addWidget(start);
    return examkit::centredPage(inner, u"startGate"_s);
}

QWidget *TeacherExamScreen::buildQuestions()
{
    // All question cards are built once; paging only shows or hides them, so typed answers survive
    // page turns.
    m_questionsScroll = new QScrollArea;
    m_questionsScroll->setObjectName(u"questionsView"_s);
    m_questionsScroll->setWidgetResizable(true);
    m_questionsScroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    QVBoxLayout *column = examkit::topColumn(page, 16, 820);

    auto *banner = new cardkit::Surface;
    banner->setObjectName(u"examBanner"_s);
    banner->setRadius(10);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 10, 14, 10);
    bannerRow->setSpacing(10);
    m_bannerIcon = new QLabel;
    m_bannerText = wrapped(styledText(QString(), 14, QFont::DemiBold, &ColorScheme::onSurface));
    m_bannerText->setObjectName(u"examBannerText"_s);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    bannerRow->addWidget(m_bannerText, 1);
    m_banner = banner;
    column->addWidget(banner);

    // Shown only while the time is up and no submission is running or done, prompting a retry
    // after a failed automatic submit.
    m_timeUpNote = wrapped(styledText(u"Time is up. Your answers can no longer change: submit them again."_s, 13, QFont::Normal, palette::colour(palette::kRed)));
    m_timeUpNote->setObjectName(u"timeUpNote"_s);
    column->addWidget(m_timeUpNote);

    m_pageLine = styledText(QString(), 12, QFont::Normal, &ColorScheme::onSurfaceVariant);
    m_pageLine->setObjectName(u"pageLine"_s);
    column->addWidget(m_pageLine);

    // Card index `i` matches question index `i`, which `refreshPage` relies on to pick each page's
    // cards.
    for (int i = 0; i < m_exam.questions.size(); ++i) {
        QWidget *card = questionCard(i);
        m_cards.append(card);
        column->addWidget(card);
    }

    m_pagingRow = new QWidget;
    auto *paging = new QHBoxLayout(m_pagingRow);
    paging->setContentsMargins(0, 0, 0, 0);
    m_previous = iconButton<OutlinedButton>(u"Previous"_s, u"arrow_back"_s, u"previousPage"_s);
    m_next = iconButton<FilledButton>(u"Next"_s, u"arrow_forward"_s, u"nextPage"_s);
    m_next->setLayoutDirection(Qt::RightToLeft);   // the arrow after the word
    paging->addWidget(m_previous);
    paging->addStretch(1);
    paging->addWidget(m_next);
    connect(m_previous, &QPushButton::clicked, this, [this] { turnPage(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { turnPage(1); });
    column->addWidget(m_pagingRow);

    m_submitButton = new FilledButton(u"Submit exam"_s);
    m_submitButton->setObjectName(u"submitExam"_s);
    // The third argument fills %3 in both rules, keeping white text when disabled; the disabled
    // fill is the green at 60% alpha.
    m_submitButton->setStyleSheet(u"FilledButton { background: %1; color: %3; } FilledButton:disabled { background: %2; color: %3; }"_s
                                      .arg(palette::css(palette::kGreen), cssRgba(withAlpha(palette::colour(palette::kGreen), 0.6)), palette::css(palette::kWhite)));
    // The spinner replaces the icon while `m_submitting` is set (see `refreshPage`).
    m_submitSpinner = examkit::addButtonSpinner(m_submitButton);
    connect(m_submitButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(submit()); });
    column->addWidget(m_submitButton);
    column->addStretch(1);
    m_questionsScroll->setWidget(page);
    return m_questionsScroll;
}

QWidget *TeacherExamScreen::questionCard(int index)
{
    const ExamQuestion &question = m_exam.questions.at(index);
    auto *card = new Card;
    card->setObjectName(u"questionCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    // Gives "1 pt" for one point and "pts" otherwise, e.g. "Q3  ·  2 pts".
    const QString points = u"%1 pt%2"_s.arg(question.points).arg(question.points == 1 ? QString() : u"s"_s);
    QLabel *top = styledText(u"Q%1  ·  %2"_s.arg(index + 1).arg(points), 12, QFont::Bold, &ColorScheme::onSurfaceVariant);
    top->setObjectName(u"questionTop"_s);
    column->addWidget(top);
    column->addWidget(wrapped(styledText(question.prompt, 15, QFont::Bold, &ColorScheme::onSurface)));
    // Option rows and written fields are both keyed by question id; `choose` and `submit` look
    // them up that way.
    if (question.isMcq()) {
        QList<QRadioButton *> rows;
        for (const QString &option : question.options) {
            // Its ring and mark drawn in the look's colours: the platform's would hide the chosen answer on a dark card.
            auto *row = new lessonkit::WrappingRadioButton(option);
            row->setProperty("option", option);
            // The stored answer marks every row with its text, so the group is not left to decide.
            row->setAutoExclusive(false);
            // A click does not decide the checked state by itself: `choose` stores the answer and
            // then re-marks every row from what was stored.
            connect(row, &QRadioButton::clicked, this, [this, id = question.id, option] { choose(id, option); });
            rows.append(row);
            column->addWidget(row);
        }
        m_optionRows.insert(question.id, rows);
    } else {
        auto *field = new GrowingTextEdit(u"Type your answer…"_s, 1, 4);
        field->setObjectName(u"writtenAnswer"_s);
        m_writtenFields.insert(question.id, field);
        column->addWidget(field);
    }
    return card;
}

QWidget *TeacherExamScreen::buildResult()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(14);
    m_resultIcon = new QLabel;
    m_resultIcon->setObjectName(u"resultIcon"_s);
    column->addWidget(m_resultIcon, 0, Qt::AlignHCenter);
    QLabel *done = styledText(u"Submitted!"_s, 26, QFont::Bold, &ColorScheme::onSurface);
    column->addWidget(done, 0, Qt::AlignHCenter);
    m_scoreLine = wrapped(styledText(QString(), 16, QFont::Normal, QColor()));
    // The callback recomputes the colour whenever the look changes, reading the "muted" property
    // that `refreshResult` last set.
    styleFromLook(m_scoreLine, [line = m_scoreLine] { return u"color: %1;"_s.arg(scoreInk(line).name(QColor::HexArgb)); });
    m_scoreLine->setObjectName(u"scoreLine"_s);
    m_scoreLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_scoreLine);
    m_releaseLine = wrapped(styledText(QString(), 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
    m_releaseLine->setObjectName(u"releaseLine"_s);
    m_releaseLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_releaseLine);
    // The button's text and icon are filled in by `refreshResult` once submitted.
    m_leaveButton = new FilledButton(QString());
    m_leaveButton->setObjectName(u"leaveExam"_s);
    connect(m_leaveButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(leaveViaButton()); });
    column->addWidget(m_leaveButton);
    return examkit::centredPage(inner, u"resultView"_s);
}

void TeacherExamScreen::refresh()
{
    // Submitted outranks started, so a finished exam always shows the result page.
    m_views->setCurrentIndex(m_submitted ? 2 : m_started ? 1 : 0);
    refreshClock();
    refreshBanner();
    refreshPage();
    refreshResult();
}

void TeacherExamScreen::refreshClock()
{
    const bool shown = isTimed() && m_started && !m_submitted;
    m_clock->setVisible(shown);
    if (!shown) return;
    // For example, 61 seconds shows white and 60 shows amber.
    const QColor colour = m_remaining <= 60 ? QColor(kClockAmber) : QColor(Qt::white);
    m_clockIcon->setPixmap(cardkit::icon(u"timer"_s, 18, colour));
    m_clockText->setText(clockText());
    m_clockText->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
}

void TeacherExamScreen::refreshBanner()
{
    // `m_banner` is the `cardkit::Surface` made in `buildQuestions`.
    auto *banner = static_cast<cardkit::Surface *>(m_banner);
    QColor colour = palette::colour(palette::kOrange);
    QString icon = u"lock"_s;
    QString text = u"Exam mode: stay in the app until you submit."_s;
    // The left-the-app warning replaces both lock messages and turns the banner red; the
    // device-lock text keeps the orange fill.
    if (m_leftDuringExam) {
        colour = palette::colour(palette::kRed);
        icon = u"warning"_s;
        text = u"You left the app during the exam. This has been flagged."_s;
    } else if (m_deviceLocked) {
        text = u"Exam mode: the device is locked until you submit or your teacher releases you."_s;
    }
    banner->setFill(withAlpha(colour, 0.12));
    banner->setBorder(withAlpha(colour, 0.6), 1);
    m_bannerIcon->setPixmap(cardkit::icon(icon, 20, colour));
    m_bannerText->setText(text);
}

void TeacherExamScreen::refreshPage()
{
    const int pages = pageCount();
    const bool paged = pages > 1;
    // `pages` is at least 1, so the clamp range is valid and a stale page index is pulled back in
    // range.
    m_page = std::clamp(m_page, 0, pages - 1);
    // With 10 questions, 4 per page and page index 2: `first` is 8 and `end` is min(12, 10) = 10,
    // so cards 8 and 9 are shown.
    const qint64 perPage = paged ? *m_exam.questionsPerPage : m_exam.questions.size();
    const qint64 first = paged ? m_page * perPage : 0;
    const qint64 end = paged ? std::min<qint64>(first + perPage, m_exam.questions.size()) : m_exam.questions.size();
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setVisible(i >= first && i < end);
    m_pageLine->setVisible(paged);
    m_pageLine->setText(u"Page %1 of %2"_s.arg(m_page + 1).arg(pages));
    m_pagingRow->setVisible(paged);
    m_previous->setVisible(m_page > 0);
    m_next->setVisible(m_page < pages - 1);

    // When the time is up the answers stay as they were sent.
    const bool open = !m_timeUp;
    // After the time is up, radio rows are disabled and written fields become read-only until the
    // screen is gone.
    for (const auto &rows : std::as_const(m_optionRows))
        for (QRadioButton *row : rows) row->setEnabled(open);
    for (GrowingTextEdit *field : std::as_const(m_writtenFields)) field->setReadOnly(!open);
    m_timeUpNote->setVisible(m_timeUp && !m_submitting && !m_submitted);

    // The button is disabled while sending; `submit` also returns early if one is already running.
    m_submitButton->setEnabled(!m_submitting);
    m_submitButton->setText(m_submitting ? u"Submitting…"_s : u"Submit exam"_s);
    m_submitButton->setIcon(m_submitting ? QIcon() : examkit::buttonIcon(u"tick"_s, QColor(Qt::white)));
    m_submitSpinner->setVisible(m_submitting);
}

void TeacherExamScreen::refreshResult()
{
    if (!m_submitted) return;
    // A green check means the student is released, an orange lock that an exit code is still
    // needed.
    m_resultIcon->setPixmap(m_released ? cardkit::icon(u"check_circle"_s, 88, palette::colour(palette::kGreen)) : cardkit::icon(u"lock"_s, 88, palette::colour(palette::kOrange)));
    QString line;
    bool muted = false;
    // A score needs both the score and the total. Otherwise the held-back line appears when a
    // release time is known. With neither, the line stays empty and is hidden.
    if (m_score && m_autoMarkedTotal) {
        line = u"Auto-marked score: %1 / %2"_s.arg(*m_score).arg(*m_autoMarkedTotal);
    } else if (m_resultsVisibleAt) {
        line = u"Your teacher has held back results — check back after %1."_s.arg(formatResultsTime(*m_resultsVisibleAt));
        muted = true;
    }
    m_scoreLine->setText(line);
    // Its colour is read from the look again on every change of look (see where it is made).
    m_scoreLine->setProperty("muted", muted);
    // Applied now as well as on later look changes, since the callback runs only when the look
    // changes.
    m_scoreLine->setStyleSheet(u"color: %1;"_s.arg(scoreInk(m_scoreLine).name(QColor::HexArgb)));
    m_scoreLine->setVisible(!line.isEmpty());
    m_releaseLine->setText(m_released ? u"Your teacher will mark any written answers."_s
                                      : u"Your answers are saved. Please wait — your teacher will enter the exit code to release you."_s);
    m_leaveButton->setText(m_released ? u"Done"_s : u"Enter exit code to leave"_s);
    m_leaveButton->setIcon(examkit::buttonIcon(m_released ? u"tick"_s : u"key"_s, true));
}

void TeacherExamScreen::turnPage(int by)
{
    // Clamping keeps Previous on the first page and Next on the last from going out of range.
    m_page = std::clamp(m_page + by, 0, pageCount() - 1);
    refreshPage();
    // A new page starts at its first question.
    m_questionsScroll->verticalScrollBar()->setValue(0);
}

void TeacherExamScreen::choose(qint64 questionId, const QString &option)
{
    // After the time is up a click stores nothing. The loop below then re-marks the stored answer,
    // e.g. a stored "B" stays checked even if "C" was clicked.
    if (!m_timeUp) m_answers.insert(questionId, option);
    const std::optional<QString> chosen = m_answers.contains(questionId) ? std::optional(m_answers.value(questionId)) : std::nullopt;
    for (QRadioButton *row : m_optionRows.value(questionId)) row->setChecked(chosen && row->property("option").toString() == *chosen);
}

QCoro::Task<> TeacherExamScreen::begin()
{
    // `m_beginning` blocks a second press while exam mode is starting.
    if (m_started || m_beginning) co_return;
    // Compared after the same trimming and uppercasing as the stored code (see `codeOf`).
    if (requiresStartCode() && m_startCodeField->text().trimmed().toUpper() != codeOf(m_exam.startCode)) {
        showSnack(u"Incorrect start code. Ask your teacher."_s);
        co_return;
    }
    if (QWidget *focused = focusWidget()) focused->clearFocus();
    // The screen can be destroyed during any await below; `self` turns null then and each resume
    // checks it before touching members.
    QPointer<TeacherExamScreen> self(this);
    m_beginning = true;
    co_await ExamModeService::start();
    if (!self) co_return;
    m_beginning = false;
    // Checked again after the await in case the exam was started in the meantime.
    if (m_started) co_return;
    m_started = true;
    m_startedAt = Clock::now();
    m_startedAtMs = Clock::sinceBootMs();
    // Minutes are capped, then turned into seconds, e.g. 45 gives 2700.
    if (isTimed()) m_remaining = std::min(*m_exam.durationMinutes, kMaxMinutes) * 60;
    refresh();
    if (isTimed()) startCountdown();
    // The device-owner check runs after the questions are already showing. It only changes the
    // banner to the device-locked wording.
    const bool owner = co_await ExamModeService::isDeviceOwner();
    if (!self) co_return;
    m_deviceLocked = owner;
    refresh();
}

void TeacherExamScreen::startCountdown()
{
    // The end is fixed once on the since-boot clock, e.g. 2700 s left gives `m_startedAtMs` plus
    // 2,700,000 ms.
    m_endsAtMs = m_startedAtMs + m_remaining * 1000;
    m_countdownRunning = true;
    m_countdown->start();
}

void TeacherExamScreen::tick()
{
    if (!m_countdownRunning) return;
    // Read from the clock, so a timer held up (a busy machine) cannot lengthen the exam; one that counts the
    // time the machine slept, so closing the lid does not either; and not the wall clock, so setting the
    // computer's time neither stretches nor ends it.
    const qint64 leftMs = m_endsAtMs - Clock::sinceBootMs();
    // This rounds up, so 1500 ms shows 2 s and 1 ms shows 1 s; only zero or less counts as time
    // up.
    const qint64 left = leftMs <= 0 ? 0 : (leftMs + 999) / 1000;
    if (left >= 1) {
        // Taking the minimum keeps the shown time from ever counting back up.
        m_remaining = std::min(m_remaining, left);
        refreshClock();
        return;
    }
    // Time up: the countdown stops, `refresh` locks the answers, and the submission is started
    // without the student pressing anything.
    m_countdown->stop();
    m_countdownRunning = false;
    m_remaining = 0;
    m_timeUp = true;
    refresh();
    runWithoutWaiting(submit());
}

QString TeacherExamScreen::clientSubmissionId()
{
    // The id is made on the first call and reused for the whole screen, so every retry sends the
    // same id.
    if (m_clientSubmissionId.isEmpty()) m_clientSubmissionId = SyncQueueService::newRandomSubmissionId(u"exam_%1"_s.arg(m_exam.id));
    return m_clientSubmissionId;
}

QCoro::Task<> TeacherExamScreen::submit()
{
    // A second call while one is sending or after success does nothing.
    if (m_submitting || m_submitted) co_return;
    m_submitting = true;
    refresh();
    ExamSubmission submission;
    submission.answers = m_answers;
    for (auto it = m_writtenFields.cbegin(); it != m_writtenFields.cend(); ++it)
        submission.theoryAnswers.insert(it.key(), it.value()->toPlainText().trimmed());
    submission.leftDuringExam = m_leftDuringExam;
    // Measured on the since-boot clock like the countdown, e.g. 95,400 ms gives 95. It is 0 if the
    // exam never started.
    submission.timeUsedSeconds = m_startedAt ? std::max<qint64>(0, (Clock::sinceBootMs() - m_startedAtMs) / 1000) : 0;
    submission.clientSubmissionId = clientSubmissionId();

    QPointer<TeacherExamScreen> self(this);
    ExamSubmitResult result;
    try {
        // An injected submit action replaces the `ExamApi` call entirely.
        if (m_onSubmit) result = co_await m_onSubmit(submission);
        else result = co_await ExamApi::submitExam(m_exam.id, submission);
    } catch (...) {
        result = ExamSubmitResult{};
    }
    if (!self) co_return;
    // On failure the button comes back, while time-up locking stays in force; `submitFinished` is
    // emitted on both outcomes.
    if (!result.ok) {
        m_submitting = false;
        refresh();
        showSnack(result.message.value_or(u"Could not submit. Try again."_s));
        emit submitFinished();
        co_return;
    }
    m_countdown->stop();
    m_countdownRunning = false;
    // Exam mode stops here only when no exit code is needed; otherwise it stays on until
    // `tryLeave` accepts the code.
    if (!m_exam.requiresExitCodeToLeave()) {
        co_await ExamModeService::stop();
        if (!self) co_return;
    }
    m_submitting = false;
    m_submitted = true;
    m_released = !m_exam.requiresExitCodeToLeave();
    m_score = result.score;
    m_autoMarkedTotal = result.autoMarkedTotal;
    m_resultsVisibleAt = result.resultsVisibleAt;
    refresh();
    emit submitFinished();
}

QCoro::Task<bool> TeacherExamScreen::tryLeave()
{
    if (m_released) co_return true;
    QPointer<TeacherExamScreen> self(this);
    if (m_exam.requiresExitCodeToLeave()) {
        // Returns without a second prompt while one code check is already in progress.
        if (m_checkingExitCode) co_return false;
        m_checkingExitCode = true;
        const std::optional<QString> typed = co_await promptExitCode(this);
        if (!self) co_return false;
        // A cancelled prompt clears the guard and keeps the student on the screen.
        if (!typed) {
            m_checkingExitCode = false;
            co_return false;
        }
        const bool matches = co_await exitCodeMatches(m_exam, *typed);
        if (!self) co_return false;
        m_checkingExitCode = false;
        if (!matches) {
            showSnack(u"Incorrect exit code."_s);
            co_return false;
        }
        // Only a matching code stops exam mode and marks the student released; the result page
        // then offers "Done".
        co_await ExamModeService::stop();
        if (!self) co_return false;
        m_released = true;
        refresh();
        co_return true;
    }
    // Without an exit code, an unsubmitted exam asks for confirmation and stops exam mode; a
    // submitted one already stopped it in `submit`.
    if (!m_submitted) {
        const bool leaving = co_await confirmLeaveUnsubmitted(this);
        if (!self || !leaving) co_return false;
        co_await ExamModeService::stop();
        if (!self) co_return false;
    }
    co_return true;
}

QCoro::Task<> TeacherExamScreen::leaveViaButton()
{
    QPointer<TeacherExamScreen> self(this);
    const bool agreed = co_await tryLeave();
    // The route closes only when leaving was agreed and the screen still exists.
    if (agreed && self) closeRouteOf(this);
}

void TeacherExamScreen::onLifecycle(int state)
{
    const auto s = AppLifecycle::State(state);
    // Only the hidden and paused states count as leaving the app.
    if (s != AppLifecycle::State::Hidden && s != AppLifecycle::State::Paused) return;
    // The flag is set once, only during a running, unsubmitted exam, and it is sent with the
    // submission.
    if (!m_started || m_submitted || m_leftDuringExam) return;
    m_leftDuringExam = true;
    refreshBanner();
}

void TeacherExamScreen::showSnack(const QString &text)
{
    // Without a snack bar host above this screen, the message is dropped.
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text);
}
