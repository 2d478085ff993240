#pragma once
// Outside text for a tooltip. Qt guesses whether a tooltip is markup, so such text is escaped and marked
// as rich text: it then always shows exactly as written and never loads an image or a file.

#include <QString>

QString plainToolTip(const QString &text);
