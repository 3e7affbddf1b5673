// What a diagnostic log record tells of its moment and its process, and
// where the real log lives: the log's facts of the system, injected so that
// tests can fix them.
#pragma once
#include <cstdint>
#include <string>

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
const char* systemLogBase() noexcept;  // log_base_posix.cpp, log_base_win.cpp

}  // namespace vt
