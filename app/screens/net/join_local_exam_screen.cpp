/*
 * Lets a student join a teacher's exam on the local network: find hosts by discovery or type an
 * address and session code, connect to fetch the class roster, then tap a name to fetch the exam
 * and open it in a TeacherExamScreen whose hand-ins are posted back to that host. The screen state
 * (found hosts, subject, title, roster and the searching and connecting flags) lives in members,
 * and the refresh methods rebuild the widgets from it after every change. The address and code are
 * read from the fields each time they are needed. The coroutine steps hold a QPointer to the
 * screen so they stop if it is destroyed while they wait, and on most of their exits they emit
 * stepFinished.
 */
#include "screens/net/join_local_exam_screen.h"

#include "helpers/student_identity.h"
#include "models/class_exam_models.h"
#include "models/content_error.h"
#include "screens/teacher_exam_screen.h"
#include "services/net/lan_client.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/text_input_formatters.h"
#include "widgets/exam_kit.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// How long each snack bar from showSnack stays up, in milliseconds.
constexpr int kJoinSnackMs = 4000;

// A whole card that is one button: an icon, a title with an optional line under it, and an icon at the end.
QPushButton *tapCard(const QString &name, const QString &leading, const QString &title, const QString &subtitle, const QString &trailing)
{
    auto *card = new QPushButton;
    // Every card of one kind gets the same object name (foundHost or rosterStudent), so the #name
    // selector in its style sheet matches all of them.
    card->setObjectName(name);
    card->setAccessibleName(title);
    card->setCursor(Qt::PointingHandCursor);
    // The style sheet is built by a lambda that reads viewScheme() when it is called, not from
    // colours fixed here.
    styleFromLook(card, [name] { return u"QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 12px; text-align: left; }"
                        u"QPushButton#%1:hover { border-color: %4; }"_s
                            .arg(name, viewScheme().surface.name(), viewScheme().outlineVariant.name(), viewScheme().primary.name()); });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    const QColor accent = viewScheme().primary;
    row->addWidget(iconLabel(leading, 24, accent));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = styledText(title, 15, QFont::DemiBold, &ColorScheme::onSurface);
    // The labels let mouse events through, so a click on the text still reaches the card's button.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        QLabel *sub = styledText(subtitle, 13, QFont::Normal, &ColorScheme::onSurfaceVariant);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(trailing, 24, accent));
    // A card with a subtitle is taller, so the second line fits.
    card->setMinimumHeight(subtitle.isEmpty() ? 56 : 68);
    return card;
}

// Gives a value only when the entry is an integer; a missing key or a non-integer value such as
// the text "12" gives nullopt.
std::optional<qint64> integerAt(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

// Question ids become decimal string keys, because the map is keyed by strings: question 7 becomes
// the key "7".
ValueMap byQuestionId(const ExamAnswers &answers)
{
    ValueMap out;
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) out.insert(QString::number(it.key()), it.value());
    return out;
}

// How long a locked-out student waits, in words: seconds under a minute, whole minutes after.
QString waitText(int seconds)
{
    if (seconds < 60) return seconds == 1 ? u"1 second"_s : u"%1 seconds"_s.arg(seconds);
    // Rounds up to whole minutes: 60 s gives 1 minute, 61 s and 119 s both give 2 minutes.
    const int minutes = (seconds + 59) / 60;
    return minutes == 1 ? u"1 minute"_s : u"%1 minutes"_s.arg(minutes);
}

// The host locked this computer out for wrong session codes: when to try again, and how.
std::optional<QString> lockOutMessage(const LanReply &reply, const QString &then)
{
    // Only status 429 counts as a lock-out; every other status gives nullopt.
    if (reply.status != 429) return std::nullopt;
    // Without a retry-after value, the message says "a few minutes".
    const QString wait = reply.retryAfterSeconds ? waitText(*reply.retryAfterSeconds) : u"a few minutes"_s;
    return u"This computer tried too many wrong session codes. Wait %1, then %2."_s.arg(wait, then);
}

