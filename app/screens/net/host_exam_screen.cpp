/*
 * Runs an offline exam from this computer in three steps: download an exam package with a host
 * code, run a local-network session that students hand in to, then upload the stored results under
 * that code. Once a package has been downloaded, buildSessionStep clears the column and builds the
 * session widgets. After that, refreshSession, refreshSubmissions and refreshBusy redraw the page
 * from LanHostService and the page's busy flags. Each async step is guarded by its own flag and a
 * QPointer, and ends by emitting stepFinished. The submissions list's changed signal keeps the
 * hand-in lines current. A PopGuard can hold back leaving, and the destructor stops a session the
 * page started.
 */
#include "screens/net/host_exam_screen.h"

#include "helpers/student_identity.h"
#include "services/host_api.h"
#include "services/net/lan_host_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/text_input_formatters.h"
#include "widgets/exam_kit.h"
#include "widgets/card_kit.h"
#include "widgets/hand_in_list.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Snack bars on this page stay for four seconds.
constexpr int kHostSnackMs = 4000;

// Step headings use 17 px bold text in the look's onSurface colour, wrapped to the column width.
QLabel *heading(const QString &text)
{
    return wrapped(styledText(text, 17, QFont::Bold, &ColorScheme::onSurface));
}

// Explanations use 14 px normal text in the muted onSurfaceVariant colour, wrapped.
QLabel *note(const QString &text)
{
    return wrapped(styledText(text, 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
}


// A line to be read out from across the room, large, on one line: where the window is too narrow for it at
// its size (the smallest window with the largest text), it takes a smaller one rather than hold the column
// wider than the window.
class FittingLabel : public QLabel {
public:
    FittingLabel(const QString &text, double size, int weight) : QLabel(text)
    {
        setTextFormat(Qt::PlainText);
        // The full-size font is recomputed whenever the look changes, so a change of text scale
        // re-runs the fit.
        followLook(this, [this, size, weight] {
            m_full = Typography::font(size, weight);
            fit();
        });
    }
    QSize minimumSizeHint() const override
    {
        // The layout may shrink this label to the text's width at 60% of full size, plus 2 px.
        // Below that, the column has to widen instead.
        return {QFontMetrics(scaled(m_full, kSmallest)).horizontalAdvance(text()) + 2, QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    static constexpr double kSmallest = 0.6;
    static QFont scaled(QFont font, double by)
    {
        // A font sized in pixels is scaled in whole pixels, never below 1. A font sized in points
        // is scaled fractionally.
        if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(font.pixelSize() * by)));
        else font.setPointSizeF(font.pointSizeF() * by);
        return font;
    }
    void fit()
    {
        const int needed = QFontMetrics(m_full).horizontalAdvance(text()) + 2;
        // Worked example: if the text needs 502 px at full size and the label is 400 wide, the
        // font is scaled by about 0.8. At 200 wide the ratio of about 0.4 is clamped to 0.6, and
        // the text overflows. A width of 0, before the first layout, keeps the full size.
        const QFont shown = width() > 0 && needed > width() ? scaled(m_full, std::max(kSmallest, double(width()) / needed)) : m_full;
        // The font is only set when it differs, so a resize that does not change the fit does not
        // restyle the label.
        if (shown != font()) setFont(shown);
    }
    QFont m_full;
};

// Names the students whose hand-ins the store has not taken yet.
QLabel *notStoredNotice(const QString &objectName)
{
    // The label starts empty. Callers set its text and visibility from the submissions list.
    QLabel *notice = wrapped(styledText(QString(), 14, QFont::DemiBold, &ColorScheme::error));
    notice->setObjectName(objectName);
    return notice;
}

} // namespace

HostExamScreen::HostExamScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"hostExamScreen"_s);
    auto *page = new QWidget;
    examkit::barredPage(this, u"Host an exam (offline)"_s, page);
    m_column = examkit::topColumn(page, 20, 640);
    buildDownloadStep();
    // This can fire before the session step exists. refreshSubmissions returns early until there
    // is a package.
    connect(&LanHostService::submissions(), &LanSubmissionList::changed, this, [this] { refreshSubmissions(); });
    // Leaving asks nothing unless a hand-in waits to be stored (one more try first).
    new PopGuard(this, [this] {
        // When the guard returns false, leaving is held back, and askBeforeLeaving decides. It
        // removes the route itself if the host chooses Leave.
        if (LanHostService::saveWaiting()) return true;
        runWithoutWaiting(askBeforeLeaving());
        return false;
    });
}

