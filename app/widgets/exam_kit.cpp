/*
 * Small view helpers for the exam pages: tinted icons, a busy state for buttons, layout clearing,
 * and page frames. showBusy works with a spinner made by addButtonSpinner, and it rebuilds the
 * idle icon through buttonIcon. The page helpers return the layout or scroll area the caller
 * fills.
 */
#include "widgets/exam_kit.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/buttons.h"
#include "ui/progress_spinner.h"
#include "ui/scroll_bar_room.h"
#include "ui/tinted_icon.h"
#include "widgets/card_kit.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace examkit {

QIcon buttonIcon(const QString &name, bool onFilledButton)
{
    return buttonIcon(name, onFilledButton ? viewScheme().onPrimary : viewScheme().primary);
}

QIcon buttonIcon(const QString &name, const QColor &colour)
{
    // Loads the named SVG from the resources and tints it at size 20.
    return QIcon(tintedIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(name)), 20, colour, 2.0));
}

QWidget *addButtonSpinner(QPushButton *button)
{
    auto *spinner = new ProgressSpinner(button);
    spinner->setLookOfLabel(18, 2.5);
    // The layout is set on the button itself, so the spinner overlays its left edge, 16 px in,
    // with the stretch holding it there.
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 0, 0);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addStretch(1);
    spinner->hide();
    return spinner;
}

void showBusy(QPushButton *button, QWidget *spinner, bool busy, const QString &idle, const QString &working, const QString &icon)
{
    button->setEnabled(!busy);
    button->setText(busy ? working : idle);
    // Rebuilds the idle icon in the onPrimary colour for a FilledButton and in primary for any
    // other button. The spinner may be null.
    button->setIcon(busy ? QIcon() : buttonIcon(icon, qobject_cast<FilledButton *>(button) != nullptr));
    if (spinner) spinner->setVisible(busy);
}

void clearLayout(QLayout *layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden now so it leaves the view at once, before its deferred deletion.
            w->hide();
            w->deleteLater();
        }
        // Frees only the layout item; the widget is freed by deleteLater.
        delete item;
    }
}

QVBoxLayout *topColumn(QWidget *page, int margin, int maxWidth)
{
    auto *centre = new QHBoxLayout(page);
    // The bottom margin is 4 px larger than the other sides.
    centre->setContentsMargins(margin, margin, margin, margin + 4);
    auto *inner = new QWidget;
    // The width cap keeps the column from stretching across wide windows.
    inner->setMaximumWidth(maxWidth);
    centre->addWidget(inner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

QScrollArea *barredPage(QWidget *screen, const QString &title, QWidget *page)
{
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(title, screen);
    layout->addWidget(bar);
    auto *scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    keepScrollBarRoom(scroll);
    // Stretch factor 1 gives the scroll area all height below the bar.
    layout->addWidget(scroll, 1);
    bar->followScrolling(scroll);
    scroll->setWidget(page);
    return scroll;
}

QScrollArea *centredPage(QWidget *content, const QString &name, int maxWidth)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    content->setMaximumWidth(maxWidth);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    // The stretches are weighted 1:4:1, so the content takes about two-thirds of the row (about
    // 400 of 600 px) until maxWidth caps it. Stretches above and below centre it vertically.
    centre->addWidget(content, 4);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

} // namespace examkit
