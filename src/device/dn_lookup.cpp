// The key (getDeviceID) and the CSP (getCSPName) that hold a certificate DN,
// asked of the type's softCtrlPath module. Twins: only getDeviceID logs.
#include <optional>
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "core/log_scope.h"
#include "platform/codepage.h"

namespace vt {

namespace {

struct DnLookup {
  const char* exportName;
  bool logs;
};

HResult lookUpByDn(const Env& env, const DnLookup& lookup, BstrIn bstrType, BstrIn bstrDn, Bstr* out) {
  if (!out) return kEPointer;
  return memberEdge(env, Report::ErrorNoOnly, [&]() -> HResult {
    std::optional<LogScope> log;
    if (lookup.logs) log.emplace(env.log, "vartok: getDeviceID enter", "vartok: getDeviceID leave", "begin ");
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

}  // namespace

HResult Control::getDeviceID(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrShellNum) noexcept {
  return lookUpByDn(env_, {"GetDeviceSN", true}, bstrType, bstrDn, bstrShellNum);
}

HResult Control::getCSPName(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrCspName) noexcept {
  return lookUpByDn(env_, {"GetCSPName", false}, bstrType, bstrDn, bstrCspName);
}

}  // namespace vt