HostExamScreen::~HostExamScreen()
{
    // Leaving the page ends the session; what was stored stays until an upload succeeds. The list the
    // stop may publish no longer reaches this page.
    disconnect(&LanHostService::submissions(), nullptr, this, nullptr);
    // The stop is started, not awaited, and only once a package was downloaded, since no session
    // can have been started before that.
    if (m_package) runWithoutWaiting(LanHostService::stop());
}

void HostExamScreen::buildDownloadStep()
{
    m_column->addWidget(heading(u"Step 1 — download the exam (needs internet)"_s));
    m_column->addWidget(note(u"Enter the exam’s host code (from the dashboard) while you have internet. After this you can run "
                             u"the exam with no internet."_s));
    auto *field = new TextField(u"Host code"_s);
    field->setObjectName(u"hostCodeField"_s);
    field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // Letters are upper-cased as they are typed, in addition to the input-method hint.
    installFormatters(field, {std::make_shared<UpperCaseTextFormatter>()});
    // Return in the field and the button both go through download(), which ignores repeats.
    connect(field, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(download()); });
    m_codeField = field;
    m_column->addWidget(field);
    m_downloadButton = examkit::iconButton<FilledButton>(u"Download exam"_s, u"download"_s, u"downloadButton"_s);
    m_downloadSpinner = examkit::addButtonSpinner(m_downloadButton);
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(download()); });
    m_column->addWidget(m_downloadButton);
    m_column->addStretch(1);
}

void HostExamScreen::buildSessionStep()
{
    // The download widgets are deleted with the old layout. Their pointers are cleared so that
    // refreshBusy skips them and download() returns at once.
    examkit::clearLayout(m_column);
    m_codeField = nullptr;
    m_downloadButton = nullptr;
    m_downloadSpinner = nullptr;
    const LanPackage &package = *m_package;
    // Colours are passed as members of ColorScheme rather than as fixed colours.
    QColor ColorScheme::*const ink = &ColorScheme::onSurface;
    QColor ColorScheme::*const muted = &ColorScheme::onSurfaceVariant;
    const QColor green = palette::colour(palette::kGreen);

    auto *summary = new Card;
    summary->setObjectName(u"packageCard"_s);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 12, 16, 12);
    summaryRow->setSpacing(14);
    summaryRow->addWidget(iconLabel(u"tick"_s, 24, green));
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(2);
    QLabel *label = wrapped(styledText(package.exam.label(), 16, QFont::Bold, ink));
    label->setObjectName(u"packageLabel"_s);
    summaryTexts->addWidget(label);
    // The counts come from the downloaded package, not from what has been handed in so far.
    summaryTexts->addWidget(wrapped(styledText(u"%1 question(s) · %2 student(s)"_s.arg(package.questions.size()).arg(package.roster.size()), 14,
                                    QFont::Normal, muted)));
    summaryRow->addLayout(summaryTexts, 1);
    m_column->addWidget(summary);

    m_column->addSpacing(8);
    m_column->addWidget(heading(u"Step 2 — run the exam (no internet needed)"_s));
    m_column->addWidget(note(u"Turn on your WiFi hotspot (or use the room’s router), then start the session. Read out the address "
                             u"and code to your students."_s));

    m_startButton = examkit::iconButton<FilledButton>(u"Start session"_s, u"play_arrow"_s, u"startSessionButton"_s);
    connect(m_startButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(startSession()); });
    m_column->addWidget(m_startButton);

    // This block is only shown after a stop, while some hand-ins are still waiting to be stored.
    m_waitingAfterStop = new QWidget;
    m_waitingAfterStop->setObjectName(u"waitingAfterStop"_s);
    auto *waiting = new QVBoxLayout(m_waitingAfterStop);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    m_waitingNotice = notStoredNotice(u"notStoredAfterStop"_s);
    waiting->addWidget(m_waitingNotice);
    m_waitingLines = new HandInList(true, QString());
    waiting->addWidget(m_waitingLines);
    m_column->addWidget(m_waitingAfterStop);

    m_running = new QWidget;
    m_running->setObjectName(u"runningSession"_s);
    auto *running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(12);
    auto *connection = new Card;
    connection->setObjectName(u"connectionCard"_s);
    auto *connectionColumn = new QVBoxLayout(connection);
    connectionColumn->setContentsMargins(18, 14, 18, 14);
    connectionColumn->setSpacing(6);
    connectionColumn->addWidget(styledText(u"Students connect to:"_s, 14, QFont::Normal, muted));
    auto *addresses = new QWidget;
    m_addressLines = new QVBoxLayout(addresses);
    m_addressLines->setContentsMargins(0, 0, 0, 0);
    m_addressLines->setSpacing(2);
    connectionColumn->addWidget(addresses);
    connectionColumn->addSpacing(6);
    connectionColumn->addWidget(styledText(u"Session code:"_s, 14, QFont::Normal, muted));
    m_codeLabel = styledText(QString(), 34, QFont::Black, ink);
    m_codeLabel->setObjectName(u"sessionCode"_s);
    QFont spaced = m_codeLabel->font();
    // Absolute spacing of 10 px between characters makes the code easier to read out letter by
    // letter.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    m_codeLabel->setFont(spaced);
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connectionColumn->addWidget(m_codeLabel);
    running->addWidget(connection);

    m_submittedLine = styledText(QString(), 16, QFont::Bold, ink);
    m_submittedLine->setObjectName(u"submittedLine"_s);
    running->addWidget(m_submittedLine);
    m_notStoredNotice = notStoredNotice(u"notStoredNotice"_s);
    running->addWidget(m_notStoredNotice);
    m_submissionLines = new HandInList(false, u"Waiting for students to submit…"_s);
    running->addWidget(m_submissionLines);
    for (HandInList *lines : {m_waitingLines, m_submissionLines})
        connect(lines, &HandInList::countInstead, this, [this](const LanHandIn &handIn) { runWithoutWaiting(countInstead(handIn)); });
    auto *stop = examkit::iconButton<OutlinedButton>(u"Stop session"_s, u"stop"_s, u"stopSessionButton"_s);
    connect(stop, &QPushButton::clicked, this, [this] { runWithoutWaiting(stopSession()); });
    running->addWidget(stop);
    m_column->addWidget(m_running);

    m_column->addSpacing(8);
    m_column->addWidget(heading(u"Step 3 — upload results (needs internet)"_s));
    m_uploadButton = examkit::iconButton<FilledButton>(u"Upload results to dashboard"_s, u"upload"_s, u"uploadButton"_s);
    m_uploadSpinner = examkit::addButtonSpinner(m_uploadButton);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(upload()); });
    m_column->addWidget(m_uploadButton);
    m_column->addStretch(1);
    // Brings the new widgets in line with the service's current state and the busy flags straight
    // away.
    refreshSession();
    refreshBusy();
}

