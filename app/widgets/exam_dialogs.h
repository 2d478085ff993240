#pragma once
// The dialogs that guard leaving an exam: typing the exit code, and confirming a leave without a submit.

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// Asks for the exit code in a masked field; the typed text, or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> promptExitCode(QWidget *page, QString text = {});
// "Leave exam?": true only for "Leave".
QCoro::Task<bool> confirmLeaveUnsubmitted(QWidget *page);
