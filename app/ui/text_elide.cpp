#include "ui/text_elide.h"

#include <QFontMetrics>
#include <QTextLayout>

QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width);
        const QString part = text.mid(textLine.textStart(), textLine.textLength());
        if (line == maxLines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
            out += QFontMetrics(font).elidedText(text.mid(textLine.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out += part;
    }
    layout.endLayout();
    return out;
}
