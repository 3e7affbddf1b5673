// Whether a key type's driver, CSP and device are in place, the configured
// driver edition, and the type's CSP name. Quiet members: no log, no error
// information, S_OK; the outcome is in the out value and errorNo.
#include <new>
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/key_module.h"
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
  KeyModule module;
  VtCheckFn check = nullptr;
  answer.code = module.openExport(env, type, ModuleFile::Hard, exportName, check);
  if (answer.code != status::kOk) return answer;
  if (check(buffer) != 0)
    answer.edition = module.config().ctrlEdition;
  else
    answer.code = status::kCheckAnsweredNo;
  return answer;
}

HResult checkAsLong(const Control& control, BstrIn bstrType, const char* exportName, int32_t* longResult,
                    bool negate) {
  if (!longResult) return kEPointer;
  return memberEdge(control, Report::ErrorNoOnly, [&]() -> HResult {
    const StatusCode code = callCheckExport(control.env(), bstrType, exportName).code;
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
  return memberEdge(*this, Report::ErrorNoOnly, [&]() -> HResult {
    const CheckAnswer answer = callCheckExport(env_, bstrType, "CheckDriver");
    putBstr(bstrEdition, answer.edition);
    // A driver that answers no is no error here: the empty edition tells it.
    setErrorNo(answer.code == status::kCheckAnsweredNo ? status::kOk : answer.code);
    return kSOk;
  });
}

HResult Control::checkDriver(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(*this, bstrType, "CheckDriver", longResult, false);
}

HResult Control::checkCSP(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(*this, bstrType, "CheckCSP", longResult, false);
}

HResult Control::checkDevice(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(*this, bstrType, "CheckDevice", longResult, true);
}

HResult Control::CSPName(BstrIn bstrType, Bstr* bstrCspName) noexcept {
  if (!bstrCspName) return kEPointer;
  return memberEdge(*this, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    StatusCode code;
    std::u16string name;
    bool called = false;
    {
      KeyModule module;
      VtCSPNameFn cspName = nullptr;
      code = module.openExport(env_, type, ModuleFile::Soft, "CSPName", cspName);
      if (code == status::kOk) {
        called = true;
        std::vector<char> buffer;
        try {
          // 260 bytes with the size 259; one retry of exactly (size + 1)
          // bytes when the module answers -1101 asking for 260 or more.
          code = callWithRetry(260, 259, [&](char* out, int* size) { return cspName(out, size); }, buffer);
        } catch (const std::bad_alloc&) {
          code = status::kNoMemory;
          buffer.clear();
        }
        // Whatever the code, the text that stands in the buffer, read up to
        // its first NUL and never past its end.
        name = buffer.empty() ? std::u16string() : fromThreadAnsi(textInBuffer(buffer));
      }
    }
    if (called) putBstr(bstrCspName, name);
    setErrorNo(code);
    return kSOk;
  });
}

}  // namespace vt
