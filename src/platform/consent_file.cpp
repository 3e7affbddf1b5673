#include "platform/consent_file.h"

#include <algorithm>

namespace vt {

bool storableOrigin(std::string_view origin) {
  if (origin.empty() || origin.size() > 512) return false;
  return std::all_of(origin.begin(), origin.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool parseConsentFile(std::string_view text, std::vector<ConsentEntry>& entries) {
  entries.clear();
  if (text.size() > kMaxConsentFileBytes) return false;
  if (!text.empty() && text.back() != '\n') return false;  // cut short: a write that did not finish
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    const std::string_view word = line.substr(0, blank), origin = line.substr(blank + 1);
    ConsentRecord answer;
    if (word == "allow") answer = ConsentRecord::Allow;
    else if (word == "deny") answer = ConsentRecord::Deny;
    else return false;
    if (!storableOrigin(origin)) return false;
    for (const ConsentEntry& e : entries)
      if (e.origin == origin) return false;  // two answers for one site: which one?
    entries.push_back({std::string(origin), answer});
  }
  return true;
}

std::string formatConsentFile(const std::vector<ConsentEntry>& entries) {
  std::string text = "# Sites you answered for Vartok: allow or deny, then the site. Withdraw with\n"
                     "# \"vartok-cli consent revoke SITE\".\n";
  for (const ConsentEntry& e : entries) {
    text += e.answer == ConsentRecord::Allow ? "allow " : "deny ";
    text += e.origin;
    text += '\n';
  }
  return text;
}

void setConsentEntry(std::vector<ConsentEntry>& entries, std::string_view origin, const ConsentRecord* answer,
                     bool& found) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const ConsentEntry& e) { return e.origin == origin; });
  found = it != entries.end();
  if (!answer) {
    if (found) entries.erase(it);
  } else if (found) {
    it->answer = *answer;
  } else {
    entries.push_back({std::string(origin), *answer});
  }
}

}  // namespace vt
