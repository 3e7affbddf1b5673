// Registration and unregistration of the server, machine-wide or per user:
// the REGISTRY resources 101 (AppID) and 102 (class) run through our own
// registrar, then the type library.
#pragma once
#include <windows.h>

namespace vt::com {

HRESULT registerServer() noexcept;
HRESULT unregisterServer() noexcept;
// DllInstall: "user" switches to per-user registration for the process; a
// failed registration is undone by a full unregistration.
HRESULT installServer(bool install, const wchar_t* commandLine) noexcept;

}  // namespace vt::com
