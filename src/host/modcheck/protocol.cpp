#include "protocol.h"

#include <cstdio>

#include "platform/child/protocol_channel.h"

namespace vt::modcheck {

std::string field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c >= 0x80) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quoted(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return "\"" + field(text) + "\"";
  return "\"" + field(text.substr(0, limit)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

void emit(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += '\t';
    line += field(f);
    first = false;
  }
  line += '\n';
  writeProtocol(line.data(), line.size());
}

}  // namespace vt::modcheck
