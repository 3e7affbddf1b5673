// The common failure path: errorNo, COM error information, the HRESULT.
#pragma once
#include "core/status.h"

namespace vt {

// Stores `code` in errorNo, raises COM error information with `message`
// (GUID_NULL, the version-dependent ProgID as source) and returns the code as
// the member's HRESULT. Failures inside are ignored.
HResult publishError(StatusCode code, const char16_t* message) noexcept;
// The same with the message table's text for the code.
HResult publishError(StatusCode code) noexcept;

}  // namespace vt
