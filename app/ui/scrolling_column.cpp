/*
 * Builds the scroll frame most pages share. scrollingColumn puts a host widget, held to
 * frame.maxWidth, in a body whose horizontal layout adds the frame's margins around it, and hands
 * back the host's vertical layout through the out parameter. appBarPage stacks an AppBar over such
 * a column, and seeThroughScrollArea clears backgrounds through a style sheet.
 */
#include "ui/scrolling_column.h"

#include "ui/app_bar.h"
#include "ui/scroll_bar_room.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *scrollingColumn(const ColumnFrame &frame, QVBoxLayout **column, AppBar *bar, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    if (!frame.scrollName.isEmpty()) scroll->setObjectName(frame.scrollName);
    if (frame.scrollBarRoom) keepScrollBarRoom(scroll);
    // The body takes the viewport's width, so the host may widen up to maxWidth, while its height
    // follows its layout and can grow past the viewport to scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A column held to a width never needs to move sideways.
    if (frame.maxWidth < QWIDGETSIZE_MAX) scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is told about the area before content is set; it only needs the area itself.
    if (bar) bar->followScrolling(scroll);
    auto *body = new QWidget;
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(frame.margins);
    auto *host = new QWidget(body);
    // With the default QWIDGETSIZE_MAX the host fills the body's width minus the margins.
    host->setMaximumWidth(frame.maxWidth);
    centre->addWidget(host);
    *column = new QVBoxLayout(host);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(frame.spacing);
    // Set last, once the body's layouts exist, so the area sizes the finished body.
    scroll->setWidget(body);
    return scroll;
}

void seeThroughScrollArea(QScrollArea *area)
{
    // By name, the viewport and the content on it: the bars sit on QWidget containers of the area too.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > #qt_scrollarea_viewport,"
                                       " QScrollArea > #qt_scrollarea_viewport > QWidget { background: transparent; }"));
}

QVBoxLayout *appBarPage(QWidget *page, const QString &title, const ColumnFrame &frame, AppBar **bar)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *appBar = new AppBar(title, page);
    outer->addWidget(appBar);
    QVBoxLayout *column = nullptr;
    // Stretch 1 gives the column all the height under the bar.
    outer->addWidget(scrollingColumn(frame, &column, appBar, page), 1);
    // The bar pointer is optional; the layout is returned whether or not it is asked for.
    if (bar) *bar = appBar;
    return column;
}
