// getAllCertDN: the module's list of the certificate DNs on a key, as one
// text in the module's own format.
#include <cstring>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/fixed_ansi.h"
#include "core/key_module.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "host/diagnostic_log.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getAllCertDN(BstrIn szKeyType, BstrIn szKeySN, Bstr* pszDNs) noexcept {
  if (!pszDNs) return kEPointer;
  return memberEdge(*this, Report::ErrorInfo, [&]() -> HResult {
    env_.log.write("vartok: getAllCertDN enter", "begin");
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string keySerial = bstrWhole(szKeySN);
    std::vector<uint8_t> dns;
    StatusCode code;
    {
      KeyModule module;
      VtGetAllCertDNFn getAllCertDn = nullptr;
      code = module.openExport(env_, type, ModuleFile::Hard, "getAllCertDN", getAllCertDn);
      if (code == status::kOk) {
        char serial[kSerialBufferBytes];
        code = toFixedAnsi(keySerial, serial, sizeof serial);
        if (code == status::kOk)
          code = queryThenCall(
              [&](uint8_t* out, int* size) { return getAllCertDn(serial, reinterpret_cast<char*>(out), size); }, dns);
      }
    }  // the module is freed here
    if (code != status::kOk) {
      env_.log.write("vartok: getAllCertDN leave", "end errCode =%d", code);
      return publishError(code);
    }
    // The text up to its NUL (never past the bytes the module reported): the
    // string's length is that of the converted text, not the module's count.
    const std::string text(reinterpret_cast<const char*>(dns.data()),
                           strnlen(reinterpret_cast<const char*>(dns.data()), dns.size()));
    putBstr(pszDNs, fromThreadAnsi(text));
    env_.log.write("vartok: getAllCertDN leave", "end pbDNs =%s", text.c_str());
    setErrorNo(status::kOk);
    return kSOk;
  });
}

}  // namespace vt
