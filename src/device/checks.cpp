// Whether a key type's driver, CSP and device are in place, the configured
// driver edition, and the type's CSP name. Quiet members: no log, no error
// information, S_OK; the outcome is in the out value and errorNo.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "platform/codepage.h"

namespace vt {

namespace {

struct CheckAnswer {
  StatusCode code = status::kOk;
  std::u16string edition;  // the configured ctrlEdition when the check says yes
};

// _callCheckExport: one of "CheckDriver", "CheckCSP", "CheckDevice". The
// module only says yes or no; the edition is the registry's, never the module's.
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

HResult checkAsLong(const Env& env, BstrIn bstrType, const char* exportName, int32_t* longResult, bool negate) {
  if (!longResult) return kEPointer;
  return memberEdge(env, Report::ErrorNoOnly, [&]() -> HResult {
    const StatusCode code = callCheckExport(env, bstrType, exportName).code;
    *longResult = code == status::kOk ? 1 : 0;
    // checkDevice keeps the codes negated: 1104 for a device that is not
    // there, 10002, 10000, 10001 for the frame's failures.
    setErrorNo(negate ? -code : code);
    return kSOk;
  });
}

}  // namespace

HResult Control::checkDriverEdition(BstrIn bstrType, Bstr* bstrEdition) noexcept {
  if (!bstrEdition) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const CheckAnswer answer = callCheckExport(env_, bstrType, "CheckDriver");
    putBstr(bstrEdition, answer.edition);
    // A driver that answers no is no error here: the empty edition tells it.
    setErrorNo(answer.code == status::kCheckAnsweredNo ? status::kOk : answer.code);
    return kSOk;
  });
}

HResult Control::checkDriver(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, bstrType, "CheckDriver", longResult, false);
}

HResult Control::checkCSP(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, bstrType, "CheckCSP", longResult, false);
}

HResult Control::checkDevice(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, bstrType, "CheckDevice", longResult, true);
}

HResult Control::CSPName(BstrIn bstrType, Bstr* bstrCspName) noexcept {
  if (!bstrCspName) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    std::u16string name;
    const ModuleStatus code =
        withExport<VtCSPNameFn>(env_, type, ModuleFile::Soft, "CSPName", [&](VtCSPNameFn cspName) {
          std::vector<char> buffer;
          // 260 bytes with the size 259; one retry of exactly (size + 1)
          // bytes when the module answers -1101 asking for 260 or more.
          const StatusCode c =
              callWithRetryOrNoMemory(260, 259, [&](char* out, int* size) { return cspName(out, size); }, buffer);
          // Whatever the code, the text that stands in the buffer, read up
          // to its first NUL and never past its end.
          name = buffer.empty() ? std::u16string() : fromThreadAnsi(textInBuffer(buffer));
          return c;
        });
    if (!code.inFrame) putBstr(bstrCspName, name);
    setErrorNo(code);
    return kSOk;
  });
}

}  // namespace vt
