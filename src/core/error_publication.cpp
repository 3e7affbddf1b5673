#include "core/error_publication.h"

#include "core/error_no.h"
#include "core/identity.h"
#include "core/messages.h"
#include "platform/error_info.h"

namespace vt {

HResult publishError(StatusCode code, const char16_t* message) noexcept {
  setErrorNo(code);
  try {
    const Guid guidNull{};  // not the interface's IID
    std::optional<std::u16string> source = progIdFromClsid(kClsidVartok);
    setErrorInfo(guidNull, source ? &*source : nullptr, std::u16string(message));
  } catch (...) {
    // No error information; the code is still stored and returned.
  }
  return code;
}

HResult publishError(StatusCode code) noexcept { return publishError(code, messageFor(code)); }

}  // namespace vt
