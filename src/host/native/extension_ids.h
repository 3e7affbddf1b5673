// The names the browsers and the extension know the host by. The extension's
// IDs are fixed by its manifest (the Chromium "key", the gecko ID): a host
// manifest naming another ID is refused by the browser.
#pragma once

namespace vt::native {

inline constexpr const char* kHostName = "com.orvane.vartok";
inline constexpr const char* kHostDescription = "Vartok certificate enrolment";
// The Chromium-family ID (Chromium, Chrome, Edge): derived from the manifest's key.
inline constexpr const char* kChromiumExtensionId = "jkochffnpfpamigaopobbflaloimcnfo";
// Firefox's ID (browser_specific_settings.gecko.id).
inline constexpr const char* kFirefoxExtensionId = "vartok@orvane.example";

}  // namespace vt::native
