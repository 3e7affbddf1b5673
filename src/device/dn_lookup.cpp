// The key (getDeviceID) and the CSP (getCSPName) that hold a certificate DN,
// asked of the type's softCtrlPath module. Twins: only getDeviceID logs.
#include <new>
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/key_module.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "host/diagnostic_log.h"
#include "platform/codepage.h"

namespace vt {

namespace {

struct DnLookup {
  const char* exportName;
  bool logs;
};

HResult lookUpByDn(const Control& control, const DnLookup& lookup, BstrIn bstrType, BstrIn bstrDn, Bstr* out) {
  if (!out) return kEPointer;
  const Env& env = control.env();
  return memberEdge(control, Report::ErrorNoOnly, [&]() -> HResult {
    if (lookup.logs) env.log.write("vartok: getDeviceID enter", "begin ");
    const std::u16string type = bstrToNul(bstrType);
    // The DN is handed on whole, in no fixed buffer.
    const std::string dn = toThreadAnsi(bstrToNul(bstrDn));
    StatusCode code;
    {
      KeyModule module;
      VtLookupByDnFn ask = nullptr;
      code = module.openExport(env, type, ModuleFile::Soft, lookup.exportName, ask);
      if (code == status::kOk) {
        std::vector<char> buffer;
        try {
          // 260 bytes with the size 259; one retry with the same DN and
          // exactly (size + 1) bytes when the module asks for 260 or more.
          code = callWithRetry(260, 259, [&](char* answer, int* size) { return ask(dn.c_str(), answer, size); },
                               buffer);
        } catch (const std::bad_alloc&) {
          code = status::kNoMemory;
        }
        if (code == status::kOk) {
          const std::string_view text = textInBuffer(buffer);
          putBstr(out, fromThreadAnsi(text));
          if (lookup.logs)
            env.log.write("vartok: getDeviceID leave", "end  psDeviceSN = %s", std::string(text).c_str());
        }
      }
    }
    setErrorNo(code);
    return kSOk;
  });
}

}  // namespace

HResult Control::getDeviceID(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrShellNum) noexcept {
  return lookUpByDn(*this, {"GetDeviceSN", true}, bstrType, bstrDn, bstrShellNum);
}

HResult Control::getCSPName(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrCspName) noexcept {
  return lookUpByDn(*this, {"GetCSPName", false}, bstrType, bstrDn, bstrCspName);
}

}  // namespace vt
