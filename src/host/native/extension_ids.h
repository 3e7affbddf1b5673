// The names the browsers and the extension know the host by. The extension's
// IDs are fixed by its packaging (the key the build signs the CRX with, which
// also becomes the manifest's "key"; the gecko ID): a host manifest naming
// another ID is refused by the browser.
#pragma once

#include "extension_chromium_id.h"

namespace vt::native {

inline constexpr const char* kHostName = "com.orvane.vartok";
inline constexpr const char* kHostDescription = "Vartok certificate enrolment";
// The Chromium-family ID (Chromium, Chrome, Edge), kChromiumExtensionId, is the
// build's signing key's: extension_chromium_id.h, generated.
// Firefox's ID (browser_specific_settings.gecko.id).
inline constexpr const char* kFirefoxExtensionId = "vartok@orvane.example";

}  // namespace vt::native
