#include "support/snack_bars.h"

#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QTest>

QString takeSnackBar(const Navigator &navigator)
{
    SnackBarHost *snacks = navigator.snackBars();
    QTest::qWaitFor([snacks] { return snacks->isShowing(); }, 2000);
    const QString text = snacks->currentText();
    snacks->clearAll();
    return text;
}
