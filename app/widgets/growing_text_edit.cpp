/*
 * Keeps a plain-text field exactly as tall as its wrapped lines, clamped between a minimum and a
 * maximum line count. It refits on every text change and every resize; past the maximum the height
 * stops growing and the text scrolls.
 */
#include "widgets/growing_text_edit.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

GrowingTextEdit::GrowingTextEdit(const QString &hint, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_min(minLines), m_max(maxLines)
{
    setPlaceholderText(hint);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
    fit();
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void GrowingTextEdit::fit()
{
    int lines = 0;
    // Counts the visual lines in each block. A block without a layout yet, or one reporting zero
    // lines, still counts as one line.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::clamp(lines, m_min, m_max);
    const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2) + frameWidth() * 2 + 4;
    // The height is set only when it changes. The resize this causes calls fit again, finds the
    // same height and stops there instead of looping.
    if (height != this->height()) setFixedHeight(height);
}