void HostExamScreen::refreshSession()
{
    // Does nothing before the session step has been built.
    if (!m_running) return;
    const bool running = LanHostService::isRunning();
    m_startButton->setVisible(!running);
    m_running->setVisible(running);
    // The address lines are rebuilt on every call, since the list changes between a start and a
    // stop.
    examkit::clearLayout(m_addressLines);
    if (running) {
        if (m_addresses.isEmpty()) {
            m_addressLines->addWidget(wrapped(styledText(u"(no WiFi address found — turn on WiFi/hotspot)"_s, 15, QFont::Normal, &ColorScheme::onSurfaceVariant)));
        }
        for (const QString &address : std::as_const(m_addresses)) {
            // Each address shows as "address:port" using the service's port. FittingLabel shrinks
            // it rather than widen the column.
            auto *line = new FittingLabel(address + u':' + QString::number(LanHostService::port()), 24, QFont::Bold);
            styleFromLook(line, [] { return u"color: %1; background: transparent;"_s.arg(cssRgba(viewScheme().onSurface)); });
            line->setObjectName(u"hostAddress"_s);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_addressLines->addWidget(line);
        }
        m_codeLabel->setText(LanHostService::sessionCode());
    }
    refreshSubmissions();
}

void HostExamScreen::refreshSubmissions()
{
    // Does nothing until both the session widgets and a package exist.
    if (!m_submissionLines || !m_package) return;
    const LanSubmissionList &list = LanHostService::submissions();
    const QStringList waiting = list.waitingNames();
    // Stopped, what the store has not taken yet stays named here until it is stored.
    const bool namedAfterStop = !LanHostService::isRunning() && !waiting.isEmpty();
    m_waitingAfterStop->setVisible(namedAfterStop);
    m_waitingNotice->setText(handins::waitingNotice(list, handins::Notice::Stopped));
    if (namedAfterStop) m_waitingLines->setHandIns(list);
    else m_waitingLines->clear();
    // Only what the store holds counts as submitted (an earlier hand-in, while a newer one waits).
    m_submittedLine->setText(u"Submitted: %1 / %2"_s.arg(list.value().size()).arg(m_package->roster.size()));
    m_notStoredNotice->setVisible(!waiting.isEmpty());
    m_notStoredNotice->setText(handins::waitingNotice(list, handins::Notice::Running));
    m_submissionLines->setHandIns(list);
}

