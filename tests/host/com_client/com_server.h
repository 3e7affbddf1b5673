// The built Vartok.dll as the COM client tests load it: by path, for one
// test, with its class factory; and a reference owner for the interfaces.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/identity.h"
#include "vartok_idl.h"

namespace vt::comtest {

using DllCanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using DllRegisterServerFn = HRESULT(STDAPICALLTYPE*)();
using DllInstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

inline const GUID kClsid = [] {
  GUID g;
  std::memcpy(&g, vt::kClsidVartok.data(), 16);
  return g;
}();

// The DLL under test, loaded for one test and freed after it.
class Server {
 public:
  explicit Server(const std::wstring& path = VT_VARTOK_DLL) : module_(LoadLibraryW(path.c_str())) {}
  ~Server() {
    if (module_) FreeLibrary(module_);
  }
  bool loaded() const { return module_ != nullptr; }
  template <class Fn>
  Fn get(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  HRESULT canUnloadNow() const { return get<DllCanUnloadNowFn>("DllCanUnloadNow")(); }
  HRESULT classObject(REFCLSID clsid, REFIID iid, void** out) const {
    return get<DllGetClassObjectFn>("DllGetClassObject")(clsid, iid, out);
  }
  IClassFactory* factory() const {
    IClassFactory* f = nullptr;
    EXPECT_EQ(classObject(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }

 private:
  HMODULE module_;
};

template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
  T* operator->() const { return p; }
};

}  // namespace vt::comtest
