#pragma once
// Reads an executable's version block: the product version the application shows and compares, and
// the fixed version numbers.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace korvani::win32 {

class VersionBlock {
public:
    // Nothing when the file has no version block.
    static std::optional<VersionBlock> read(const std::wstring &modulePath);

    // A value of the block's first language, e.g. L"ProductVersion"; empty when missing.
    std::wstring text(const wchar_t *name) const;
    // Nothing when the block has no fixed part.
    std::optional<VS_FIXEDFILEINFO> fixed() const;

private:
    std::vector<BYTE> m_data;
    std::wstring m_language;
};

} // namespace korvani::win32
