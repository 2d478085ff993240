#pragma once
// Wrapped text cut to a number of lines, the last one ending in an ellipsis when more would follow.

#include <QFont>
#include <QString>

QString elideToLines(const QString &text, const QFont &font, int width, int maxLines);
