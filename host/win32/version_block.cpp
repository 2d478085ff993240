/*
 * Loads an executable's whole version resource into a buffer once and answers queries against it:
 * read picks the first listed translation, and text builds its lookup path from that, so text
 * finds nothing when no translation was read.
 */
#include "version_block.h"

#include <cstdio>

namespace korvani::win32 {

std::optional<VersionBlock> VersionBlock::read(const std::wstring &modulePath)
{
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), nullptr);
    if (size == 0) return std::nullopt;
    VersionBlock block;
    block.m_data.resize(size);
    if (!GetFileVersionInfoW(modulePath.c_str(), 0, size, block.m_data.data())) return std::nullopt;

    struct Translation {
        WORD language;
        WORD codePage;
    };
    void *entries = nullptr;
    UINT length = 0;
    // Only the first translation entry is used; a table shorter than one entry leaves the language
    // empty.
    if (VerQueryValueW(block.m_data.data(), L"\\VarFileInfo\\Translation", &entries, &length) &&
        length >= sizeof(Translation)) {
        const auto *first = static_cast<const Translation *>(entries);
        wchar_t language[9];
        // Writes the language and code page as eight hex digits; for example, 0x0001 and 0x0002
        // give 00010002, the name of the string table.
        std::swprintf(language, 9, L"%04x%04x", first->language, first->codePage);
        block.m_language = language;
    }
    return block;
}

std::wstring VersionBlock::text(const wchar_t *name) const
{
    if (m_language.empty()) return {};
    const std::wstring path = L"\\StringFileInfo\\" + m_language + L"\\" + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_data.data(), path.c_str(), &value, &length) || !value) return {};
    std::wstring result(static_cast<const wchar_t *>(value), length);
    // The stored length may count the terminating zero.
    while (!result.empty() && result.back() == L'\0') result.pop_back();
    return result;
}

std::optional<VS_FIXEDFILEINFO> VersionBlock::fixed() const
{
    void *value = nullptr;
    UINT length = 0;
    // A fixed part shorter than the structure counts as missing.
    if (!VerQueryValueW(m_data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    return *static_cast<const VS_FIXEDFILEINFO *>(value);
}

} // namespace korvani::win32
