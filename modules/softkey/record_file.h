// The text form of the store's files: a first line naming the kind of file
// and its version, then one "name=value" line per field, each ending in LF.
// Values are single-line text (hex, base64 or escaped DN text).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace softkey {

struct Record {
  std::map<std::string, std::string> fields;
  const std::string* find(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
  }
};

// nullopt when the first line is not `magic` exactly, a line has no '=',
// a name repeats, or the text holds a NUL or CR.
std::optional<Record> parseRecord(std::string_view text, std::string_view magic);
// Values holding LF, CR or NUL are refused (std::invalid_argument).
std::string formatRecord(const Record& record, std::string_view magic);

}  // namespace softkey
