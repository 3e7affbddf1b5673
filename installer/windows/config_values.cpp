#include "config_values.h"

namespace vt::msi {

namespace {

bool isBlankOrControl(char16_t c) { return c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x3000; }

// The control reads at most this much of the policy value (core/origin_policy.cpp).
constexpr std::size_t kMaxPolicyBytes = 64u * 1024;

}  // namespace

std::optional<std::string> splitOrigins(std::u16string_view value, std::vector<std::u16string>& entries) {
  entries.clear();
  std::size_t number = 1;
  for (std::size_t start = 0;; ++number) {
    const std::size_t end = value.find(u';', start);
    const std::u16string_view entry = value.substr(start, end == value.npos ? value.npos : end - start);
    const std::string n = std::to_string(number);
    if (entry.empty()) {
      entries.clear();
      return "ALLOWEDORIGINS: entry " + n + " is empty (two ';' together, or one at an end); give each origin once, separated by one ';'";
    }
    for (char16_t c : entry) {
      if (c < 0x20 || c == 0x7F) {
        entries.clear();
        return "ALLOWEDORIGINS: entry " + n + " holds a control character";
      }
    }
    if (isBlankOrControl(entry.front()) || isBlankOrControl(entry.back())) {
      entries.clear();
      return "ALLOWEDORIGINS: entry " + n + " starts or ends with a space, which no page's origin does; remove it";
    }
    entries.emplace_back(entry);
    if (end == value.npos) break;
    start = end + 1;
  }
  if (multiString(entries).size() * sizeof(char16_t) > kMaxPolicyBytes) {
    entries.clear();
    return "ALLOWEDORIGINS is longer than the 64 KiB the control reads";
  }
  return std::nullopt;
}

std::u16string multiString(const std::vector<std::u16string>& entries) {
  std::u16string out;
  for (const auto& e : entries) {
    out += e;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

std::optional<std::string> checkConsent(std::u16string_view value) {
  if (value == u"ask" || value == u"deny") return std::nullopt;
  return "CONSENT must be ask or deny";
}

std::optional<std::string> checkRegFilePath(std::u16string_view value) {
  if (value.empty()) return "the key-type file's path is empty";
  for (char16_t c : value) {
    if (c == u'"') return "the key-type file's path holds a quote, which no Windows path does";
    if (c < 0x20) return "the key-type file's path holds a control character";
  }
  return std::nullopt;
}

namespace {

std::optional<BrowserMode> modeOf(std::u16string_view v) {
  if (v.empty()) return BrowserMode::None;
  if (v == u"force") return BrowserMode::Force;
  if (v == u"preinstall") return BrowserMode::Preinstall;
  return std::nullopt;
}

bool plainText(std::u16string_view v) {
  for (char16_t c : v)
    if (c <= 0x20 || c == 0x7F || c == u'"') return false;
  return true;
}

bool urlLike(std::u16string_view v) {
  return plainText(v) && (v.substr(0, 8) == u"https://" || v.substr(0, 7) == u"http://" || v.substr(0, 8) == u"file:///");
}

}  // namespace

std::optional<std::string> parseBrowserPolicies(std::u16string_view packed, BrowserPolicies& out) {
  std::vector<std::u16string_view> f;
  for (std::size_t start = 0;;) {
    const std::size_t tab = packed.find(u'\t', start);
    f.push_back(packed.substr(start, tab == packed.npos ? packed.npos : tab - start));
    if (tab == packed.npos) break;
    start = tab + 1;
  }
  if (f.size() != 7) return "the browser policies' data has " + std::to_string(f.size()) + " fields, not 7";
  const char* names[] = {"CHROMEEXTENSION", "CHROMIUMEXTENSION", "EDGEEXTENSION"};
  BrowserMode* modes[] = {&out.chrome, &out.chromium, &out.edge};
  for (int i = 0; i < 3; ++i) {
    const auto m = modeOf(f[i]);
    if (!m) return std::string(names[i]) + " must be force or preinstall";
    *modes[i] = *m;
  }
  if (!f[3].empty() && f[3] != u"force") return "FIREFOXEXTENSION must be force";
  out.firefox = !f[3].empty();
  out.extensionId.assign(f[4]);
  out.updateUrl.assign(f[5]);
  out.xpiUrl.assign(f[6]);
  const bool chromiumFamily = out.chrome != BrowserMode::None || out.chromium != BrowserMode::None ||
                              out.edge != BrowserMode::None;
  if (chromiumFamily) {
    bool idOk = out.extensionId.size() == 32;
    for (char16_t c : out.extensionId) idOk = idOk && c >= u'a' && c <= u'p';
    if (!idOk) return "EXTENSIONID must be a Chromium extension ID: 32 letters a to p";
    if (!urlLike(out.updateUrl)) return "EXTENSIONUPDATEURL must be an https, http or file URL without blanks or quotes";
  }
  if (out.firefox && !urlLike(out.xpiUrl))
    return "FIREFOXEXTENSION=force needs FIREFOXXPIURL, an https, http or file URL of the signed .xpi";
  return std::nullopt;
}

std::u16string forcelistSlot(const std::vector<std::pair<std::u16string, std::u16string>>& values,
                             std::u16string_view id) {
  const std::u16string prefix = std::u16string(id) + u";";
  for (const auto& [name, data] : values)
    if (data.compare(0, prefix.size(), prefix) == 0) return name;
  for (unsigned n = 1;; ++n) {
    const std::string s = std::to_string(n);
    const std::u16string name(s.begin(), s.end());
    bool used = false;
    for (const auto& v : values) used = used || v.first == name;
    if (!used) return name;
  }
}

}  // namespace vt::msi