// What the student reads when the host did not take the hand-in.
QString refusalMessage(const LanReply &reply)
{
    // The lock-out is checked first, so a 429 never reaches the default case below.
    if (const std::optional<QString> locked = lockOutMessage(reply, u"submit again"_s)) return *locked;
    switch (reply.status) {
    case 403: return u"Too many hand-ins under this name came from other computers, so this one was not kept. Ask your teacher."_s;
    case 409: return u"Someone already handed in under this name from another computer. Ask your teacher."_s;
    case 422: return u"Your name is not on this exam’s class list. Ask your teacher."_s;
    case 503: return u"Your answers were not saved: the teacher’s computer could not store them. Submit again, or tell your teacher."_s;
    // Any status not listed above ends up with this message.
    default: return u"Could not reach the exam host. Ask your teacher."_s;
    }
}

// Where one sitting's answers go: the host and code as they stood when the exam opened.
ExamSubmitAction submitTo(QString address, QString code, RosterStudent student)
{
    // The lambda holds copies of the address, code and student, so later edits to the fields do
    // not change where this sitting's answers go.
    return [address, code, student](ExamSubmission submission) -> QCoro::Task<ExamSubmitResult> {
        const ValueMap body{{u"clientSubmissionId"_s, submission.clientSubmissionId},
                            {u"studentId"_s, student.id},
                            {u"studentName"_s, student.name},
                            {u"answers"_s, byQuestionId(submission.answers)},
                            {u"theoryAnswers"_s, byQuestionId(submission.theoryAnswers)},
                            {u"leftDuringExam"_s, submission.leftDuringExam},
                            {u"timeUsedSeconds"_s, submission.timeUsedSeconds}};
        const LanReply reply = co_await LanClient::handIn(address, code, body);
        ExamSubmitResult result;
        // With no answer from the host, the result keeps ok unset and carries only the refusal
        // message.
        if (!reply.answer) {
            result.message = refusalMessage(reply);
            co_return result;
        }
        result.ok = true;
        // Score and auto-marked total stay empty when the host's answer lacks them or holds them
        // as something other than integers.
        result.score = integerAt(*reply.answer, u"score"_s);
        result.autoMarkedTotal = integerAt(*reply.answer, u"autoMarkedTotal"_s);
        co_return result;
    };
}

} // namespace

JoinLocalExamScreen::JoinLocalExamScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"joinLocalExamScreen"_s);
    auto *page = new QWidget;
    examkit::barredPage(this, u"Join a local exam"_s, page);
    QVBoxLayout *column = examkit::topColumn(page, 20, 640);
    // Member pointers into ColorScheme, so styledText looks the colour up from the current scheme.
    QColor ColorScheme::*const ink = &ColorScheme::onSurface;
    QColor ColorScheme::*const muted = &ColorScheme::onSurfaceVariant;

    column->addWidget(wrapped(styledText(u"Connect to your teacher"_s, 18, QFont::Bold, ink)));
    column->addWidget(wrapped(styledText(u"Join the same WiFi as your teacher, then find the exam automatically (or type the address the "
                              u"teacher reads out)."_s,
                              14, QFont::Normal, muted)));
    m_findButton = examkit::iconButton<FilledButton>(u"Find nearby exams"_s, u"search"_s, u"findButton"_s);
    m_findSpinner = examkit::addButtonSpinner(m_findButton);
    // The click slot cannot wait, so the coroutine is started and left to run.
    connect(m_findButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(findHosts()); });
    column->addWidget(m_findButton);
    auto *hosts = new QWidget;
    m_hostList = new QVBoxLayout(hosts);
    m_hostList->setContentsMargins(0, 0, 0, 0);
    m_hostList->setSpacing(8);
    column->addWidget(hosts);

    auto *addressField = new TextField(u"Host address"_s);
    addressField->setObjectName(u"hostAddressField"_s);
    addressField->setHintText(u"192.168.43.1:8080"_s);
    addressField->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    m_addressField = addressField;
    column->addWidget(addressField);
    auto *codeField = new TextField(u"Session code"_s);
    codeField->setObjectName(u"sessionCodeField"_s);
    codeField->setHintText(u"ABC12"_s);
    codeField->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // Typed letters are upper-cased as they are entered; code() upper-cases again, so pasted or
    // formatted text ends up the same.
    installFormatters(codeField, {std::make_shared<UpperCaseTextFormatter>()});
    // Pressing Enter in the code field does the same as the Connect button.
    connect(codeField, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(connectToHost()); });
    m_codeField = codeField;
    column->addWidget(codeField);
    m_connectButton = examkit::iconButton<FilledButton>(u"Connect"_s, u"lan"_s, u"connectButton"_s);
    m_connectSpinner = examkit::addButtonSpinner(m_connectButton);
    connect(m_connectButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(connectToHost()); });
    column->addWidget(m_connectButton);

    m_rosterPart = new QWidget;
    m_rosterPart->setObjectName(u"rosterPart"_s);
    auto *roster = new QVBoxLayout(m_rosterPart);
    roster->setContentsMargins(0, 8, 0, 0);
    roster->setSpacing(10);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    roster->addWidget(divider);
    m_examLabel = wrapped(styledText(QString(), 17, QFont::Bold, ink));
    m_examLabel->setObjectName(u"examLabel"_s);
    roster->addWidget(m_examLabel);
    roster->addWidget(styledText(u"Tap your name to begin:"_s, 14, QFont::Normal, muted));
    auto *students = new QWidget;
    m_rosterList = new QVBoxLayout(students);
    m_rosterList->setContentsMargins(0, 0, 0, 0);
    m_rosterList->setSpacing(8);
    roster->addWidget(students);
    column->addWidget(m_rosterPart);
    column->addStretch(1);

    // Sets up the starting state: both buttons idle, no host cards, and the roster part hidden
    // because no subject is set yet.
    refreshBusy();
    refreshHosts();
    refreshRoster();
}

