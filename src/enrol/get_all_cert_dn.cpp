// getAllCertDN: the module's list of the certificate DNs on a key, as one
// text in the module's own format.
#include <cstring>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"
#include "core/log_scope.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getAllCertDN(BstrIn szKeyType, BstrIn szKeySN, Bstr* pszDNs) noexcept {
  if (!pszDNs) return kEPointer;
  return memberEdge(env_, MemberId::getAllCertDN, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllCertDN enter", "vartok: getAllCertDN leave", "begin");
    std::vector<uint8_t> dns;
    const StatusCode code =
        withSerialExport<VtGetAllCertDNFn>(env_, bstrWhole(szKeyType), "getAllCertDN", bstrWhole(szKeySN),
                                           [&](VtGetAllCertDNFn getAllCertDn, const char* serial) {
                                             return queryThenCall([&](uint8_t* out, int* size) {
                                               return getAllCertDn(serial, reinterpret_cast<char*>(out), size);
                                             }, dns);
                                           });
    if (code != status::kOk) {
      log.leave("end errCode =%d", code);
      return publishError(code);
    }
    // The text up to its NUL (never past the bytes the module reported): the
    // string's length is that of the converted text, not the module's count.
    const std::string text(reinterpret_cast<const char*>(dns.data()),
                           strnlen(reinterpret_cast<const char*>(dns.data()), dns.size()));
    putBstr(pszDNs, fromThreadAnsi(text));
    log.leave("end pbDNs =%s", text.c_str());
    setErrorNo(status::kOk);
    return kSOk;
  });
}

}  // namespace vt
