// The daily diagnostic log: one two-line record per call, appended to the
// day's file "<base>_YYYYMMDD.log". No state between calls, no lock, nothing
// reported on failure.
#pragma once
#include <cstdarg>
#include <string>

#include "platform/abi.h"

namespace vt {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

class LogClock {
 public:
  virtual ~LogClock() = default;
  virtual LocalTime now() = 0;
};

class DiagnosticLog {
 public:
  // The real log of this process: the fixed base path, the system clock.
  static DiagnosticLog& system();

  // A log under another base path (tests: a folder of their own) and clock.
  DiagnosticLog(std::string basePath, LogClock& clock);

  void write(const char* tag, const char* format, ...) noexcept VT_PRINTF(3, 4);
  void writeV(const char* tag, const char* format, va_list args) noexcept;

  const std::string& basePath() const { return basePath_; }

 private:
  std::string basePath_;
  LogClock& clock_;
};

}  // namespace vt
