// deleteTempKeyOrCert: the module removes a temporary key or certificate,
// named by its DN, from a key. Success leaves errorNo as it was.
#include <string>

#include "core/control.h"
#include "core/error_publication.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "vartok/key_module.h"
#include "core/log_scope.h"

namespace vt {

// A null pResult is refused with kEPointer before memberEdge is entered, so that case writes no
// log record. On any later failure *pResult keeps the caller's value.
HResult Control::deleteTempKeyOrCert(BstrIn szDN, BstrIn szKeyType, BstrIn szKeySN, int32_t* pResult) noexcept {
  if (!pResult) return kEPointer;
  return memberEdge(env_, MemberId::deleteTempKeyOrCert, [&]() -> HResult {
    LogScope log(env_.log, "vartok: deleteTempKeyOrCert enter", "vartok: deleteTempKeyOrCert leave", "begin");
    const std::u16string dnText = bstrWhole(szDN);
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string keySerial = bstrWhole(szKeySN);
    // The module writes into this local, which reaches *pResult only once the code is kOk.
    int result = 0;
    const StatusCode code = withSerialExport<VtDeleteTempKeyOrCertFn>(
        env_, type, "deleteTempKeyOrCert", keySerial, [&](VtDeleteTempKeyOrCertFn remove, const char* serial) {
          DnText dn;
          // Fitting the DN inside the step means one that does not fit returns its own code before
          // remove is called, and that code takes the same error path below as a failure of the
          // module.
          const StatusCode fitted = dn.fit(dnText);
          if (fitted != status::kOk) return fitted;
          return remove(dn.c_str(), static_cast<int>(dn.length()), serial, &result);
        });
    if (code != status::kOk) {
      log.leave("end errCode =%d", code);
      return publishError(code);
    }
    *pResult = result;
    log.leave("end ");
    return kSOk;
  });
}

}  // namespace vt
