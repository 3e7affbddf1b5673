// CSPName: the key type's CSP name, asked of its softCtrlPath module. A quiet
// member: no log, no error information, S_OK.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::CSPName(BstrIn bstrType, Bstr* bstrCspName) noexcept {
  if (!bstrCspName) return kEPointer;
  return memberEdge(env_, MemberId::CSPName, [&]() -> HResult {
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
    if (!code.failedInCallPath) putBstr(bstrCspName, name);
    setErrorNo(code);
    return kSOk;
  });
}

}  // namespace vt
