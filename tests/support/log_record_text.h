// The exact record that the control fixture's clock and host (FixedClock,
// FixedHost) give in the log for `tag` and `message`: the one log-record
// helper of the tests.
#pragma once
#include <string>

namespace vt::test {

inline std::string logRecord(const std::string& tag, const std::string& message) {
  return "[05,14:03:09.042] " + tag +
         ": (Process name is:C:\\Apps\\host.exe,Process is 0x1a2c, thread is 0x9f0)\r\n\t[" + message + "]\r\n";
}

}  // namespace vt::test
