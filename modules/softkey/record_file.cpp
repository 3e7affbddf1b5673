/*
 * Converts between a Record and its line-based text. Parsing is strict and gives no partial
 * result: one bad line rejects the whole text.
 */
#include "record_file.h"

#include <stdexcept>

namespace softkey {

std::optional<Record> parseRecord(std::string_view text, std::string_view magic) {
  if (text.find('\0') != std::string_view::npos || text.find('\r') != std::string_view::npos) return std::nullopt;
  Record r;
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) return std::nullopt;  // every line ends in LF
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != magic) return std::nullopt;
      first = false;
      continue;
    }
    // Splits at the first '=', so a value may contain more of them: "k=QUI=" gives name "k" and
    // value "QUI=".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    if (!r.fields.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))).second)
      return std::nullopt;
  }
  // Still set only when the text was empty, which has no magic line.
  if (first) return std::nullopt;
  return r;
}

std::string formatRecord(const Record& record, std::string_view magic) {
  std::string s(magic);
  s += '\n';
  // The map is sorted, so equal records give identical text whatever order their fields were added
  // in.
  for (const auto& [name, value] : record.fields) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
      throw std::invalid_argument("record value");
    s += name;
    s += '=';
    s += value;
    s += '\n';
  }
  return s;
}

}  // namespace softkey
