#pragma once
// Bytes as lower-case hex, so that the helper can hand any UTF-8 text over a line-based pipe.

#include <string>

inline std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
