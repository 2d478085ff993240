/*
 * Escapes text into a rich-text paragraph that keeps whitespace; empty stays empty.
 */
#include "ui/plain_tool_tip.h"

QString plainToolTip(const QString &text)
{
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
