// vartok-modcheck's records (the lines a child writes for the tool, which
// carry the module's own texts as evidence). What must hold: the child's
// bytes come out as the same lines however the pipe hands them over; a line splits
// into fields that join back with tabs to the line; a module's text made a
// field holds no tab, newline or other control byte, so a record of such
// fields splits back into exactly those fields; a quoted text stays within
// its limit. The input: texts separated by NUL bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/child/line_reader.h"
#include "protocol.h"

using vt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // The bytes in chunks of the first byte's size, against the lines of the whole.
  std::vector<std::string> whole;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t nl = input.find('\n', start);
    std::string line = input.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    whole.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  const std::size_t chunk = size ? data[0] % 16 + 1 : 1;
  vt::modcheck::LineReader reader;
  std::vector<std::string> read;
  std::string line;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    reader.add(input.data() + at, std::min(chunk, input.size() - at));
    while (reader.next(line)) read.push_back(line);
  }
  if (reader.rest(line)) read.push_back(line);
  check(!reader.rest(line), "nothing is left after the rest");
  check(read == whole, "the same lines whatever the chunks");

  const std::vector<std::string> split = vt::modcheck::splitFields(input);
  check(!split.empty(), "a line has a field");
  std::string joined;
  for (std::size_t i = 0; i < split.size(); ++i) joined += (i ? "\t" : "") + split[i];
  check(joined == input, "the fields join back to the line");

  std::vector<std::string> fields;
  std::string record;
  for (std::size_t start = 0;;) {
    const std::size_t nul = input.find('\0', start);
    const std::string_view text = std::string_view(input).substr(start, nul == std::string::npos ? std::string::npos : nul - start);
    const std::string f = vt::modcheck::field(text);
    for (unsigned char c : f) check(c >= 0x20 && c < 0x7F, "a field is printable ASCII");
    check(vt::modcheck::field(f) == f, "a field is a field already");
    const std::string q = vt::modcheck::quoted(text, 16);
    check(q.size() <= 2 + 16 * 4 + 3 + 40, "a quoted text stays within its limit");
    fields.push_back(f);
    record += (fields.size() == 1 ? "" : "\t") + f;
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  check(vt::modcheck::splitFields(record) == fields, "a record splits back into its fields");
  return 0;
}
