// GetIDValue: the key's ID value, as upper-case hexadecimal text.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/fixed_ansi.h"
#include "core/hex_encode.h"
#include "core/key_module.h"
#include "core/member_edge.h"
#include "core/module_calls.h"
#include "core/module_exports.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::GetIDValue(BstrIn bstrType, BstrIn bstrShellNum, Bstr* bstrID) noexcept {
  if (!bstrID) return kEPointer;
  return memberEdge(*this, Report::ErrorInfo, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    const std::u16string mediaId = bstrWhole(bstrShellNum);
    std::vector<uint8_t> id;
    StatusCode code;
    {
      KeyModule module;
      VtGetIDValueFn getIdValue = nullptr;
      code = module.openExport(env_, type, ModuleFile::Hard, "GetIDValue", getIdValue);
      if (code == status::kOk) {
        char serial[kSerialBufferBytes];
        code = toFixedAnsi(mediaId, serial, sizeof serial);
        if (code == status::kOk)
          code = queryThenCall([&](uint8_t* out, int* size) { return getIdValue(serial, out, size); }, id);
      }
    }  // the module is freed here, before the status is published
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
