#include "device/dn_lookup.h"

#include <optional>
#include <vector>

#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"
#include "platform/codepage.h"

namespace vt {

HResult lookUpByDn(const Env& env, const DnLookup& lookup, BstrIn bstrType, BstrIn bstrDn, Bstr* out) noexcept {
  if (!out) return kEPointer;
  return memberEdge(env, lookup.member, [&]() -> HResult {
    std::optional<LogScope> log;
    if (lookup.enterTag) log.emplace(env.log, lookup.enterTag, lookup.leaveTag, "begin ");
    const std::u16string type = bstrToNul(bstrType);
    // The DN is handed on whole, in no fixed buffer.
    const std::string dn = toThreadAnsi(bstrToNul(bstrDn));
    const StatusCode code = withExport<VtLookupByDnFn>(
        env, type, ModuleFile::Soft, lookup.exportName, [&](VtLookupByDnFn ask) -> StatusCode {
          std::vector<char> buffer;
          // 260 bytes with the size 259; one retry with the same DN and
          // exactly (size + 1) bytes when the module asks for 260 or more.
          const StatusCode c = callWithRetryOrNoMemory(
              260, 259, [&](char* answer, int* size) { return ask(dn.c_str(), answer, size); }, buffer);
          if (c == status::kOk) {
            const std::string_view text = textInBuffer(buffer);
            putBstr(out, fromThreadAnsi(text));
            if (log) log->leave("end  psDeviceSN = %s", std::string(text).c_str());
          }
          return c;
        });
    setErrorNo(code);
    return kSOk;
  });
}

}  // namespace vt
