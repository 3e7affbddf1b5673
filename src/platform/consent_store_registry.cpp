// The person's answers as values under HKCU\Software\Orvane\VartokConsent.
#include <memory>

#include "platform/consent_file.h"
#include "platform/consent_store.h"
#include "platform/registry.h"

namespace vt {

namespace {
constexpr std::u16string_view kConsentKey = u"Software\\Orvane\\VartokConsent";
// One store serves a process's threads: each has its own last failure.
thread_local std::string error_;

// Origins are ASCII (a host in its ASCII form): a unit per byte.
std::u16string wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }
bool narrow(std::u16string_view units, std::string& out) {
  out.clear();
  for (char16_t u : units) {
    if (u > 0x7F) return false;
    out.push_back(static_cast<char>(u));
  }
  return true;
}

// A value's answer: "allow" or "deny" as REG_SZ; anything else cannot be read.
bool answerOf(RegType type, const std::vector<uint8_t>& data, std::optional<ConsentRecord>& answer) {
  if (type != RegType::Sz) return false;
  std::u16string text = unitsOf(data);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (text == u"allow") answer = ConsentRecord::Allow;
  else if (text == u"deny") answer = ConsentRecord::Deny;
  else return false;
  return true;
}

// The store's key; one not there yet is no failure and leaves `key` empty.
bool openStore(Registry& registry, RegAccess access, std::unique_ptr<RegKey>& key) {
  const RegStatus opened = registry.openKey(Hive::CurrentUser, kConsentKey, access, key);
  if (opened == kRegNotFound) {
    key.reset();
    return true;
  }
  if (opened != kRegOk) {
    key.reset();
    error_ = "the key cannot be opened (error " + std::to_string(opened) + ")";
    return false;
  }
  return true;
}
}  // namespace

std::string RegistryConsentStore::lastError() const { return error_; }

std::string RegistryConsentStore::where() const { return "HKCU\\Software\\Orvane\\VartokConsent"; }

bool RegistryConsentStore::lookup(std::string_view origin, std::optional<ConsentRecord>& answer) {
  answer.reset();
  error_.clear();
  if (!storableOrigin(origin)) return true;  // never stored, so never answered
  std::unique_ptr<RegKey> key;
  if (!openStore(registry_, RegAccess::QueryValue, key)) return false;
  if (!key) return true;
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  const RegStatus found = key->queryValue(wide(origin), type, data, 64);
  if (found == kRegNotFound) return true;
  if (found != kRegOk && found != kRegMoreData) {
    error_ = "the answer for " + std::string(origin) + " cannot be read (error " + std::to_string(found) + ")";
    return false;
  }
  if (found != kRegOk || !answerOf(type, data, answer)) {
    error_ = "the answer for " + std::string(origin) + " is not \"allow\" or \"deny\"";
    return false;
  }
  return true;
}

bool RegistryConsentStore::remember(std::string_view origin, ConsentRecord answer) {
  error_.clear();
  if (!storableOrigin(origin)) {
    error_ = "the site cannot be named in the store";
    return false;
  }
  const RegStatus s = writeString(registry_, Hive::CurrentUser, kConsentKey, wide(origin),
                                  answer == ConsentRecord::Allow ? u"allow" : u"deny");
  if (s != kRegOk) error_ = "the answer cannot be written (error " + std::to_string(s) + ")";
  return s == kRegOk;
}

bool RegistryConsentStore::list(std::vector<ConsentEntry>& entries) {
  entries.clear();
  error_.clear();
  std::unique_ptr<RegKey> key;
  if (!openStore(registry_, RegAccess::QueryValue, key)) return false;
  if (!key) return true;
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    const RegStatus s = key->enumValue(i, name);
    if (s == kRegNoMoreItems) return true;
    if (s != kRegOk) {
      error_ = "the key cannot be read (error " + std::to_string(s) + ")";
      return false;
    }
    std::string origin;
    std::optional<ConsentRecord> answer;
    RegType type = RegType::None;
    std::vector<uint8_t> data;
    if (!narrow(name, origin) || key->queryValue(name, type, data, 64) != kRegOk || !answerOf(type, data, answer)) {
      error_ = "a value under the key is not an answer (\"allow\" or \"deny\" named by a site)";
      return false;
    }
    entries.push_back({origin, *answer});
  }
}

bool RegistryConsentStore::revoke(std::string_view origin, bool& found) {
  found = false;
  error_.clear();
  if (!storableOrigin(origin)) return true;
  std::unique_ptr<RegKey> key;
  if (!openStore(registry_, RegAccess::ReadWrite, key)) return false;
  if (!key) return true;
  const RegStatus s = key->deleteValue(wide(origin));
  if (s == kRegNotFound) return true;
  if (s != kRegOk) {
    error_ = "the answer cannot be removed (error " + std::to_string(s) + ")";
    return false;
  }
  found = true;
  return true;
}

}  // namespace vt
