#pragma once
// The JSON library's own plain parse, the baseline the codec's speed is held against. It is built as the
// application is, not at the tests' -O0: a baseline built slower than what it is compared to lets a slow
// codec pass.

#include <QByteArray>

// Whether the library reads `text` as JSON, into its own tree.
bool jsonLibraryParses(const QByteArray &text);
