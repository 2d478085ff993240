/*
 * Builds the teacher's exam-code screen as a stack of two pages. The first is an unlock page
 * asking for the current exit code, and it is added only when a code is set and readable. The
 * second is the form that edits the start and exit codes. Both code fields filter every edit down
 * to ASCII letters and digits, twelve at most. Unlocking and saving are coroutines that ask
 * ExamModeService, and each holds a flag so a second press while one waits does nothing. Saving is
 * refused unless the form page is current, and a successful save closes the screen's route.
 */
#include "screens/exam_setup_screen.h"

#include "widgets/card_kit.h"
#include "services/exam_mode_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/scrolling_column.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "ui/labels.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Only ASCII letters and digits count, so accented letters and other scripts are dropped along
// with punctuation and spaces.
bool isCodeChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

ExamSetupScreen::ExamSetupScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"examSetupScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBar(u"Exam mode setup"_s, this);
    column->addWidget(m_appBar);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    m_form = buildForm();
    // An exit code that cannot be read guards nothing a teacher could open: the form says so instead.
    if (ExamModeService::requiresExitCode() && ExamModeService::exitCodeReadable()) m_pages->addWidget(buildUnlock());
    // When the unlock page is added it comes first, so it is the page the stack shows. With no
    // unlock page the form is the first and current page, which is what isUnlocked reads.
    m_pages->addWidget(m_form);
}

QString ExamSetupScreen::filteredCode(const QString &text)
{
    // Keeps code characters in order and stops appending at kMaxCodeLength: "go-2024!" becomes
    // "go2024", and a 20-character code keeps its first 12 characters.
    QString out;
    for (QChar c : text)
        if (isCodeChar(c) && out.size() < kMaxCodeLength) out.append(c);
    return out;
}

bool ExamSetupScreen::isUnlocked() const { return m_pages->currentWidget() == m_form; }

QLineEdit *ExamSetupScreen::codeField(const QString &label, const QString &hint, const QString &name)
{
    auto *field = new TextField(label);
    field->setObjectName(name);
    field->setHintText(hint);
    // These hints only ask the on-screen keyboard for capitals without suggestions; the filter
    // below never changes case.
    field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // Whatever is typed or pasted keeps only its letters and digits; what would pass the twelfth is refused
    // where it was put in, so the code already there stays whole.
    connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        // textEdited fires only for user edits, so the setText below does not re-enter this
        // lambda, and the stored start code that buildForm sets is not filtered here.
        QString kept;
        int cursor = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!isCodeChar(text[i])) continue;
            kept.append(text[i]);
            // cursor counts the kept characters that stood before the caret, so it is the caret's
            // place in the filtered text.
            if (i < field->cursorPosition()) ++cursor;
        }
        // Worked case: a full "ABCDEFGHIJKL" with the caret after C gets "XY" pasted. The text is
        // 14 characters with the caret at 5, over is 2, cursor drops to 3, and removing 2
        // characters at 3 takes out exactly "XY".
        if (kept.size() > kMaxCodeLength) {
            const int over = int(kept.size()) - kMaxCodeLength;
            cursor = std::max(0, cursor - over);
            kept.remove(cursor, over);
        }
        // Text that needs no filtering returns early, so a plain keystroke keeps its caret without
        // a reset.
        if (kept == text) return;
        field->setText(kept);
        field->setCursorPosition(cursor);
    });
    return field;
}

QWidget *ExamSetupScreen::buildUnlock()
{
    QVBoxLayout *column = nullptr;
    QWidget *w = scrollingColumn({.margins = QMargins(20, 20, 20, 28), .spacing = 12}, &column);
    w->setObjectName(u"examSetupUnlock"_s);
    column->addWidget(styledText(u"Teacher controls"_s, 18, QFont::Bold, &ColorScheme::onSurface));
    column->addWidget(wrapped(styledText(u"An exit code is set on this device. Enter it to change or turn off the exam codes."_s, 14, QFont::Normal, &ColorScheme::onSurface)));
    m_unlockField = new TextField(u"Exit code"_s);
    m_unlockField->setObjectName(u"unlockCode"_s);
    m_unlockField->setEchoMode(QLineEdit::Password);
    m_unlockField->setMaxLength(64);
    m_unlockField->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Pressing Enter in the field and pressing Continue both run the same unlock check.
    connect(m_unlockField, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(unlock()); });
    column->addWidget(m_unlockField);
    auto *go = new FilledButton(u"Continue"_s);
    go->setObjectName(u"unlock"_s);
    connect(go, &QPushButton::clicked, this, [this] { runWithoutWaiting(unlock()); });
    column->addWidget(go);
    column->addStretch(1);
    return w;
}