// The address is trimmed; the code is also upper-cased, so " abc12 " becomes "ABC12".
QString JoinLocalExamScreen::address() const { return ecma::trimmed(m_addressField->text()); }
QString JoinLocalExamScreen::code() const { return ecma::trimmed(m_codeField->text()).toUpper(); }

void JoinLocalExamScreen::refreshBusy()
{
    examkit::showBusy(m_findButton, m_findSpinner, m_searching, u"Find nearby exams"_s, u"Searching…"_s, u"search"_s);
    examkit::showBusy(m_connectButton, m_connectSpinner, m_connecting, u"Connect"_s, u"Connecting…"_s, u"lan"_s);
}

void JoinLocalExamScreen::refreshHosts()
{
    // The list is rebuilt from m_hosts each time, never updated in place.
    examkit::clearLayout(m_hostList);
    for (const DiscoveredHost &host : std::as_const(m_hosts)) {
        QPushButton *card = tapCard(u"foundHost"_s, u"lan"_s, host.label(), host.address, u"check_circle"_s);
        // Each card keeps its own copy of its host's address for its click handler.
        const QString address = host.address;
        // Tapping a found host only fills in the address; connecting still needs the code and a
        // press of Connect.
        connect(card, &QPushButton::clicked, this, [this, address] {
            m_addressField->setText(address);
            showSnack(u"Address filled in. Enter the session code, then Connect."_s);
        });
        m_hostList->addWidget(card);
    }
}

