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

  // IVartok, in DISPID order.
  STDMETHODIMP GetIDValue(BSTR bstrType, BSTR bstrShellNum, BSTR* bstrID) noexcept override;
  STDMETHODIMP GetPubKeySignValue(BSTR bstrType, UINT nRandom, BSTR bstrCertRequest, BSTR bstrShellNum,
                                  BSTR* bstrSign) noexcept override;
  STDMETHODIMP get_errorNo(LONG* pVal) noexcept override;
  STDMETHODIMP get_Version(BSTR* pVal) noexcept override;
  STDMETHODIMP checkDriverEdition(BSTR bstrType, BSTR* bstrEdition) noexcept override;
  STDMETHODIMP checkDriver(BSTR bstrType, LONG* longResult) noexcept override;
  STDMETHODIMP checkCSP(BSTR bstrType, LONG* longResult) noexcept override;
  STDMETHODIMP checkDevice(BSTR bstrType, LONG* longResult) noexcept override;
  STDMETHODIMP getMediaID(BSTR bstrType, BSTR* bstrShellNum) noexcept override;
  STDMETHODIMP getAllMediaID(BSTR* bstrShellNum) noexcept override;
  STDMETHODIMP getMediaIDCounts(BSTR bstrType, LONG* longKeyCount) noexcept override;
  STDMETHODIMP getAllMediaIDCounts(LONG* longKeyCount) noexcept override;
  STDMETHODIMP CSPName(BSTR bstrType, BSTR* bstrCspName) noexcept override;
  STDMETHODIMP initCardWithMediaID(BSTR bstrPin, BSTR bstrShellNum, BSTR bstrType) noexcept override;
  STDMETHODIMP initCard(BSTR bstrPin, BSTR bstrType) noexcept override;
  STDMETHODIMP getDeviceID(BSTR bstrType, BSTR bstrDn, BSTR* bstrShellNum) noexcept override;
  STDMETHODIMP getCSPName(BSTR bstrType, BSTR bstrDn, BSTR* bstrCspName) noexcept override;
  STDMETHODIMP EmptySSL(BSTR bstrTEVURL, ULONG* longEmptyRet) noexcept override;
  STDMETHODIMP CreatePKCS10(BSTR szReq, BSTR szKeyType, BSTR szKeySN, BSTR* pszP10) noexcept override;
  STDMETHODIMP WritePKCS7(BSTR szPkcs7, BSTR szKeyType, BSTR szKeySN, LONG* longResult) noexcept override;
  STDMETHODIMP getAllCertDN(BSTR szKeyType, BSTR szKeySN, BSTR* pszDNs) noexcept override;
  STDMETHODIMP deleteTempKeyOrCert(BSTR szDN, BSTR szKeyType, BSTR szKeySN, LONG* pResult) noexcept override;
  STDMETHODIMP getDevicePID(BSTR* pszPIDs) noexcept override;
  STDMETHODIMP clearAllPinCache(LONG* pulRet) noexcept override;
  STDMETHODIMP clearPinCache(BSTR szKeyType, BSTR szKeySN, LONG* pulRet) noexcept override;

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
