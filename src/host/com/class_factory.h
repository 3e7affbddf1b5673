// The class factory of CVartok: made once, on the first DllGetClassObject,
// and kept for the module's life. Every client reference to it holds a
// module lock; the module's own cached reference does not.
#pragma once
#include <windows.h>
#include <unknwn.h>

namespace vt::com {

// Queries the module's factory (created when first asked) for `riid`.
HRESULT queryClassFactory(REFIID riid, void** ppv) noexcept;
// At unload.
void destroyClassFactory() noexcept;

}  // namespace vt::com
