#pragma once
// Which of the app's icons a view draws, told by the shape it draws: the picture's alpha against each named
// icon's, drawn at the same size, whatever colour either is tinted.

#include <QStringList>

class QAbstractButton;
class QLabel;
class QPixmap;

// The name among `names` (icons of ":/icons/<name>.svg") whose shape `shown` draws; empty when none.
QString iconDrawn(const QPixmap &shown, const QStringList &names);
// The icon a button draws beside its label.
QString iconDrawn(const QAbstractButton *button, const QStringList &names);
// The picture a label shows.
QString iconDrawn(const QLabel *label, const QStringList &names);
