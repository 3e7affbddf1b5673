// deleteTempKeyOrCert: the module removes a temporary key or certificate,
// named by its DN, from a key. Success leaves errorNo as it was.
#include <cstring>
#include <string>

#include "core/control.h"
#include "core/error_publication.h"
#include "core/fixed_ansi.h"
#include "core/key_module.h"
#include "core/member_edge.h"
#include "core/module_exports.h"
#include "host/diagnostic_log.h"
#include "platform/codepage.h"

namespace vt {

namespace {
constexpr std::size_t kDnBuffer = 2600;
}  // namespace

HResult Control::deleteTempKeyOrCert(BstrIn szDN, BstrIn szKeyType, BstrIn szKeySN, int32_t* pResult) noexcept {
  if (!pResult) return kEPointer;
  return memberEdge(*this, Report::ErrorInfo, [&]() -> HResult {
    env_.log.write("vartok: deleteTempKeyOrCert enter", "begin");
    const std::u16string dnText = bstrWhole(szDN);
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string keySerial = bstrWhole(szKeySN);
    int result = 0;
    StatusCode code;
    {
      KeyModule module;
      VtDeleteTempKeyOrCertFn remove = nullptr;
      code = module.openExport(env_, type, ModuleFile::Hard, "deleteTempKeyOrCert", remove);
      if (code == status::kOk) {
        char serial[kSerialBufferBytes];
        std::string dn(kDnBuffer, '\0');
        code = toFixedAnsi(keySerial, serial, sizeof serial);
        if (code == status::kOk) code = toFixedAnsi(dnText, dn.data(), dn.size());
        if (code == status::kOk)
          code = remove(dn.c_str(), static_cast<int>(strnlen(dn.c_str(), dn.size())), serial, &result);
      }
    }  // the module is freed here
    if (code != status::kOk) {
      env_.log.write("vartok: deleteTempKeyOrCert leave", "end errCode =%d", code);
      return publishError(code);
    }
    *pResult = result;
    env_.log.write("vartok: deleteTempKeyOrCert leave", "end ");
    return kSOk;
  });
}

}  // namespace vt
