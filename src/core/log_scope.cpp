#include "core/log_scope.h"

#include <cstdarg>

#include "core/log_record.h"

namespace vt {

LogScope::LogScope(DiagnosticLog& log, const char* enterTag, const char* leaveTag, const char* format, ...) noexcept
    : log_(log), leaveTag_(leaveTag) {
  va_list args;
  va_start(args, format);
  log_.writeV(enterTag, format, args);
  va_end(args);
}

LogScope::~LogScope() {
  if (leaving_) log_.write(leaveTag_, "%s", leaveText_.c_str());
}

void LogScope::leave(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  try {
    leaveText_ = expandMessage(format, args);
    leaving_ = true;
  } catch (...) {
    leaving_ = false;  // out of memory: the record is dropped, as the log drops any it cannot make
  }
  va_end(args);
}

}  // namespace vt
