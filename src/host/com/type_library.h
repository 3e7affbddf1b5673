// ArdelComLib in the registry: loaded from the DLL's own TYPELIB resource
// and registered machine-wide, or for the current user when the per-user
// functions exist in the loaded OLEAUT32.DLL.
#pragma once
#include <string>

#include <windows.h>

namespace vt::com {

HRESULT registerTypeLibrary(const std::wstring& modulePath, bool perUser) noexcept;
HRESULT unregisterTypeLibrary(const std::wstring& modulePath, bool perUser) noexcept;

}  // namespace vt::com
