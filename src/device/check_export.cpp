#include "device/check_export.h"

#include "core/error_no.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "vartok/key_module.h"

namespace vt {

CheckAnswer callCheckExport(const Env& env, BstrIn bstrType, const char* exportName) {
  const std::u16string type = bstrWhole(bstrType);
  char buffer[1024] = {};  // the module may write here; it is never read
  CheckAnswer answer;
  answer.code = withExport<VtCheckFn>(env, type, ModuleFile::Hard, exportName,
                                      [&](VtCheckFn check, const KeyTypeConfig& config) -> StatusCode {
                                        if (check(buffer) == 0) return status::kCheckAnsweredNo;
                                        answer.edition = config.ctrlEdition;
                                        return status::kOk;
                                      });
  return answer;
}

HResult checkAsLong(const Env& env, MemberId member, BstrIn bstrType, const char* exportName, int32_t* longResult,
                    bool negate) noexcept {
  if (!longResult) return kEPointer;
  return memberEdge(env, member, [&]() -> HResult {
    const StatusCode code = callCheckExport(env, bstrType, exportName).code;
    *longResult = code == status::kOk ? 1 : 0;
    // checkDevice keeps the codes negated: 1104 for a device that is not
    // there, 10002, 10000, 10001 for the call path's failures.
    setErrorNo(negate ? -code : code);
    return kSOk;
  });
}

}  // namespace vt