QWidget *ExamSetupScreen::buildForm()
{
    QColor ColorScheme::*const ink = &ColorScheme::onSurface;
    QColor ColorScheme::*const muted = &ColorScheme::onSurfaceVariant;
    QVBoxLayout *column = nullptr;
    QWidget *w = scrollingColumn({.margins = QMargins(20, 20, 20, 28), .spacing = 12}, &column);
    w->setObjectName(u"examSetupForm"_s);
    column->addWidget(styledText(u"Teacher controls"_s, 18, QFont::Bold, ink));
    column->addWidget(wrapped(styledText(u"Set the codes for a locked exam on this device. Announce the start code so students begin together; keep the exit code private so only you can release a student from the locked exam."_s,
                              14, QFont::Normal, ink)));
    m_startField = codeField(u"Start code"_s, u"e.g. GO2024"_s, u"startCode"_s);
    // The stored start code is shown again after the same filter. The exit field is left blank, so
    // a stored exit code is never displayed.
    m_startField->setText(filteredCode(ExamModeService::startCode()));
    column->addWidget(m_startField);
    column->addWidget(styledText(u"Students enter this to begin the exam."_s, 12, QFont::Normal, muted));
    m_exitField = codeField(u"Exit code"_s, u"e.g. END99"_s, u"exitCode"_s);
    m_exitField->setEchoMode(QLineEdit::Password);
    column->addWidget(m_exitField);
    column->addWidget(styledText(u"Required to leave the locked exam before submitting."_s, 12, QFont::Normal, muted));
    // A blank field keeps a set exit code; one that cannot be read it turns off.
    const bool readable = ExamModeService::exitCodeReadable();
    // exitSet needs a code that is both readable and required. It picks one of the three state
    // lines and decides whether Turn off is shown.
    const bool exitSet = readable && ExamModeService::requiresExitCode();
    m_exitState = wrapped(styledText(exitSet     ? u"An exit code is set. Leave the field blank to keep it, or type a new one."_s
                                     : readable ? u"No exit code is set."_s
                                                : u"The stored exit code could not be read. Type a new one, or leave the field blank for none."_s,
                          12, QFont::Normal, muted));
    m_exitState->setObjectName(u"exitCodeState"_s);
    column->addWidget(m_exitState);
    auto *save = new FilledButton(u"Save codes"_s);
    save->setObjectName(u"saveCodes"_s);
    save->setIconFromLook(u"task_done"_s, 18);
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Save sends the fields as they stand, while Turn off exit code sends an empty exit code
    // whatever the exit field holds.
    connect(save, &QPushButton::clicked, this, [this] { runWithoutWaiting(this->save(false)); });
    column->addWidget(save);
    m_turnOff = new TextButton(u"Turn off exit code"_s);
    m_turnOff->setObjectName(u"turnOffExit"_s);
    m_turnOff->setVisible(exitSet);
    connect(m_turnOff, &QPushButton::clicked, this, [this] { runWithoutWaiting(this->save(true)); });
    column->addWidget(m_turnOff, 0, Qt::AlignLeft);
    // A blank exit field keeps a set exit code, so the tip says how this form really switches codes off.
    const QString tip = exitSet ? u"Tip: leave the start code blank and tap “Turn off exit code” to run assessments without codes."_s
                                : u"Tip: leave both blank to run assessments without codes."_s;
    QLabel *tipLine = wrapped(styledText(tip + u" Screen pinning still applies during the test on Android."_s, 12, QFont::Normal, muted));
    tipLine->setObjectName(u"codesTip"_s);
    column->addWidget(tipLine);
    column->addStretch(1);
    return w;
}

QCoro::Task<> ExamSetupScreen::unlock()
{
    if (m_checking) co_return;   // a second press while the first is checked
    // The screen can be deleted while the check is awaited. The QPointer then turns null, and the
    // coroutine returns before touching any member.
    QPointer<ExamSetupScreen> self(this);
    m_checking = true;
    const QString typed = m_unlockField->text();
    const bool right = co_await ExamModeService::checkExit(typed);
    if (!self) co_return;
    m_checking = false;
    if (right) {
        // A right code clears the typed code and makes the form current, which is also what lets
        // save run.
        m_unlockField->clear();
        m_pages->setCurrentWidget(m_form);
        m_startField->setFocus();
        co_return;
    }
    // A wrong code leaves the unlock page current and the field as typed. The message appears only
    // if a snack-bar host is found.
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(u"Incorrect exit code."_s, 4000);
}

QCoro::Task<> ExamSetupScreen::save(bool turnOffExit)
{
    // Saving runs only from the form page and never twice at once.
    if (m_saving || !isUnlocked()) co_return;
    QPointer<ExamSetupScreen> self(this);
    m_saving = true;
    const QString exit = m_exitField->text().trimmed();
    // exitCode has three cases: an empty string when turning off, the trimmed text when one was
    // typed, and no value for a blank field, which the form's text describes as keeping a set
    // code.
    std::optional<QString> exitCode;
    if (turnOffExit) exitCode = QString();
    else if (!exit.isEmpty()) exitCode = exit;
    // The start code is sent exactly as the field holds it, already filtered by codeField and not
    // trimmed.
    const bool saved = co_await ExamModeService::setCodes(m_startField->text(), exitCode);
    if (!self) co_return;
    m_saving = false;
    SnackBarHost *snacks = SnackBarHost::of(this);
    // On failure the screen stays open with the fields as typed, so the teacher can try again.
    if (!saved) {
        if (snacks) snacks->show(u"Could not save the exam codes on this device."_s, 4000);
        co_return;
    }
    if (snacks) snacks->show(u"Exam codes saved on this device."_s, 4000);
    // Only a saved result closes the route.
    closeRouteOf(this);
}
