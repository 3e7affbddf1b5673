// The message table: English text for a status code.
#pragma once
#include <string>
#include "core/status.h"

namespace vt {

// The table's text for `code`; "Other error." for every code not listed.
const char16_t* messageFor(StatusCode code) noexcept;

// The call path's own texts, which CreatePKCS10 and WritePKCS7 publish for
// its three failures instead of the table's; null for any other code.
const char16_t* callPathMessageFor(StatusCode code) noexcept;

}  // namespace vt
