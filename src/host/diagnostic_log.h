// The daily diagnostic log: one two-line record per call, appended to the
// day's file "<base>_YYYYMMDD.log". No state between calls, no lock, nothing
// reported on failure; the log's folder is never created.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/abi.h"
#include "platform/local_time.h"

namespace vt {

class LogClock {
 public:
  virtual ~LogClock() = default;
  virtual LocalTime now() = 0;
};

// What a record tells of the process that hosts the control.
class LogHost {
 public:
  virtual ~LogHost() = default;
  virtual std::u16string executablePath() = 0;  // "" when unknown
  virtual uint32_t threadId() = 0;
  virtual uint32_t processId() = 0;
};

// The real clock and host of this process.
LogClock& systemLogClock();
LogHost& systemLogHost();

// The base of the real log. Windows: "C:\mrv\Ardel_TEV.log". Linux has no
// C:\mrv; the log there lives at "/var/log/mrv/Ardel_TEV.log", a folder that,
// as on Windows, the control never creates (no folder, no log).
extern const char* const kSystemLogBase;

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
