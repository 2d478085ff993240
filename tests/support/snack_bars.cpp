#include "support/snack_bars.h"

#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QTest>

QString takeSnackBar(const Navigator &navigator)
{
    SnackBarHost *snacks = navigator.snackBars();
    // Never a text any page shows, so a comparison with the expected one fails and names the wait.
    if (!QTest::qWaitFor([snacks] { return snacks->isShowing(); }, 2000)) return QStringLiteral("(no snack bar within 2 s)");
    const QString text = snacks->currentText();
    snacks->clearAll();
    return text;
}
