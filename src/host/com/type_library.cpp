#include "host/com/type_library.h"

#include <oleauto.h>

namespace vt::com {

namespace {

struct LibraryOwner {
  ITypeLib* lib = nullptr;
  ~LibraryOwner() {
    if (lib) lib->Release();
  }
};

// The DLL's TYPELIB resource, or failing that "<dll name>.tlb" beside it.
HRESULT loadOwnLibrary(const std::wstring& modulePath, LibraryOwner& out) {
  HRESULT hr = LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, &out.lib);
  if (SUCCEEDED(hr)) return hr;
  std::wstring tlb = modulePath;
  const std::size_t dot = tlb.find_last_of(L'.');
  const std::size_t slash = tlb.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) tlb.erase(dot);
  tlb += L".tlb";
  out.lib = nullptr;
  const HRESULT second = LoadTypeLibEx(tlb.c_str(), REGKIND_NONE, &out.lib);
  return SUCCEEDED(second) ? second : hr;
}

// MinGW's oleauto.h does not declare the per-user functions; they are looked
// up by name anyway, as older systems lack them.
using RegisterForUserFn = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUserFn = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

template <class Fn>
Fn oleautExport(const char* name) {
  HMODULE oleaut = GetModuleHandleW(L"OLEAUT32.DLL");
  return oleaut ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(oleaut, name))) : nullptr;
}

}  // namespace

HRESULT registerTypeLibrary(const std::wstring& modulePath, bool perUser) noexcept {
  try {
    LibraryOwner owner;
    HRESULT hr = loadOwnLibrary(modulePath, owner);
    if (FAILED(hr)) return hr;
    std::wstring path = modulePath;
    if (perUser)
      if (auto forUser = oleautExport<RegisterForUserFn>("RegisterTypeLibForUser"))
        return forUser(owner.lib, path.data(), nullptr);
    return RegisterTypeLib(owner.lib, path.data(), nullptr);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT unregisterTypeLibrary(const std::wstring& modulePath, bool perUser) noexcept {
  try {
    LibraryOwner owner;
    HRESULT hr = loadOwnLibrary(modulePath, owner);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = owner.lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    const TLIBATTR a = *attr;
    owner.lib->ReleaseTLibAttr(attr);
    UnregisterForUserFn unregister = nullptr;
    if (perUser) unregister = oleautExport<UnregisterForUserFn>("UnRegisterTypeLibForUser");
    if (!unregister) unregister = &UnRegisterTypeLib;
    hr = unregister(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
    // A library that is not registered is already unregistered: this keeps
    // unregistration repeatable and lets DllInstall's undo run to its end.
    // Wine answers E_INVALIDARG for it, Windows TYPE_E_REGISTRYACCESS; the
    // arguments themselves come from the library and are always valid.
    if (hr == TYPE_E_REGISTRYACCESS || hr == E_INVALIDARG) return S_OK;
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace vt::com
