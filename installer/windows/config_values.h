// What the Windows package's configuration properties may hold, and how they
// become registry values and program arguments: pure, so that every rule is
// tested natively. The custom action (config_action.cpp) reads a property
// itself and goes through these; no property is ever pasted into a command.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::msi {

// Where the control reads its policy (core/origin_policy.cpp): the package
// writes exactly these.
inline constexpr std::u16string_view kPolicyKey = u"SOFTWARE\\Orvane\\VartokPolicy";
inline constexpr std::u16string_view kOriginsValue = u"AllowedOrigins";
inline constexpr std::u16string_view kConsentValue = u"ConsentMode";

// ALLOWEDORIGINS: ';'-separated patterns, each one string of the REG_MULTI_SZ
// as written. An empty entry cannot be one (REG_MULTI_SZ ends at an empty
// string) and an entry with blanks or control characters at its ends never
// matches a page: both are refused with the entry's number rather than
// written differently from what was given. Returns the message, or nullopt
// with `entries` filled.
std::optional<std::string> splitOrigins(std::u16string_view value, std::vector<std::u16string>& entries);

// The REG_MULTI_SZ data of `entries`: each string and its NUL, then one more.
std::u16string multiString(const std::vector<std::u16string>& entries);

// CONSENT: "ask" or "deny", exactly.
std::optional<std::string> checkConsent(std::u16string_view value);

// KEYTYPES / KEYTYPES64: a file path; one with a quote or control character
// is no Windows path and is refused.
std::optional<std::string> checkRegFilePath(std::u16string_view value);

// The browsers' extension policies the package writes on request.
enum class BrowserMode { None, Force, Preinstall };
struct BrowserPolicies {
  BrowserMode chrome = BrowserMode::None, chromium = BrowserMode::None, edge = BrowserMode::None;
  bool firefox = false;       // FIREFOXEXTENSION=force
  std::u16string extensionId;  // EXTENSIONID: the Chromium-family ID
  std::u16string updateUrl;    // EXTENSIONUPDATEURL
  std::u16string xpiUrl;       // FIREFOXXPIURL
};
// Reads the properties as the package passes them to its deferred action:
// CHROMEEXTENSION, CHROMIUMEXTENSION, EDGEEXTENSION, FIREFOXEXTENSION,
// EXTENSIONID, EXTENSIONUPDATEURL, FIREFOXXPIURL, in that order, separated
// by tabs (which no value may hold). Returns the message, or nullopt.
std::optional<std::string> parseBrowserPolicies(std::u16string_view packed, BrowserPolicies& out);

// The policy keys (HKLM) and where each browser reads a pre-installed
// extension (HKLM, 32-bit view on 64-bit Windows).
inline constexpr std::u16string_view kChromePolicyKey = u"SOFTWARE\\Policies\\Google\\Chrome";
inline constexpr std::u16string_view kChromiumPolicyKey = u"SOFTWARE\\Policies\\Chromium";
inline constexpr std::u16string_view kEdgePolicyKey = u"SOFTWARE\\Policies\\Microsoft\\Edge";
inline constexpr std::u16string_view kFirefoxPolicyKey = u"SOFTWARE\\Policies\\Mozilla\\Firefox";
inline constexpr std::u16string_view kChromeExtensionsKey = u"SOFTWARE\\Google\\Chrome\\Extensions";
inline constexpr std::u16string_view kChromiumExtensionsKey = u"SOFTWARE\\Chromium\\Extensions";
inline constexpr std::u16string_view kEdgeExtensionsKey = u"SOFTWARE\\Microsoft\\Edge\\Extensions";
inline constexpr std::u16string_view kFirefoxExtensionId = u"vartok@orvane.example";
// What the package wrote, so that removal takes exactly that away.
inline constexpr std::u16string_view kSetupKey = u"SOFTWARE\\Orvane\\VartokSetup";

// ExtensionInstallForcelist is a list of values "1", "2", ... each
// "ID;update URL": the value that already names `id`, or the first free
// number, so that entries of other extensions are kept.
std::u16string forcelistSlot(const std::vector<std::pair<std::u16string, std::u16string>>& values,
                             std::u16string_view id);

}  // namespace vt::msi
