#pragma once
// A one-colour picture of an icon at a given size: the icon's shape filled with the colour.

#include <QIcon>
#include <QPixmap>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);
// An icon of the app's set (":/icons/<name>.svg") tinted, drawn for ordinary and double-density screens.
QIcon tintedIconSet(const QString &name, const QColor &colour, int size);

// The tinted icon centred on a filled circle of the given diameter.
QPixmap iconOnDisc(const QIcon &icon, int diameter, int iconSize, const QColor &disc, const QColor &colour,
                   qreal devicePixelRatio = 1.0);

// The label shows the icon tinted with a colour taken from the current look, again after each change of look.
void iconFromLook(QLabel *label, const QIcon &icon, int size, std::function<QColor()> colour);
// The button's icon the same way.
void iconFromLook(QAbstractButton *button, const QIcon &icon, int size, std::function<QColor()> colour);
