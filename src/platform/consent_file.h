// The text of the Linux consent file, pure: one site a line,
//   allow https://bank.example
//   deny https://forum.example
// with "#" lines as comments. Any other line makes the whole file
// unreadable: a half-understood file of answers is no answer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/consent_store.h"

namespace vt {

constexpr std::size_t kMaxConsentFileBytes = 256 * 1024;

bool parseConsentFile(std::string_view text, std::vector<ConsentEntry>& entries);
std::string formatConsentFile(const std::vector<ConsentEntry>& entries);

// An origin fit for a line and a value name: printable ASCII, no blank, not
// empty, not too long.
bool storableOrigin(std::string_view origin);

// The entries with `origin` set to `answer` (added or replaced), or removed
// when `answer` is empty; `found` tells whether it was there.
void setConsentEntry(std::vector<ConsentEntry>& entries, std::string_view origin, const ConsentRecord* answer,
                     bool& found);

}  // namespace vt