void HostExamScreen::refreshBusy()
{
    // Each button is checked for null, because the download button only exists before the session
    // step and the start and upload buttons only after it.
    if (m_downloadButton)
        examkit::showBusy(m_downloadButton, m_downloadSpinner, m_downloading, u"Download exam"_s, u"Downloading…"_s, u"download"_s);
    if (m_startButton) {
        m_startButton->setEnabled(!m_starting);
        m_startButton->setText(m_starting ? u"Starting…"_s : u"Start session"_s);
    }
    if (m_uploadButton)
        examkit::showBusy(m_uploadButton, m_uploadSpinner, m_uploading, u"Upload results to dashboard"_s, u"Uploading…"_s, u"upload"_s);
}

void HostExamScreen::showSnack(const QString &text)
{
    // With no snack bar host above the page, the message is not shown.
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text, kHostSnackMs);
}

QCoro::Task<> HostExamScreen::download()
{
    // Refuses while a download runs, after a package has arrived, or once the field is gone with
    // the download step.
    if (m_downloading || m_package || !m_codeField) co_return;
    QPointer<HostExamScreen> self(this);
    const QString typed = m_codeField->text();
    m_downloading = true;
    refreshBusy();
    HostPackageResult result = co_await HostApi::downloadPackage(typed);
    if (!self) co_return;
    m_downloading = false;
    refreshBusy();
    if (!result.package) {
        // Shows the service's message when there is one, otherwise a generic one. The download
        // step stays on screen for another try.
        showSnack(result.message.value_or(u"Could not download."_s));
        emit stepFinished();
        co_return;
    }
    m_package = std::move(result.package);
    // The code is re-read, trimmed and upper-cased from the field, and kept for the upload step.
    m_hostCode = ecma::trimmed(m_codeField->text()).toUpper();
    buildSessionStep();
    emit stepFinished();
}

QCoro::Task<> HostExamScreen::startSession()
{
    if (!m_package || m_starting) co_return;
    QPointer<HostExamScreen> self(this);
    m_starting = true;
    refreshBusy();
    QString failure;
    QStringList addresses;
    // Both error kinds become the failure text. A null failure means the start succeeded.
    try {
        addresses = co_await LanHostService::start(*m_package);
    } catch (const LanHostError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromStdString(e.what());
    }
    if (!self) co_return;
    m_starting = false;
    // Addresses are only replaced on success, so a failed start leaves the earlier list in place.
    if (failure.isNull()) m_addresses = addresses;
    refreshBusy();
    refreshSession();
    if (!failure.isNull()) showSnack(u"Could not start the session: "_s + failure);
    emit stepFinished();
}

QCoro::Task<> HostExamScreen::stopSession()
{
    if (!m_package) co_return;
    QPointer<HostExamScreen> self(this);
    // missing is the roster size minus the stored hand-ins. For example, 30 students with 27
    // stored gives "3 student(s)". Zero or fewer gives the "all submitted" text.
    const qsizetype missing = m_package->roster.size() - LanHostService::submissions().value().size();
    QString text = missing < 1
                       ? u"All students have submitted. Students will not be able to rejoin once you stop."_s
                       : u"%1 student(s) have not submitted yet. Once you stop, they will not be able to rejoin this session."_s.arg(missing);
    const QStringList waiting = LanHostService::submissions().waitingNames();
    if (!waiting.isEmpty())
        text += u"\n\n"_s + handins::waitingNotice(LanHostService::submissions(), handins::Notice::Stopping);
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator) co_return;
    auto *dialog = new DialogContent(u"Stop the session?"_s, text);
    dialog->setObjectName(u"stopSessionDialog"_s);
    dialog->addAction(u"Cancel"_s, DialogContent::ButtonKind::Text, false);
    dialog->addAction(u"Stop session"_s, DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    // Only a true bool stops the session. Cancel or any other way of closing leaves it running.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    co_await LanHostService::stop();
    if (!self) co_return;
    // With the session over, its addresses no longer apply, and refreshSession brings back the
    // start button.
    m_addresses.clear();
    refreshSession();
    emit stepFinished();
}

