// The daily diagnostic log: one two-line record per call, appended to the
// day's file "<base>_YYYYMMDD.log". No state between calls, no lock, nothing
// reported on failure; the log's folder is never created. The record's
// format is log_record.h's; the clock, the process's facts and the shared
// append are the platform's.
#pragma once
#include <cstdarg>
#include <string>

#include "platform/abi.h"
#include "platform/log_facts.h"

namespace vt {

class DiagnosticLog {
 public:
  // The real log of this process: the fixed base path, the system clock.
  static DiagnosticLog& system();

  // A log under another base path (tests: a folder of their own), clock and host.
  DiagnosticLog(std::string basePath, LogClock& clock, LogHost& host = systemLogHost());

  void write(const char* tag, const char* format, ...) noexcept VT_PRINTF(3, 4);
  void writeV(const char* tag, const char* format, va_list args) noexcept;

  const std::string& basePath() const { return basePath_; }

 private:
  std::string basePath_;
  LogClock& clock_;
  LogHost& host_;
};

}  // namespace vt
