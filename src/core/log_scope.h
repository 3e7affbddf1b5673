// A member's pair of log records: the enter record when the scope begins,
// the leave record when it ends. The leave text depends on the member's
// outcome, so the member sets it once it is known; a scope whose leave text
// was never set (an early failure that the member does not log, memory that
// ran out before the outcome) writes no leave record.
#pragma once
#include <string>

#include "core/diagnostic_log.h"
#include "platform/abi.h"

namespace vt {

class LogScope {
 public:
  // Writes the enter record `enterTag` with the formatted message.
  LogScope(DiagnosticLog& log, const char* enterTag, const char* leaveTag, const char* format, ...) noexcept
      VT_PRINTF(5, 6);
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

  // The leave record's message; a later call replaces it.
  void leave(const char* format, ...) noexcept VT_PRINTF(2, 3);

 private:
  DiagnosticLog& log_;
  const char* leaveTag_;
  std::string leaveText_;
  bool leaving_ = false;
};

}  // namespace vt
