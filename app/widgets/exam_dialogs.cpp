/*
 * Shows the two modal dialogs that guard leaving an exam and turns each dialog's close value into
 * a typed result for the awaiting caller. Both build a DialogContent, show it through the
 * Navigator found from the page, and return a neutral answer when there is none. promptExitCode
 * yields the field's text only when the route closes with a string. confirmLeaveUnsubmitted yields
 * true only for a boolean true.
 */
#include "widgets/exam_dialogs.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> promptExitCode(QWidget *page, QString text)
{
    Navigator *navigator = Navigator::of(page);
    if (!navigator) co_return std::nullopt;
    auto *dialog = new DialogContent(u"Enter exit code"_s, text);
    dialog->setObjectName(u"exitCodeDialog"_s);
    styleFromLook(dialog->textLabel(), [] { return u"color: %1;"_s.arg(viewScheme().onSurfaceVariant.name(QColor::HexArgb)); });
    auto *field = new QLineEdit;
    field->setObjectName(u"exitCode"_s);
    field->setPlaceholderText(u"EXIT CODE"_s);
    field->setAlignment(Qt::AlignCenter);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setMaxLength(64);
    dialog->body()->addWidget(field);
    // Pressing Enter submits the current text, the same as the Submit button.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog, field] { closeRouteOf(dialog, field->text()); });
    // A null QVariant is not a string, so Cancel yields none.
    dialog->addAction(u"Cancel"_s, DialogContent::ButtonKind::Text, QVariant());
    // Closes with whatever the field holds when it is pressed, not a fixed result.
    QPushButton *submit = dialog->addAction(u"Submit"_s, DialogContent::ButtonKind::Filled, QVariant());
    // Drops every receiver of clicked, including the fixed-result close that addAction wired, so
    // only the text-closing handler below runs.
    QObject::disconnect(submit, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(submit, &QPushButton::clicked, dialog, [dialog, field] { closeRouteOf(dialog, field->text()); });
    // Deferred to the event loop so the field takes focus once the dialog is on screen.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const QVariant answer = co_await navigator->showDialog(dialog, {true, u"exitCode"_s});
    // Any close that is not a string, such as a dismissal, reads as cancelled. An empty field
    // still returns an empty string.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> confirmLeaveUnsubmitted(QWidget *page)
{
    Navigator *navigator = Navigator::of(page);
    if (!navigator) co_return false;
    auto *dialog = new DialogContent(u"Leave exam?"_s, u"You have not submitted. Leaving now flags this attempt for your teacher."_s);
    dialog->setObjectName(u"leaveExamDialog"_s);
    dialog->addAction(u"Stay"_s, DialogContent::ButtonKind::Text, false);
    QPushButton *leaveButton = dialog->addAction(u"Leave"_s, DialogContent::ButtonKind::Filled, true);
    leaveButton->setStyleSheet(u"QPushButton { background: %1; color: %2; }"_s.arg(palette::css(palette::kRed), palette::css(palette::kWhite)));
    const QVariant answer = co_await navigator->showDialog(dialog, {true, u"leaveExam"_s});
    // A dismissal gives no boolean and so counts as Stay.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
