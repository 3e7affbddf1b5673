// IDispatch over the registered type library: names, DISPIDs and argument
// conversion are the type library's, so scripts see exactly its members.
#include "host/com/dispatch.h"

#include "host/com/com_module.h"
#include "host/com/vartok_object.h"

namespace vt::com {

namespace {
ITypeInfo* g_typeInfo = nullptr;  // guarded by the TypeInfo section
}

HRESULT vartokTypeInfo(ITypeInfo** info) noexcept {
  *info = nullptr;
  ModuleSection lock(ModuleSection::TypeInfo);
  if (!g_typeInfo) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_ArdelComLib, 1, 0, LANG_NEUTRAL, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID_IVartok, &g_typeInfo);
    library->Release();
    if (FAILED(hr)) {
      g_typeInfo = nullptr;
      return hr;
    }
  }
  g_typeInfo->AddRef();
  *info = g_typeInfo;
  return S_OK;
}

void releaseTypeInfo() noexcept {
  ModuleSection lock(ModuleSection::TypeInfo);
  if (g_typeInfo) g_typeInfo->Release();
  g_typeInfo = nullptr;
}

STDMETHODIMP CVartok::GetTypeInfoCount(UINT* pctinfo) noexcept {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

STDMETHODIMP CVartok::GetTypeInfo(UINT index, LCID, ITypeInfo** info) noexcept {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return vartokTypeInfo(info);
}

STDMETHODIMP CVartok::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = vartokTypeInfo(&info);
  if (FAILED(hr)) return hr;
  hr = info->GetIDsOfNames(names, count, ids);
  info->Release();
  return hr;
}

STDMETHODIMP CVartok::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* excepInfo, UINT* argErr) noexcept {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = vartokTypeInfo(&info);
  if (FAILED(hr)) return hr;
  hr = info->Invoke(static_cast<IVartok*>(this), id, flags, params, result, excepInfo, argErr);
  info->Release();
  // A failed call has no result. Wine's type library leaves an empty BSTR
  // there on every failure, which a script would take for an answer.
  if (FAILED(hr) && result) VariantClear(result);
  return hr;
}

}  // namespace vt::com
