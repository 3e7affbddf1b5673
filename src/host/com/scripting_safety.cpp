// ISupportErrorInfo and IObjectSafety of CVartok.

#include "host/com/safety_options.h"
#include "host/com/vartok_object.h"

namespace vt::com {

namespace {
// The interfaces whose failures carry COM error information.
const IID* const kErrorInfoInterfaces[] = {&IID_IVartok};

bool answers(IUnknown& object, REFIID riid, HRESULT& hr) {
  IUnknown* probe = nullptr;
  hr = object.QueryInterface(riid, reinterpret_cast<void**>(&probe));
  if (FAILED(hr)) return false;
  probe->Release();
  return true;
}
}  // namespace

STDMETHODIMP CVartok::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
  for (const IID* iid : kErrorInfoInterfaces)
    if (IsEqualIID(riid, *iid)) return S_OK;
  return S_FALSE;
}

STDMETHODIMP CVartok::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) noexcept {
  if (!supported || !enabled) return E_POINTER;
  HRESULT hr = S_OK;
  if (!answers(*static_cast<IVartok*>(this), riid, hr)) {
    *supported = 0;
    *enabled = 0;
    return hr;
  }
  *supported = kSupportedSafetyOptions;
  *enabled = safety_;
  return S_OK;
}

STDMETHODIMP CVartok::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) noexcept {
  HRESULT hr = S_OK;
  if (!answers(*static_cast<IVartok*>(this), riid, hr)) return E_NOINTERFACE;
  return applySafetyOptions(safety_, mask, enabled) ? S_OK : E_FAIL;
}

}  // namespace vt::com
