#pragma once
// A page's vertical scroll bar keeps its room whether or not the page is long enough to need it, so the
// page's content does not move sideways when the bar appears (a step grows, an answer adds feedback).

#include <QAbstractScrollArea>

inline void keepScrollBarRoom(QAbstractScrollArea *area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}
