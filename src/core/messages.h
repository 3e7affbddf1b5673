// The message table: English text for a status code.
#pragma once
#include <string>
#include "core/status.h"

namespace vt {

// The table's text for `code`; "Other error." for every code not listed.
const char16_t* messageFor(StatusCode code) noexcept;

// The frame's own texts, which CreatePKCS10 and WritePKCS7 publish for their
// three frame failures instead of the table's; null for any other code.
const char16_t* frameMessageFor(StatusCode code) noexcept;

}  // namespace vt
