// The Linux consent file (a person's remembered answers): whatever its
// bytes, it is read whole or refused whole; what is read holds only origins
// fit for a line, and written out again reads back the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/consent_file.h"

using vt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<vt::ConsentEntry> entries;
  if (!vt::parseConsentFile(text, entries)) return 0;
  for (const vt::ConsentEntry& e : entries) check(vt::storableOrigin(e.origin), "every origin read is storable");
  const std::string again = vt::formatConsentFile(entries);
  std::vector<vt::ConsentEntry> reread;
  check(vt::parseConsentFile(again, reread), "what is written reads back");
  check(reread.size() == entries.size(), "as many entries read back");
  for (std::size_t i = 0; i < entries.size() && i < reread.size(); ++i)
    check(reread[i].origin == entries[i].origin && reread[i].answer == entries[i].answer, "the same entries read back");
  return 0;
}
