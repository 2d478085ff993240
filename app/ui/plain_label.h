#pragma once
// A label whose text is shown literally (outside text never reads as markup), in one of the theme's text
// styles, wrapping unless told not to.

#include "theme/typography.h"

#include <QLabel>

QLabel *plainLabel(const QString &text, QWidget *parent, TextStyle style, bool wrap = true);
// Holds a label to its first `lines` lines of text, measured again whenever its font changes (a change of
// text size reaches it with no rebuild).
void limitToLines(QLabel *label, int lines);
