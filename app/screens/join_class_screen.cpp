/*
 * Lets a student enter a class code to join a class and lists the classes already joined. The code
 * field's formatters upper-case the input, cap its length and filter its characters. join() sends
 * the trimmed code through ClassApi, reports the outcome in a snack bar and, on success, reloads
 * the list. refresh() fills the list from ClassApi::myClasses when the screen is built and on
 * pull-to-refresh. m_loading and m_joining drive showClasses and showJoining, which must be called
 * after each change for the view to match.
 */
#include "screens/join_class_screen.h"

#include "services/class_api.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/progress_spinner.h"
#include "ui/pull_to_refresh.h"
#include "ui/snack_bar.h"
#include "ui/text_input_formatters.h"
#include "widgets/exam_kit.h"
#include "widgets/joined_class_tile.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kCodeLength = 6;

// Only A–Z and 0–9 pass; typed lower case has already been upper-cased by the first formatter, so
// "ab1" ends up as "AB1".
bool isClassCodeChar(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

} // namespace

JoinClassScreen::JoinClassScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"joinClassScreen"_s);
    auto *page = new QWidget;
    QScrollArea *scroll = examkit::barredPage(this, u"Join a class"_s, page);
    QVBoxLayout *column = examkit::topColumn(page, 20, 640);
    QColor ColorScheme::*const ink = &ColorScheme::onSurface;
    QColor ColorScheme::*const muted = &ColorScheme::onSurfaceVariant;
    column->addWidget(styledText(u"Enter the class code"_s, 18, QFont::Bold, ink));
    column->addWidget(wrapped(styledText(u"Your teacher will give you a 6-character code. Once you join, your teacher can see your progress "
                              u"and approve you into the class."_s,
                              14, QFont::Normal, muted)));

    m_code = new QLineEdit;
    m_code->setObjectName(u"classCode"_s);
    m_code->setPlaceholderText(u"ABC123"_s);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    QFont big = Typography::font(26, QFont::Bold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_code->setFont(big);
    // The limit counts what was typed before the filter drops what a code cannot hold.
    installFormatters(m_code, {std::make_shared<UpperCaseTextFormatter>(), std::make_shared<LengthLimitingTextFormatter>(kCodeLength),
                               std::make_shared<AllowingTextFormatter>(isClassCodeChar)});
    // Return and the button both call join(), whose m_joining check drops a second request while
    // one is in flight.
    connect(m_code, &QLineEdit::returnPressed, this, [this] { runWithoutWaiting(join()); });
    column->addWidget(m_code);

    m_joinButton = new FilledButton(u"Join class"_s);
    m_joinButton->setObjectName(u"joinClassButton"_s);
    m_joinSpinner = examkit::addButtonSpinner(m_joinButton);
    connect(m_joinButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(join()); });
    column->addWidget(m_joinButton);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addSpacing(8);
    column->addWidget(divider);
    column->addSpacing(8);
    column->addWidget(styledText(u"My classes"_s, 18, QFont::Bold, ink));
    auto *classes = new QWidget;
    m_classList = new QVBoxLayout(classes);
    m_classList->setContentsMargins(0, 0, 0, 0);
    m_classList->setSpacing(10);
    column->addWidget(classes);
    column->addStretch(1);
    // Pulling down on the scroll area runs refresh() again.
    new PullToRefresh(scroll, [this] { return refresh(); });

    // m_loading starts true, so the first draw shows a spinner in the list until the first refresh
    // arrives.
    showJoining();
    showClasses();
    runWithoutWaiting(refresh());
}

void JoinClassScreen::showJoining()
{
    m_joinButton->setEnabled(!m_joining);
    m_joinButton->setText(m_joining ? u"Joining…"_s : u"Join class"_s);
    m_joinButton->setIcon(m_joining ? QIcon() : examkit::buttonIcon(u"group_add"_s, true));
    m_joinSpinner->setVisible(m_joining);
}

void JoinClassScreen::showClasses()
{
    // The list is rebuilt from scratch on every call.
    examkit::clearLayout(m_classList);
    if (m_loading) {
        m_classList->addWidget(new ProgressSpinner, 0, Qt::AlignHCenter);
    } else if (m_classes.isEmpty()) {
        QLabel *none = wrapped(styledText(u"You haven't joined any classes yet."_s, 14, QFont::Normal, &ColorScheme::onSurfaceVariant));
        none->setObjectName(u"noClasses"_s);
        m_classList->addWidget(none);
    } else {
        for (const JoinedClass &joined : std::as_const(m_classes)) m_classList->addWidget(joinedClassTile(joined));
    }
}

QCoro::Task<> JoinClassScreen::refresh()
{
    QPointer<JoinClassScreen> self(this);
    // Whatever myClasses returns replaces the list. Later refreshes leave m_loading false, so they
    // keep showing the old list rather than a spinner until they finish.
    QList<JoinedClass> classes = co_await ClassApi::myClasses();
    if (!self) co_return;
    m_classes = std::move(classes);
    m_loading = false;
    showClasses();
    emit refreshed();
}

QCoro::Task<> JoinClassScreen::join()
{
    const QString code = m_code->text().trimmed();
    // An empty code, or one sent while a join is in flight, returns without emitting joinFinished.
    if (code.isEmpty() || m_joining) co_return;
    QPointer<JoinClassScreen> self(this);
    m_joining = true;
    showJoining();
    const JoinResult result = co_await ClassApi::join(code);
    // The request can outlive the screen; if the screen is gone, no state or view is touched.
    if (!self) co_return;
    m_joining = false;
    showJoining();
    SnackBarHost *snacks = SnackBarHost::of(this);
    // On failure the typed code is kept so it can be corrected, and the server's message is
    // preferred over the generic one.
    if (!result.ok) {
        if (snacks) snacks->show(result.message.value_or(u"Could not join that class."_s));
        emit joinFinished();
        co_return;
    }
    m_code->clear();
    const QString name = result.className.value_or(u"the class"_s);
    if (snacks)
        snacks->show(result.status == u"approved"_s ? u"You're in %1."_s.arg(name)
                                                    : u"Request sent to %1. Your teacher will approve you shortly."_s.arg(name));
    co_await refresh();
    // joinFinished is emitted after the reload, so listeners see the updated class list.
    if (self) emit joinFinished();
}
