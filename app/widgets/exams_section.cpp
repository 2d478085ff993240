/*
 * Shows the student's upcoming exams and results as cards, loaded from ExamApi. `load()` starts
 * both requests together, stores the lists and calls `rebuild()`. `rebuild()` throws away every
 * card and makes new ones from `m_exams` and `m_results`, so each state change is shown by
 * rebuilding. `m_opening` holds the id of the exam being fetched: it puts a spinner on that card's
 * button and disables every exam button until the fetch ends. Opening an exam or an app assessment
 * pushes the page from `ExamsSectionRoutes` and reloads both lists once the push completes. The
 * constructor also starts syncing pending submissions.
 */
#include "widgets/exams_section.h"

#include "helpers/student_identity.h"
#include "services/exam_api.h"
#include "services/sync_queue_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "widgets/exam_kit.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {


// An icon in front of a text.
QWidget *iconRow(const QString &icon, int iconSize, const QColor &iconColour, QLabel *text, int spacing)
{
    // The icon is aligned to the top so it stays level with the first line when the text wraps;
    // the text takes all spare width.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(iconLabel(icon, iconSize, iconColour), 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QWidget *headingRow(const QString &icon, const QString &text)
{
    return iconRow(icon, 22, viewScheme().primary, styledText(text, 18, QFont::Bold, &ColorScheme::onSurface), 8);
}

QWidget *detailLine(const QString &icon, const QString &text)
{
    // The same colour role is used for the icon and the text, so the two always match.
    QColor ColorScheme::*const muted = &ColorScheme::onSurfaceVariant;
    return iconRow(icon, 16, viewScheme().*muted, wrapped(styledText(text, 13, QFont::Normal, muted)), 6);
}

// An empty string counts as no value, like a missing one.
bool given(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace

ExamsSection::ExamsSection(ExamsSectionRoutes routes, QWidget *parent)
    : QWidget(parent)
    , m_routes(std::move(routes))
{
    setObjectName(u"examsSection"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    setVisible(false);
    // Neither task is awaited; the section stays hidden until `load()` has stored lists with
    // something in them.
    runWithoutWaiting(load());
    runWithoutWaiting(SubmissionSyncService::syncPending());
}

QString ExamsSection::formatWhen(const QDateTime &when)
{
    // The C locale keeps day and month names and AM/PM in English whatever the system locale; the
    // time is first converted to local time.
    return QLocale::c().toString(when.toLocalTime(), u"ddd, d MMM · h:mm AP"_s);
}

QString ExamsSection::titleOf(const QString &subject, const std::optional<QString> &title)
{
    // For example "Maths" with "Paper 1" gives "Maths — Paper 1", and "Maths" with an empty or
    // missing title gives "Maths".
    return given(title) ? subject + u" — "_s + *title : subject;
}

QCoro::Task<> ExamsSection::load()
{
    // The widget may be destroyed while the requests are pending; the guard lets the coroutine
    // stop without touching members.
    QPointer<ExamsSection> self(this);
    // Both requests are under way before either is awaited.
    QCoro::Task<QList<UpcomingExam>> exams = ExamApi::myExams();
    QCoro::Task<QList<ExamResultSummary>> results = ExamApi::myResults();
    // Results are awaited after exams, but both requests were already started, so the waits
    // overlap.
    QList<UpcomingExam> examList = co_await std::move(exams);
    QList<ExamResultSummary> resultList = co_await std::move(results);
    if (!self) co_return;
    m_exams = std::move(examList);
    m_results = std::move(resultList);
    rebuild();
    emit contentChanged();
}

void ExamsSection::rebuild()
{
    // Every old card is removed first; none of them carries state between rebuilds.
    examkit::clearLayout(m_column);
    // Visibility is set from the stored lists before any card is added.
    setVisible(hasContent());
    if (!m_exams.isEmpty()) {
        m_column->addWidget(headingRow(u"calendar"_s, u"Your exams"_s));
        for (const UpcomingExam &exam : std::as_const(m_exams)) m_column->addWidget(examCard(exam));
    }
    if (!m_results.isEmpty()) {
        // The 8 px gap is added only when both groups are shown.
        if (!m_exams.isEmpty()) m_column->addSpacing(8);
        m_column->addWidget(headingRow(u"checklist"_s, u"Exam results"_s));
        for (const ExamResultSummary &result : std::as_const(m_results)) m_column->addWidget(resultCard(result));
    }
}

QWidget *ExamsSection::examCard(const UpcomingExam &exam)
{
    auto *card = new Card;
    card->setObjectName(u"examCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(wrapped(styledText(titleOf(exam.subject, exam.title), 16, QFont::Bold, &ColorScheme::onSurface)));
    column->addWidget(detailLine(u"calendar"_s, formatWhen(exam.startTime)));
    if (given(exam.venue)) column->addWidget(detailLine(u"place"_s, *exam.venue));
    if (given(exam.className)) column->addWidget(detailLine(u"group"_s, *exam.className));
    // An exam outside the app with no questions gets an information card only, with no button.
    if (!exam.usesAppAssessment() && exam.questionCount <= 0) return card;

    const bool takeable = exam.isTakeable();
    const QString label = !takeable ? u"Not started yet"_s : exam.usesAppAssessment() ? u"Open assessment"_s : u"Start exam"_s;
    auto *button = new FilledButton(label);
    button->setObjectName(u"examButton"_s);
    // Any exam being opened disables every exam button, not only the one that was clicked.
    button->setEnabled(takeable && !m_opening);
    if (m_opening == exam.id) {
        examkit::addButtonSpinner(button)->show();
    } else {
        button->setIcon(examkit::buttonIcon(u"play_arrow"_s, true));
    }
    // The exam is captured by value, because the card and `m_exams` may be replaced before the
    // click.
    connect(button, &QPushButton::clicked, this, [this, exam] {
        if (exam.usesAppAssessment()) runWithoutWaiting(openAppAssessment(exam));
        else runWithoutWaiting(openExam(exam));
    });
    column->addSpacing(4);
    column->addWidget(button);
    return card;
}

QWidget *ExamsSection::resultCard(const ExamResultSummary &result)
{
    const bool held = result.isHeldBack();
    // Held results are grey and marked ones green, with a 10% fill and a 45% border of that
    // colour.
    const QColor colour(held ? palette::kGrey : palette::kGreen);
    auto *card = new cardkit::Surface;
    card->setObjectName(held ? u"heldResultCard"_s : u"markedResultCard"_s);
    card->setFill(withAlpha(colour, 0.10));
    card->setBorder(withAlpha(colour, 0.45), 1);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(iconLabel(held ? u"hourglass"_s : u"grading"_s, 26, colour), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrapped(styledText(titleOf(result.subject, result.title), 15, QFont::Bold, &ColorScheme::onSurface)));
    QString second;
    if (held) second = u"Results available "_s + formatWhen(*result.resultsVisibleAt);
    else if (result.score && result.autoMarkedTotal) second = u"Score: %1/%2"_s.arg(*result.score).arg(*result.autoMarkedTotal);
    if (!second.isEmpty()) {
        QLabel *line = wrapped(styledText(second, 13, QFont::Normal, &ColorScheme::onSurfaceVariant));
        line->setObjectName(u"resultLine"_s);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    return card;
}

QCoro::Task<> ExamsSection::openExam(UpcomingExam exam)
{
    // A second open while one is already being fetched is ignored.
    if (m_opening) co_return;
    QPointer<ExamsSection> self(this);
    m_opening = exam.id;
    // The rebuild shows the spinner and disables the buttons while the fetch runs.
    rebuild();
    const ExamFetchResult fetched = co_await ExamApi::fetchExam(exam.id);
    if (!self) co_return;
    // The busy mark is cleared before the outcome is checked, so the buttons come back on every
    // path.
    m_opening.reset();
    rebuild();
    // Without a snack bar host, the not-started and failure messages are not shown anywhere.
    SnackBarHost *snacks = SnackBarHost::of(this);
    if (fetched.notStarted) {
        if (snacks) snacks->show(u"This exam has not started yet."_s);
        co_return;
    }
    if (!fetched.exam) {
        if (snacks) snacks->show(fetched.message.value_or(u"Could not open the exam."_s));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !m_routes.sitExam) co_return;
    // Once the awaited push completes, and only if the section still exists, both lists are
    // fetched again.
    co_await navigator->push(m_routes.sitExam(*fetched.exam));
    if (self) runWithoutWaiting(load());
}

QCoro::Task<> ExamsSection::openAppAssessment(UpcomingExam exam)
{
    QPointer<ExamsSection> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !m_routes.appAssessment) co_return;
    const QString name = currentStudentName();
    // An empty student name is passed as "Student".
    co_await navigator->push(m_routes.appAssessment(exam.subject, name.isEmpty() ? u"Student"_s : name));
    if (self) runWithoutWaiting(load());
}
