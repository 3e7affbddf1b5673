// IVartok's type information, from the registered type library ArdelComLib
// (LIBID, version 1.0): loaded on first use, then kept for the module's life.
#pragma once
#include <windows.h>
#include <oaidl.h>

namespace vt::com {

// A new reference to the cached type information, or the failure of loading
// the library (a failure is not cached: registration may come later).
HRESULT vartokTypeInfo(ITypeInfo** info) noexcept;
// At unload.
void releaseTypeInfo() noexcept;

}  // namespace vt::com
