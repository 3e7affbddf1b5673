// CVartok: the scriptable object. Its members forward to vt::Control; its
// COM identity (QueryInterface, reference count, aggregation), IDispatch,
// ISupportErrorInfo, IObjectSafety and IObjectWithSite are here.
#pragma once
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>

#include "core/control.h"
#include "vartok_idl.h"

namespace vt::com {

class CVartok final : public IVartok, public ISupportErrorInfo, public IObjectSafety, public IObjectWithSite {
 public:
  // Made by the class factory only. `outer` is the controlling unknown of an
  // aggregate, or null for a stand-alone object.
  static HRESULT create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

  // IUnknown: delegates to the controlling unknown.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IDispatch, served from the registered type library.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) noexcept override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept override;
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) noexcept override;

  // IVartok, in DISPID order, from the member table (core/members.table).
#include "members/com_declarations.inc"

  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) noexcept override;

  // IObjectSafety
  STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) noexcept override;
  STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) noexcept override;

  // IObjectWithSite: the container (a browser's page) that holds the object.
  STDMETHODIMP SetSite(IUnknown* site) noexcept override;
  STDMETHODIMP GetSite(REFIID riid, void** ppv) noexcept override;

 private:
  // The object's own IUnknown, which does not delegate: an aggregate's
  // outer object holds this one.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CVartok& self) : self_(self) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

   private:
    CVartok& self_;
  };

  // Tells the control who calls: the page of the site, or local code.
  class SiteCaller final : public Caller {
   public:
    explicit SiteCaller(CVartok& self) : self_(self) {}
    CallerContext context() override;

   private:
    CVartok& self_;
  };

  explicit CVartok(IUnknown* outer) noexcept;
  ~CVartok();

  Inner inner_;
  IUnknown* controlling_;  // the outer object, or inner_
  LONG refs_ = 0;          // plain: the object lives in one apartment
  uint32_t safety_ = 0;
  IUnknown* site_ = nullptr;  // held with a reference
  SiteCaller caller_{*this};
  Control control_;
};

}  // namespace vt::com
