#include "host/native/starting_caller.h"

#include "host/native/extension_ids.h"

namespace vt::native {

namespace {

constexpr std::string_view kChromiumScheme = "chrome-extension://";

bool allDigits(std::string_view s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An argument for the message: printable ASCII as it is, at most 80 bytes.
std::string shown(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < 80; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return out + (s.size() > 80 ? "...\"" : "\"");
}

}  // namespace

std::optional<std::string> refuseStartingCaller(const std::vector<std::string_view>& args) {
  const std::string chromium = std::string(kChromiumScheme) + kChromiumExtensionId + "/";
  if (args.empty()) return "no calling extension was named (a browser names it when it starts the host)";
  if (args[0].substr(0, kChromiumScheme.size()) == kChromiumScheme) {
    if (args[0] != chromium) return "the extension " + shown(args[0]) + " may not use this host";
    // Chromium on Windows adds the window that asked, and nothing else.
    if (args.size() == 1) return std::nullopt;
    constexpr std::string_view kParent = "--parent-window=";
    if (args.size() == 2 && args[1].substr(0, kParent.size()) == kParent && allDigits(args[1].substr(kParent.size())))
      return std::nullopt;
    return "unexpected arguments after " + shown(args[0]);
  }
  if (args.size() == 2) {
    if (args[1] == kFirefoxExtensionId) return std::nullopt;
    return "the add-on " + shown(args[1]) + " may not use this host";
  }
  return "the arguments name no extension that may use this host (first: " + shown(args[0]) + ")";
}

}  // namespace vt::native
