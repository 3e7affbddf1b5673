// Placeholder until the log is built: records are dropped.
#include "host/diagnostic_log.h"

namespace vt {

namespace {
class NullClock : public LogClock {
 public:
  LocalTime now() override { return {}; }
};
}  // namespace

DiagnosticLog& DiagnosticLog::system() {
  static NullClock clock;
  static DiagnosticLog log("", clock);
  return log;
}

DiagnosticLog::DiagnosticLog(std::string basePath, LogClock& clock) : basePath_(std::move(basePath)), clock_(clock) {}

void DiagnosticLog::write(const char* tag, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  writeV(tag, format, args);
  va_end(args);
}

void DiagnosticLog::writeV(const char*, const char*, va_list) noexcept {}

}  // namespace vt