QCoro::Task<> HostExamScreen::upload()
{
    // What the host holds may still be another exam's, from an earlier visit: never sent under this code.
    const std::optional<LanPackage> hosted = LanHostService::currentPackage();
    // Returns quietly when there is no package, no hosted package, or the hosted package belongs
    // to another exam.
    if (!m_package || !hosted || hosted->exam.id != m_package->exam.id) co_return;
    // What the store holds (a student's earlier hand-in while a newer one waits), and only that is cleared
    // from it afterwards: what arrives meanwhile stays.
    const QList<LanHandIn> sent = LanHostService::submissions().submitted();
    QList<LanSubmission> submissions;
    QSet<qint64> students;
    for (const LanHandIn &h : sent) {
        submissions.append(h.submission);
        students.insert(h.submission.studentId);
    }
    qsizetype waiting = 0;
    // Counted hand-ins not yet saved on this computer are not in the upload. They are only counted
    // here so the snack can say so.
    for (const LanHandIn &h : LanHostService::submissions().counted()) waiting += h.saved ? 0 : 1;
    // A student whose result goes needs none of the hand-ins kept apart for them any more.
    QList<LanHandIn> seenApart;
    // Set-aside hand-ins are collected only for students whose result is in this upload.
    for (const LanHandIn &h : LanHostService::submissions().apart())
        if (students.contains(h.submission.studentId)) seenApart.append(h);
    // Nothing to send, or an upload already running, ends the task before anything changes.
    if (submissions.isEmpty() || m_uploading) co_return;
    QPointer<HostExamScreen> self(this);
    m_uploading = true;
    refreshBusy();
    // On success, the returned value is how many results the dashboard stored. An empty optional
    // means the upload failed.
    const std::optional<qint64> stored = co_await HostApi::uploadResults(m_hostCode, submissions);
    // What went is cleared even when the page was left meanwhile, or the next start would send it again.
    if (stored) co_await LanHostService::clearUploaded(sent, seenApart);
    if (!self) co_return;
    m_uploading = false;
    refreshBusy();
    QString told = stored ? u"Uploaded %1 result(s) to the dashboard."_s.arg(*stored) : u"Upload failed. Connect to the internet and try again."_s;
    // For example, 12 stored with 2 still unsaved reports both counts and asks for another upload
    // later.
    if (stored && waiting > 0)
        told += u" %1 hand-in(s) not saved on this computer yet were not sent: upload again once they are saved."_s.arg(waiting);
    showSnack(told);
    emit stepFinished();
}

namespace {

struct AskedSwap {
    // The student's set-aside hand-in from the given computer, if any.
    std::optional<LanHandIn> apart;
    // The student's hand-in that counts now, if any.
    std::optional<LanHandIn> counted;
};

// The student's two hand-ins as the host holds them now.
AskedSwap currentSwap(qint64 studentId, const QString &from)
{
    const LanSubmissionList &list = LanHostService::submissions();
    AskedSwap out;
    // Set-aside hand-ins must match both the student and the computer, while the counted one only
    // needs the student. If several match, the last one in the list wins.
    for (const LanHandIn &h : list.apart())
        if (h.submission.studentId == studentId && h.from == from) out.apart = h;
    for (const LanHandIn &h : list.counted())
        if (h.submission.studentId == studentId) out.counted = h;
    return out;
}

// Revision 0 stands for no hand-in, so "none counted" can be compared like any other revision.
quint64 revisionOf(const std::optional<LanHandIn> &handIn) { return handIn ? handIn->revision : 0; }

QString swapQuestion(const LanHandIn &apart, const std::optional<LanHandIn> &counted)
{
    // Names the student, the computer and the score of the hand-in that would count.
    QString out = u"%1’s hand-in from %2 (%3) will count and be uploaded."_s.arg(apart.submission.studentName, handins::computerOf(apart.from),
                                                                                 handins::scoreOf(apart.submission));
    // The second sentence only appears when another hand-in counts now.
    if (counted)
        out += u" The one from %1 (%2) that counts now will be kept apart instead."_s.arg(handins::computerOf(counted->from), handins::scoreOf(counted->submission));
    return out;
}

const QString kSwapChanged = u"That hand-in changed while you were deciding, so nothing was changed. Check its line and choose again."_s;

} // namespace

