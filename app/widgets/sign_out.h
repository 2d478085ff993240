#pragma once
// The one sign-out action, offered by the account page and the profile menu.

#include <QCoroTask>

class QWidget;

// Asks, uploads the progress, signs out, forgets the student's name and shows the welcome page as the only
// page (when `context` is still shown). Completes when done or refused.
QCoro::Task<> confirmAndSignOut(QWidget *context);
