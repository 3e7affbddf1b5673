// CreatePKCS10: the key makes a key pair and a PKCS#10 request; the control
// carries the page's parameters to the module and the request text back.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "vartok/key_module.h"
#include "platform/codepage.h"

namespace vt {

namespace {
constexpr int kRequestBuffer = 4096;
}

HResult Control::CreatePKCS10(BstrIn szReq, BstrIn szKeyType, BstrIn szKeySN, Bstr* pszP10) noexcept {
  if (!pszP10) return kEPointer;
  return memberEdge(env_, MemberId::CreatePKCS10, [&]() -> HResult {
    const std::u16string type = bstrWhole(szKeyType);
    const std::string request = toThreadAnsi(bstrToNul(szReq));
    const std::string serial = toThreadAnsi(bstrToNul(szKeySN));
    std::vector<uint8_t> out(kRequestBuffer, 0);
    int size = kRequestBuffer;
    const ModuleStatus code = withExport<VtCreatePKCS10Fn>(
        env_, type, ModuleFile::Hard, "CreatePKCS10", [&](VtCreatePKCS10Fn create) -> StatusCode {
          if (request.size() > static_cast<std::size_t>(INT32_MAX)) return status::kBadParameter;
          const StatusCode c =
              create(request.c_str(), static_cast<int>(request.size()), serial.c_str(), out.data(), &size);
          // A length beyond the buffer (or negative) cannot be what the
          // module wrote: the call fails with -10004 rather than return a cut
          // or overread text.
          if (c == status::kOk && (size < 0 || size > kRequestBuffer)) return status::kModuleSizeInvalid;
          return c;
        });
    // The call path's three failures have texts of this member's own.
    if (!code.ok()) return publishError(code, messageOf(code, true));
    // The length is used as the module gave it: one that counts the NUL
    // gives a string ending in a NUL character.
    putBstr(pszP10, fromThreadAnsi(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(size)));
    setErrorNo(status::kOk);
    return kSOk;
  });
}

}  // namespace vt