// The question names the two hand-ins as they are when it opens; the answer swaps those very two (their
// revisions) or nothing. Should either change while it is open, the question says so and shows the new
// scores.
QCoro::Task<> HostExamScreen::countInstead(LanHandIn handIn)
{
    // The hand-in as it is now is looked up again, since the clicked copy may already be stale.
    const qint64 studentId = handIn.submission.studentId;
    const AskedSwap asked = currentSwap(studentId, handIn.from);
    // The set-aside hand-in is gone, so there is nothing to swap. The lines are redrawn and the
    // host is told.
    if (!asked.apart) {
        refreshSubmissions();
        showSnack(kSwapChanged);
        co_return;
    }
    QPointer<HostExamScreen> self(this);
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator) co_return;
    auto *dialog = new DialogContent(u"Count this hand-in instead?"_s, swapQuestion(*asked.apart, asked.counted));
    dialog->setObjectName(u"countInsteadDialog"_s);
    QPushButton *cancel = dialog->addAction(u"Cancel"_s, DialogContent::ButtonKind::Text, false);
    // Once the two have changed, the one button left only closes the question.
    auto outdated = std::make_shared<bool>(false);
    QPushButton *confirm = dialog->addButton(u"Count this one"_s, DialogContent::ButtonKind::Filled);
    // The filled button closes with true only while the question is still current. After a change
    // it closes with false, so nothing is swapped.
    connect(confirm, &QPushButton::clicked, dialog, [dialog, outdated] { closeRouteOf(dialog, !*outdated); });
    QPointer<DialogContent> question(dialog);
    const QString from = handIn.from;
    // These two revisions are what the swap is bound to. The service receives them and acts only
    // if they still match.
    const quint64 apartRevision = asked.apart->revision, countedRevision = revisionOf(asked.counted);
    const auto watch = connect(&LanHostService::submissions(), &LanSubmissionList::changed, this,
                               [question, cancel, confirm, outdated, studentId, from, apartRevision, countedRevision] {
        if (!question) return;
        const AskedSwap now = currentSwap(studentId, from);
        // A changed signal that leaves both revisions as they were does not touch the dialog.
        if (now.apart && now.apart->revision == apartRevision && revisionOf(now.counted) == countedRevision) return;
        QString text = u"These hand-ins changed while this question was open. Nothing will be changed; close it and choose again."_s;
        if (now.apart) text += u"\n\nNow: "_s + swapQuestion(*now.apart, now.counted);
        question->textLabel()->setText(text);
        *outdated = true;
        // Only the Close button stays, and its closing result is false.
        cancel->hide();
        confirm->setText(u"Close"_s);
    });
    const QVariant answer = co_await navigator->showDialog(dialog);
    if (!self) co_return;
    // The watch only runs while the question is open. If the page was destroyed first, the
    // connection went with it.
    disconnect(watch);
    if (answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    // The service checks the revisions again. Changed means something moved between the answer and
    // the swap, and NotStored means the swap could not be written, so nothing changed in either
    // case.
    switch (LanHostService::countInstead(studentId, from, apartRevision, countedRevision)) {
    case LanHostService::Swap::Swapped: break;
    case LanHostService::Swap::Changed:
        refreshSubmissions();
        showSnack(kSwapChanged);
        break;
    case LanHostService::Swap::NotStored: showSnack(u"Could not save the change on this computer. Nothing was changed."_s); break;
    }
    emit stepFinished();
}

QCoro::Task<> HostExamScreen::askBeforeLeaving()
{
    QPointer<HostExamScreen> self(this);
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator) co_return;
    // The dialog text describes the hand-ins still waiting, worded for leaving the page.
    auto *dialog = new DialogContent(u"Leave this page?"_s, handins::waitingNotice(LanHostService::submissions(), handins::Notice::Leaving));
    dialog->setObjectName(u"leaveDialog"_s);
    dialog->addAction(u"Stay"_s, DialogContent::ButtonKind::Text, false);
    dialog->addAction(u"Leave"_s, DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    // The navigator may be gone by the time the answer comes. Any answer other than a true bool
    // keeps the page open.
    if (!self || !navigator || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    navigator->removeRouteOf(this);
}
