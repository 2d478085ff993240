#pragma once
// White space as the page scripts' regular expressions see it, so names, codes and content are trimmed the
// same way here as there.

#include <QString>

namespace ecma {
// ECMAScript's \s class: the white space and line terminators of the page scripts' regular expressions.
bool isSpace(QChar c);
QString trimmed(const QString &text);
}
