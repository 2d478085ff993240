#pragma once
// The frame most pages share: one column of content in a scroll area, centred and held to a reading width,
// under an app bar that lifts while the column scrolls.

#include <QMargins>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class AppBar;
class QVBoxLayout;

struct ColumnFrame {
    QMargins margins;
    int spacing = 0;
    int maxWidth = QWIDGETSIZE_MAX;
    // The vertical bar keeps its room even when the column fits (see scroll_bar_room.h).
    bool scrollBarRoom = true;
    QString scrollName;
};

// A scroll area holding a new column, whose layout lands in `column`; `bar`, when given, lifts as it scrolls.
QScrollArea *scrollingColumn(const ColumnFrame &frame, QVBoxLayout **column, AppBar *bar = nullptr, QWidget *parent = nullptr);
// The area and the content it holds show what lies behind them (a card's, sheet's or dialog's fill), while its
// scroll bars keep the app's own: a rule that reached a bar would have the style sheet draw it (arrows, a
// dotted groove) instead of the app's style.
void seeThroughScrollArea(QScrollArea *area);
// The page's whole layout: an app bar titled `title` over a scrolling column. Returns the column's layout.
QVBoxLayout *appBarPage(QWidget *page, const QString &title, const ColumnFrame &frame, AppBar **bar = nullptr);
