#pragma once
// COM for the main thread, as a single-threaded apartment, for as long as the object lives.

#include <windows.h>

namespace korvani::win32 {

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    HRESULT m_result;
};

} // namespace korvani::win32
