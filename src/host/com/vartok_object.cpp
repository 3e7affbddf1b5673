// CVartok's COM identity: creation, QueryInterface, reference counts.
#include "host/com/vartok_object.h"

#include <new>

#include "core/env.h"
#include "host/com/com_module.h"

namespace vt::com {

CVartok::CVartok(IUnknown* outer) noexcept
    : inner_(*this), controlling_(outer ? outer : &inner_), control_(systemEnv(), &caller_) {
  lockModule();  // a living object keeps the DLL loaded
}

CVartok::~CVartok() {
  if (site_) site_->Release();
  unlockModule();
}

HRESULT CVartok::create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An aggregate's outer object must ask for the inner object's own IUnknown.
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) CVartok(outer);
  if (!object) return E_OUTOFMEMORY;
  // Held across the query so that a failed query destroys the object.
  object->inner_.AddRef();
  const HRESULT hr = object->inner_.QueryInterface(riid, ppv);
  object->inner_.Release();
  return hr;
}

STDMETHODIMP CVartok::Inner::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* found = nullptr;
  if (IsEqualIID(riid, IID_IUnknown))
    found = this;
  else if (IsEqualIID(riid, IID_IVartok) || IsEqualIID(riid, IID_IDispatch))
    found = static_cast<IVartok*>(&self_);
  else if (IsEqualIID(riid, IID_ISupportErrorInfo))
    found = static_cast<ISupportErrorInfo*>(&self_);
  else if (IsEqualIID(riid, IID_IObjectSafety))
    found = static_cast<IObjectSafety*>(&self_);
  else if (IsEqualIID(riid, IID_IObjectWithSite))
    found = static_cast<IObjectWithSite*>(&self_);
  else
    return E_NOINTERFACE;
  found->AddRef();  // on the outer object for the delegating interfaces
  *ppv = found;
  return S_OK;
}

STDMETHODIMP_(ULONG) CVartok::Inner::AddRef() noexcept { return static_cast<ULONG>(++self_.refs_); }

STDMETHODIMP_(ULONG) CVartok::Inner::Release() noexcept {
  const LONG left = --self_.refs_;
  if (left == 0) delete &self_;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CVartok::QueryInterface(REFIID riid, void** ppv) noexcept { return controlling_->QueryInterface(riid, ppv); }
STDMETHODIMP_(ULONG) CVartok::AddRef() noexcept { return controlling_->AddRef(); }
STDMETHODIMP_(ULONG) CVartok::Release() noexcept { return controlling_->Release(); }

}  // namespace vt::com
