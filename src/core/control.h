// CVartok's members, independent of COM: the COM shell on Windows and the
// command-line host on Linux both forward to this. Members run in DISPID
// order below.
//
// The file rule: every member is defined in a file of its own, named for it
// in snake case (getMediaIDCounts in get_media_id_counts.cpp, a property
// without its get_: Version in version.cpp). GetIDValue, errorNo, Version
// and EmptySSL are in core/, the device and media members in device/, the
// enrolment members in enrol/. Steps that several members share live in
// files named for the step (device/media_id.cpp, device/check_export.cpp).
// Every member's body runs through memberEdge (core/member_edge.h); its
// module calls go through withExport (core/module_call.h).
#pragma once
#include <cstdint>

#include "core/caller.h"
#include "core/consent.h"
#include "core/env.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

class Control {
 public:
  // `caller` tells the origin policy who calls this object; null for local
  // code (then env's own caller, if any, applies). The sites its person
  // allows once are this object's own, or `once`'s when a host keeps them
  // for longer than one object (the browsers' host: for a frame's life).
  explicit Control(const Env& env, Caller* caller = nullptr, AllowedOnce* once = nullptr)
      : env_{env.registry, env.modules, env.log, caller ? caller : env.caller, env.consent, once ? once : &once_} {}

  // A null [out] pointer gives E_POINTER and nothing else happens: the
  // dispatch layer never passes one, direct vtable callers might.
  HResult GetIDValue(BstrIn bstrType, BstrIn bstrShellNum, Bstr* bstrID) noexcept;                    // 1
  HResult GetPubKeySignValue(BstrIn bstrType, uint32_t nRandom, BstrIn bstrCertRequest,
                             BstrIn bstrShellNum, Bstr* bstrSign) noexcept;                            // 2
  HResult get_errorNo(int32_t* pVal) noexcept;                                                         // 3
  HResult get_Version(Bstr* pVal) noexcept;                                                            // 4
  HResult checkDriverEdition(BstrIn bstrType, Bstr* bstrEdition) noexcept;                             // 5
  HResult checkDriver(BstrIn bstrType, int32_t* longResult) noexcept;                                  // 6
  HResult checkCSP(BstrIn bstrType, int32_t* longResult) noexcept;                                     // 7
  HResult checkDevice(BstrIn bstrType, int32_t* longResult) noexcept;                                  // 8
  HResult getMediaID(BstrIn bstrType, Bstr* bstrShellNum) noexcept;                                    // 9
  HResult getAllMediaID(Bstr* bstrShellNum) noexcept;                                                  // 10
  HResult getMediaIDCounts(BstrIn bstrType, int32_t* longKeyCount) noexcept;                           // 11
  HResult getAllMediaIDCounts(int32_t* longKeyCount) noexcept;                                         // 12
  HResult CSPName(BstrIn bstrType, Bstr* bstrCspName) noexcept;                                        // 13
  HResult initCardWithMediaID(BstrIn bstrPin, BstrIn bstrShellNum, BstrIn bstrType) noexcept;          // 14
  HResult initCard(BstrIn bstrPin, BstrIn bstrType) noexcept;                                          // 15
  HResult getDeviceID(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrShellNum) noexcept;                    // 16
  HResult getCSPName(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrCspName) noexcept;                      // 17
  HResult EmptySSL(BstrIn bstrTEVURL, uint32_t* longEmptyRet) noexcept;                                // 18
  HResult CreatePKCS10(BstrIn szReq, BstrIn szKeyType, BstrIn szKeySN, Bstr* pszP10) noexcept;         // 19
  HResult WritePKCS7(BstrIn szPkcs7, BstrIn szKeyType, BstrIn szKeySN, int32_t* longResult) noexcept;  // 20
  HResult getAllCertDN(BstrIn szKeyType, BstrIn szKeySN, Bstr* pszDNs) noexcept;                       // 21
  HResult deleteTempKeyOrCert(BstrIn szDN, BstrIn szKeyType, BstrIn szKeySN, int32_t* pResult) noexcept;  // 22
  HResult getDevicePID(Bstr* pszPIDs) noexcept;                                                        // 23
  HResult clearAllPinCache(int32_t* pulRet) noexcept;                                                  // 24
  HResult clearPinCache(BstrIn szKeyType, BstrIn szKeySN, int32_t* pulRet) noexcept;                   // 25

  const Env& env() const { return env_; }

 private:
  AllowedOnce once_;
  const Env env_;  // the caller's own copy: the registry and the rest are shared
};

}  // namespace vt
