/*
 * Trims both ends of a text by the same white-space set the page scripts' regular expressions use,
 * scanning inward from each end.
 */
#include "models/ecma_text.h"

namespace ecma {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    switch (u) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    // Empty or all-space text gives an empty string, because begin meets end.
    return text.mid(begin, end - begin);
}

} // namespace ecma
