#include "com_apartment.h"

#include <objbase.h>

namespace korvani::win32 {

// A failed start is not fatal: the program runs on, and the parts that need COM report their own failure.
ComApartment::ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComApartment::~ComApartment()
{
    // Only a successful start is balanced; uninitialising after a refused one would end another owner's COM.
    if (SUCCEEDED(m_result)) CoUninitialize();
}

} // namespace korvani::win32
