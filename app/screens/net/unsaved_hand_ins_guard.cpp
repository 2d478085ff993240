/*
 * Refuses the window's close, unless there is no root navigator or LanHostService::saveWaiting()
 * returns true, and instead opens one dialog through the root navigator that names the waiting
 * hand-ins. The dialog's text follows the submission list, and a true answer closes the window
 * through windowclose::closeAnyway.
 */
#include "screens/net/unsaved_hand_ins_guard.h"

#include "services/net/lan_host_service.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/window_close_guard.h"
#include "widgets/hand_in_list.h"

#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace unsavedhandins {
namespace {

// Set only while the dialog is awaited, so further close attempts during that time do not open a
// second dialog.
bool g_asking = false;

QString closeText(const LanSubmissionList &list)
{
    return handins::waitingNotice(list, handins::Notice::Closing);
}

QCoro::Task<> askBeforeClosing(QPointer<QWidget> window, QPointer<Navigator> navigator)
{
    auto *dialog = new DialogContent(u"Close the program?"_s, closeText(LanHostService::submissions()));
    dialog->setObjectName(u"closeProgramDialog"_s);
    dialog->addAction(u"Cancel"_s, DialogContent::ButtonKind::Text, false);
    dialog->addAction(u"Close anyway"_s, DialogContent::ButtonKind::Filled, true);
    // What it says is what would be lost now: as hand-ins are stored their names go, and once none waits
    // nothing can be lost and the program closes.
    QObject::connect(&LanHostService::submissions(), &LanSubmissionList::changed, dialog, [dialog] {
        const LanSubmissionList &list = LanHostService::submissions();
        if (list.waitingNames().isEmpty()) closeRouteOf(dialog, true);
        else dialog->textLabel()->setText(closeText(list));
    });
    g_asking = true;
    const QVariant answer = co_await navigator->showDialog(dialog);
    g_asking = false;
    // The window is checked again because it may be gone by the time the dialog ends; Cancel's
    // false, or any answer that is not a bool, leaves the window open.
    if (window && answer.typeId() == QMetaType::Bool && answer.toBool()) windowclose::closeAnyway(window);
}

} // namespace

bool mayCloseWindow(QWidget *window)
{
    Navigator *navigator = Navigator::root();
    if (!navigator || LanHostService::saveWaiting()) return true;
    if (!g_asking) runWithoutWaiting(askBeforeClosing(window, navigator));
    // The close is always refused here when asking, so the dialog's answer, not this return value,
    // decides whether the window closes.
    return false;
}

} // namespace unsavedhandins
