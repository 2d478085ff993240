#pragma once
// Text cut to the room it has, always ending in an ellipsis when anything was left out, at the end of a word
// where that keeps most of what a cut between characters would.

#include <QFont>
#include <QString>

class QFontMetrics;

// One line.
QString elideLine(const QString &text, const QFontMetrics &metrics, int width);
// Wrapped text cut to a number of lines, the last one cut so when more would follow.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines);
