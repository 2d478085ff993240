/*
 * Cuts text with Qt's right elision, then moves the cut back to a word boundary where that keeps
 * enough. elideLine does this for one line; elideToLines wraps with QTextLayout, keeps whole lines
 * and hands everything from the last allowed line on to elideLine.
 */
#include "ui/text_elide.h"

#include <QFontMetrics>
#include <QTextLayout>

QString elideLine(const QString &text, const QFontMetrics &metrics, int width)
{
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    // Unchanged text, or a cut that does not end in the ellipsis, is returned as Qt produced it.
    if (cut == text || !cut.endsWith(QChar(0x2026))) return cut;
    const QString kept = cut.chopped(1);
    // Only a cut that is a true prefix of the text is worked on further.
    if (kept.size() >= text.size() || !text.startsWith(kept)) return cut;
    // Already at a word's end, or a word's start would keep too little of the title to know it by.
    if (kept.isEmpty() || text.at(kept.size()).isSpace()) return kept.trimmed() + QChar(0x2026);
    const qsizetype space = kept.lastIndexOf(QLatin1Char(' '));
    // A word break wins when it keeps at least two thirds: kept "Introduction to lin" (19
    // characters) has its space at 15, and 45 >= 38 gives "Introduction to…".
    if (space > 0 && space * 3 >= kept.size() * 2) return kept.left(space).trimmed() + QChar(0x2026);
    return cut;
}

QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // A zero or negative width returns the text whole; maxLines of zero or less returns an empty
    // string.
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width);
        const QString part = text.mid(textLine.textStart(), textLine.textLength());
        // On the last allowed line with text still after it, the rest, with its whitespace
        // simplified, becomes one elided line.
        if (line == maxLines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
            out += elideLine(text.mid(textLine.textStart()).simplified(), QFontMetrics(font), width);
            break;
        }
        out += part;
    }
    layout.endLayout();
    return out;
}
