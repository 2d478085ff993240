#include "widgets/sign_out.h"

#include "helpers/student_identity.h"
#include "services/auth_service.h"
#include "services/progress_sync_service.h"
#include "services/root_reset.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QPointer>

QCoro::Task<> confirmAndSignOut(QWidget *context)
{
    QPointer<QWidget> shown(context);
    QPointer<Navigator> navigator(Navigator::of(context));
    if (!navigator) co_return;
    auto *dialog = new DialogContent(QObject::tr("Sign out?"),
                                     QObject::tr("Your progress is backed up, but this device will lose your name until you sign in again."));
    dialog->addAction(QObject::tr("Cancel"), DialogContent::ButtonKind::Text, false);
    dialog->addAction(QObject::tr("Sign out"), DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    if (answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;

    // The upload needs the user still signed in, so it comes first.
    co_await ProgressSyncService::uploadNow();
    const AuthResult signedOut = co_await AuthService::signOut();
    if (!signedOut.ok()) {
        // Still signed in, and the name stays with the account.
        if (shown)
            if (SnackBarHost *snacks = SnackBarHost::of(shown)) snacks->show(AuthService::messageFor(*signedOut.error));
        co_return;
    }
    if (!clearCurrentStudentName()) {
        // The next start would greet this student again, so the welcome page is not shown as if done.
        if (shown)
            if (SnackBarHost *snacks = SnackBarHost::of(shown))
                snacks->show(QObject::tr("You are signed out, but this device could not forget your name. Please try again."));
        co_return;
    }
    if (shown) RootReset::toWelcome();
}
