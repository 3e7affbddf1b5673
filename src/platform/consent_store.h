// The answers a person gave to "may this site use your certificate keys?",
// kept for that person (not the machine): Windows
// HKCU\Software\Orvane\VartokConsent (one REG_SZ value per site, named by
// its serialised origin, data "allow" or "deny"); Linux
// ~/.config/vartok/consent (consent_file.h). Only "Always allow this site"
// and "Deny" are kept; "Allow once" never is.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class Registry;

enum class ConsentRecord { Allow, Deny };

struct ConsentEntry {
  std::string origin;  // UTF-8 serialised origin
  ConsentRecord answer;
};

class ConsentStore {
 public:
  virtual ~ConsentStore() = default;
  // False when the answers cannot be read (no home folder, a link, a file
  // open to others, malformed): the caller treats that as a denial. `answer`
  // is empty when the site has none.
  virtual bool lookup(std::string_view origin, std::optional<ConsentRecord>& answer) = 0;
  virtual bool remember(std::string_view origin, ConsentRecord answer) = 0;
  virtual bool list(std::vector<ConsentEntry>& entries) = 0;
  // `found` tells whether the site had an answer to withdraw.
  virtual bool revoke(std::string_view origin, bool& found) = 0;
  // Where the answers live, and why the last failure failed, for messages.
  virtual std::string where() const = 0;
  virtual std::string lastError() const = 0;
};

// The answers under HKCU of `registry`.
class RegistryConsentStore final : public ConsentStore {
 public:
  explicit RegistryConsentStore(Registry& registry) : registry_(registry) {}
  bool lookup(std::string_view origin, std::optional<ConsentRecord>& answer) override;
  bool remember(std::string_view origin, ConsentRecord answer) override;
  bool list(std::vector<ConsentEntry>& entries) override;
  bool revoke(std::string_view origin, bool& found) override;
  std::string where() const override;
  std::string lastError() const override;

 private:
  Registry& registry_;
};

// The person's own store on this system: the registry one on Windows, the
// file on Linux (found afresh at each use from XDG_CONFIG_HOME or HOME).
ConsentStore& systemConsentStore();

}  // namespace vt
