// IVartok's members: each forwards to vt::Control with the types of the
// portable core. Nothing thrown gets past a member.
#include <cstdint>

#include "host/com/vartok_object.h"

namespace vt::com {

namespace {
static_assert(sizeof(LONG) == sizeof(int32_t) && sizeof(ULONG) == sizeof(uint32_t));
static_assert(sizeof(OLECHAR) == sizeof(char16_t));

BstrIn in(BSTR b) { return reinterpret_cast<BstrIn>(b); }
Bstr* out(BSTR* b) { return reinterpret_cast<Bstr*>(b); }
int32_t* out(LONG* p) { return reinterpret_cast<int32_t*>(p); }
uint32_t* out(ULONG* p) { return reinterpret_cast<uint32_t*>(p); }

template <class Call>
HRESULT edge(Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return E_UNEXPECTED;
  }
}
}  // namespace

STDMETHODIMP CVartok::GetIDValue(BSTR bstrType, BSTR bstrShellNum, BSTR* bstrID) noexcept {
  return edge([&] { return control_.GetIDValue(in(bstrType), in(bstrShellNum), out(bstrID)); });
}

STDMETHODIMP CVartok::GetPubKeySignValue(BSTR bstrType, UINT nRandom, BSTR bstrCertRequest, BSTR bstrShellNum, BSTR* bstrSign) noexcept {
  return edge([&] { return control_.GetPubKeySignValue(in(bstrType), static_cast<uint32_t>(nRandom), in(bstrCertRequest), in(bstrShellNum), out(bstrSign)); });
}

STDMETHODIMP CVartok::get_errorNo(LONG* pVal) noexcept {
  return edge([&] { return control_.get_errorNo(out(pVal)); });
}

STDMETHODIMP CVartok::get_Version(BSTR* pVal) noexcept {
  return edge([&] { return control_.get_Version(out(pVal)); });
}

STDMETHODIMP CVartok::checkDriverEdition(BSTR bstrType, BSTR* bstrEdition) noexcept {
  return edge([&] { return control_.checkDriverEdition(in(bstrType), out(bstrEdition)); });
}

STDMETHODIMP CVartok::checkDriver(BSTR bstrType, LONG* longResult) noexcept {
  return edge([&] { return control_.checkDriver(in(bstrType), out(longResult)); });
}

STDMETHODIMP CVartok::checkCSP(BSTR bstrType, LONG* longResult) noexcept {
  return edge([&] { return control_.checkCSP(in(bstrType), out(longResult)); });
}

STDMETHODIMP CVartok::checkDevice(BSTR bstrType, LONG* longResult) noexcept {
  return edge([&] { return control_.checkDevice(in(bstrType), out(longResult)); });
}

STDMETHODIMP CVartok::getMediaID(BSTR bstrType, BSTR* bstrShellNum) noexcept {
  return edge([&] { return control_.getMediaID(in(bstrType), out(bstrShellNum)); });
}

STDMETHODIMP CVartok::getAllMediaID(BSTR* bstrShellNum) noexcept {
  return edge([&] { return control_.getAllMediaID(out(bstrShellNum)); });
}

STDMETHODIMP CVartok::getMediaIDCounts(BSTR bstrType, LONG* longKeyCount) noexcept {
  return edge([&] { return control_.getMediaIDCounts(in(bstrType), out(longKeyCount)); });
}

STDMETHODIMP CVartok::getAllMediaIDCounts(LONG* longKeyCount) noexcept {
  return edge([&] { return control_.getAllMediaIDCounts(out(longKeyCount)); });
}

STDMETHODIMP CVartok::CSPName(BSTR bstrType, BSTR* bstrCspName) noexcept {
  return edge([&] { return control_.CSPName(in(bstrType), out(bstrCspName)); });
}

STDMETHODIMP CVartok::initCardWithMediaID(BSTR bstrPin, BSTR bstrShellNum, BSTR bstrType) noexcept {
  return edge([&] { return control_.initCardWithMediaID(in(bstrPin), in(bstrShellNum), in(bstrType)); });
}

STDMETHODIMP CVartok::initCard(BSTR bstrPin, BSTR bstrType) noexcept {
  return edge([&] { return control_.initCard(in(bstrPin), in(bstrType)); });
}

STDMETHODIMP CVartok::getDeviceID(BSTR bstrType, BSTR bstrDn, BSTR* bstrShellNum) noexcept {
  return edge([&] { return control_.getDeviceID(in(bstrType), in(bstrDn), out(bstrShellNum)); });
}

STDMETHODIMP CVartok::getCSPName(BSTR bstrType, BSTR bstrDn, BSTR* bstrCspName) noexcept {
  return edge([&] { return control_.getCSPName(in(bstrType), in(bstrDn), out(bstrCspName)); });
}

STDMETHODIMP CVartok::EmptySSL(BSTR bstrTEVURL, ULONG* longEmptyRet) noexcept {
  return edge([&] { return control_.EmptySSL(in(bstrTEVURL), out(longEmptyRet)); });
}

STDMETHODIMP CVartok::CreatePKCS10(BSTR szReq, BSTR szKeyType, BSTR szKeySN, BSTR* pszP10) noexcept {
  return edge([&] { return control_.CreatePKCS10(in(szReq), in(szKeyType), in(szKeySN), out(pszP10)); });
}

STDMETHODIMP CVartok::WritePKCS7(BSTR szPkcs7, BSTR szKeyType, BSTR szKeySN, LONG* longResult) noexcept {
  return edge([&] { return control_.WritePKCS7(in(szPkcs7), in(szKeyType), in(szKeySN), out(longResult)); });
}

STDMETHODIMP CVartok::getAllCertDN(BSTR szKeyType, BSTR szKeySN, BSTR* pszDNs) noexcept {
  return edge([&] { return control_.getAllCertDN(in(szKeyType), in(szKeySN), out(pszDNs)); });
}

STDMETHODIMP CVartok::deleteTempKeyOrCert(BSTR szDN, BSTR szKeyType, BSTR szKeySN, LONG* pResult) noexcept {
  return edge([&] { return control_.deleteTempKeyOrCert(in(szDN), in(szKeyType), in(szKeySN), out(pResult)); });
}

STDMETHODIMP CVartok::getDevicePID(BSTR* pszPIDs) noexcept {
  return edge([&] { return control_.getDevicePID(out(pszPIDs)); });
}

STDMETHODIMP CVartok::clearAllPinCache(LONG* pulRet) noexcept {
  return edge([&] { return control_.clearAllPinCache(out(pulRet)); });
}

STDMETHODIMP CVartok::clearPinCache(BSTR szKeyType, BSTR szKeySN, LONG* pulRet) noexcept {
  return edge([&] { return control_.clearPinCache(in(szKeyType), in(szKeySN), out(pulRet)); });
}

}  // namespace vt::com
