#pragma once
// Small pieces that the exam and class pages build their views from.

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "theme/color_scheme.h"
#include "ui/buttons.h"

#include <type_traits>

class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace examkit {

// One of the app's icons in the colour of a filled button's text, or of another button's.
QIcon buttonIcon(const QString &name, bool onFilledButton);
QIcon buttonIcon(const QString &name, const QColor &colour);

// A button of one of the theme's kinds with one of the app's icons.
template <typename Button>
Button *iconButton(const QString &text, const QString &icon, const QString &name)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    b->setIconFromLook(icon, 20);
    return b;
}

// A small white progress circle at the start of a button, hidden until shown.
QWidget *addButtonSpinner(QPushButton *button);
// A busy button reads `working`, shows its spinner in place of its icon and takes no clicks.
void showBusy(QPushButton *button, QWidget *spinner, bool busy, const QString &idle, const QString &working, const QString &icon);
// Takes every item out of the layout; its widgets go once the current event is over (a button may be
// rebuilding its own card from its click).
void clearLayout(QLayout *layout);
// A column across the top of the page, centred, at most `maxWidth` wide, held off the edges by `margin`.
QVBoxLayout *topColumn(QWidget *page, int margin, int maxWidth);
// A screen's frame: its app bar over a scroll area the bar follows, with `page` scrolling inside.
QScrollArea *barredPage(QWidget *screen, const QString &title, QWidget *page);
// A scrolling page with its content centred both ways, at most `maxWidth` wide.
QScrollArea *centredPage(QWidget *content, const QString &name, int maxWidth = 460);

} // namespace examkit
