// The handle of the module that holds this code: kept by DllMain, used to
// find the DLL's own file, resources and version block.
#pragma once
#include <windows.h>

namespace vt {

void setOwnModule(HMODULE module) noexcept;
// The handle DllMain kept; in a program without our DllMain (the unit
// tests), the module that holds this code.
HMODULE ownModule() noexcept;

}  // namespace vt
