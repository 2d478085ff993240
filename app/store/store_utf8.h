#pragma once
// The store's texts as UTF-8: strict checks, decoding that keeps every character, encoding in place.

#include <QString>

namespace store::format {

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(const char *data, size_t length);
// UTF-8 to QString keeping every character, a leading U+FEFF included. Expects valid UTF-8.
QString utf8ToString(const char *data, size_t length);
// Writes text as UTF-8 into out, which holds at least 3 bytes per UTF-16 unit. Returns the byte count,
// or -1 for a lone surrogate, which UTF-8 cannot carry.
qsizetype encodeUtf8(QStringView text, char *out);

} // namespace store::format
