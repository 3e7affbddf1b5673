// The records of a diagnostic log file as (tag, message) pairs.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vt::test {

struct LogRecord {
  std::string stamp;    // "[05,14:03:09.042] "
  std::string tag;      // what stands between the stamp and ": (Process name is:"
  std::string message;  // the text between "\t[" and "]\r\n"
  bool operator==(const LogRecord&) const = default;
};

// Records in file order; a record that does not parse ends the list with
// one whose tag is "(unparsed)" and whose message is the rest of the file.
inline std::vector<LogRecord> logRecords(const std::string& text) {
  std::vector<LogRecord> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t stampEnd = text.find("] ", at);
    const std::size_t tagEnd = text.find(": (Process name is:", at);
    const std::size_t lineEnd = text.find(")\r\n\t[", at);
    const std::size_t end = text.find("]\r\n", lineEnd == std::string::npos ? at : lineEnd + 5);
    if (stampEnd == std::string::npos || tagEnd == std::string::npos || lineEnd == std::string::npos ||
        end == std::string::npos || !(stampEnd < tagEnd && tagEnd < lineEnd)) {
      out.push_back({"", "(unparsed)", text.substr(at)});
      break;
    }
    out.push_back({text.substr(at, stampEnd + 2 - at), text.substr(stampEnd + 2, tagEnd - stampEnd - 2),
                   text.substr(lineEnd + 5, end - lineEnd - 5)});
    at = end + 3;
  }
  return out;
}

}  // namespace vt::test