void JoinLocalExamScreen::refreshRoster()
{
    // The roster part shows once a connect has set m_subject, even when the subject is an empty
    // string.
    m_rosterPart->setVisible(m_subject.has_value());
    if (!m_subject) return;
    m_examLabel->setText(lanExamLabel(*m_subject, m_title));
    examkit::clearLayout(m_rosterList);
    // An empty roster shows a notice instead of name cards, and there is nothing to tap.
    if (m_roster.isEmpty()) {
        QLabel *none = wrapped(styledText(u"No students found for this class. Ask your teacher to approve you first."_s, 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
        none->setObjectName(u"emptyRoster"_s);
        m_rosterList->addWidget(none);
        return;
    }
    for (const RosterStudent &student : std::as_const(m_roster)) {
        QPushButton *card = tapCard(u"rosterStudent"_s, u"person"_s, student.name, QString(), u"play_arrow"_s);
        // Each card captures its own student by value and starts the exam as that student.
        connect(card, &QPushButton::clicked, this, [this, student] { runWithoutWaiting(startAs(student)); });
        m_rosterList->addWidget(card);
    }
}

void JoinLocalExamScreen::showSnack(const QString &text)
{
    // If no snack bar host is found for this widget, the message is dropped.
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text, kJoinSnackMs);
}

QCoro::Task<> JoinLocalExamScreen::findHosts()
{
    // A second press while a search runs does nothing.
    if (m_searching) co_return;
    QPointer<JoinLocalExamScreen> self(this);
    m_searching = true;
    // Old results are cleared before the search, so stale cards vanish while it runs.
    m_hosts.clear();
    refreshBusy();
    refreshHosts();
    QList<DiscoveredHost> hosts = co_await LanDiscovery::discover();
    // If the screen was destroyed during discovery, it returns without touching any member.
    if (!self) co_return;
    m_hosts = std::move(hosts);
    m_searching = false;
    refreshBusy();
    refreshHosts();
    if (m_hosts.isEmpty()) showSnack(u"No exams found. Make sure you are on the teacher’s WiFi."_s);
    emit stepFinished();
}

QCoro::Task<> JoinLocalExamScreen::connectToHost()
{
    // Returns silently, without stepFinished, when a field is blank or a connect is already in
    // progress.
    if (address().isEmpty() || code().isEmpty() || m_connecting) co_return;
    QPointer<JoinLocalExamScreen> self(this);
    m_connecting = true;
    refreshBusy();
    const LanReply reply = co_await LanClient::sessionReply(address(), code());
    if (!self) co_return;
    m_connecting = false;
    refreshBusy();
    // A lock-out reply is reported as such rather than as a failed connect.
    if (const std::optional<QString> locked = lockOutMessage(reply, u"connect again"_s)) {
        showSnack(*locked);
        emit stepFinished();
        co_return;
    }
    const std::optional<ValueMap> &session = reply.answer;
    std::optional<QList<RosterStudent>> roster;
    if (session) {
        try {
            QList<RosterStudent> read;
            for (const Value &item : session->value(u"roster"_s).toList()) {
                // One malformed entry throws, and the whole roster is dropped, not just that
                // entry.
                if (!item.isMap()) throw ContentError(u"a roster entry is not an object"_s);
                read.append(RosterStudent::fromJson(item.toMap()));
            }
            roster = read;
        } catch (const ContentError &) {
            // An answer that is not a roster counts as no answer.
        }
    }
    // A missing answer and an unreadable roster both end in the same message.
    if (!roster) {
        showSnack(u"Could not connect. Check the address, code and WiFi."_s);
        emit stepFinished();
        co_return;
    }
    const Value subject = session->value(u"subject"_s);
    const Value title = session->value(u"title"_s);
    // A subject that is not text becomes an empty string, which still counts as set and shows the
    // roster part.
    m_subject = subject.isText() ? subject.toText() : QString();
    // The title is kept only when it is text; otherwise lanExamLabel gets nullopt.
    m_title = title.isText() ? std::optional<QString>(title.toText()) : std::nullopt;
    m_roster = *roster;
    refreshRoster();
    emit stepFinished();
}

QCoro::Task<> JoinLocalExamScreen::startAs(RosterStudent student)
{
    QPointer<JoinLocalExamScreen> self(this);
    // The exam is fetched with the fields' current address and code, which may differ from those
    // used to connect if they were edited since.
    const LanReply reply = co_await LanClient::examReply(address(), code());
    if (!self) co_return;
    if (const std::optional<QString> locked = lockOutMessage(reply, u"tap your name again"_s)) {
        showSnack(*locked);
        emit stepFinished();
        co_return;
    }
    const std::optional<ValueMap> &fetched = reply.answer;
    std::optional<ExamDetail> exam;
    if (fetched) {
        try {
            // A parse failure leaves exam empty, and the message below is shown.
            exam = ExamDetail::fromJson(*fetched);
        } catch (const ContentError &) {
        }
    }
    if (!exam) {
        showSnack(u"Could not load the exam. Try again."_s);
        emit stepFinished();
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    // Without a navigator, nothing opens and stepFinished is not emitted.
    if (!navigator) co_return;
    // The address and code are fixed for this sitting here, when the exam screen is pushed.
    auto sitting = navigator->push(new TeacherExamScreen(*exam, submitTo(address(), code(), student)));
    // stepFinished fires once the exam screen is pushed, before the sitting ends; the coroutine
    // then waits on whatever push returned.
    emit stepFinished();
    co_await sitting;
}
