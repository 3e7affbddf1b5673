// GetIDValue: the key's ID value, as upper-case hexadecimal text.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "codec/hex.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"

namespace vt {

HResult Control::GetIDValue(BstrIn bstrType, BstrIn bstrShellNum, Bstr* bstrID) noexcept {
  if (!bstrID) return kEPointer;
  return memberEdge(env_, MemberId::GetIDValue, [&]() -> HResult {
    std::vector<uint8_t> id;
    const StatusCode code =
        withSerialExport<VtGetIDValueFn>(env_, bstrWhole(bstrType), "GetIDValue", bstrWhole(bstrShellNum),
                                         [&](VtGetIDValueFn getIdValue, const char* serial) {
                                           return queryThenCall([&](uint8_t* out, int* size) {
                                             return getIdValue(serial, out, size);
                                           }, id);
                                         });
    if (code != status::kOk) return publishError(code);
    Bstr hex = allocBstr(nullptr, static_cast<uint32_t>(2 * id.size()));
    if (!hex) return publishError(status::kNoMemory);
    hexEncode(id.data(), id.size(), hex);
    *bstrID = hex;
    setErrorNo(status::kOk);
    return kSOk;
  });
}
}  // namespace vt
