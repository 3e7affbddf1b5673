#include "host/diagnostic_log.h"

#include <cstdio>
#include <optional>

#include "host/log_record.h"
#include "platform/process_info.h"
#include "platform/shared_append_file.h"

namespace vt {

#if defined(_WIN32)
const char* const kSystemLogBase = "C:\\mrv\\Ardel_TEV.log";
#else
const char* const kSystemLogBase = "/var/log/mrv/Ardel_TEV.log";
#endif

namespace {
class SystemClock : public LogClock {
 public:
  LocalTime now() override { return localTimeNow(); }
};

class SystemHost : public LogHost {
 public:
  std::u16string executablePath() override { return vt::executablePath(); }
  uint32_t threadId() override { return currentThreadId(); }
  uint32_t processId() override { return currentProcessId(); }
};

// The caller's format expanded with its arguments, any length.
std::string expand(const char* format, va_list args) {
  if (!format) return {};
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  va_list fill;
  va_copy(fill, args);
  std::vsnprintf(out.data(), out.size(), format, fill);
  va_end(fill);
  out.resize(static_cast<std::size_t>(n));
  return out;
}
}  // namespace

LogClock& systemLogClock() {
  static SystemClock clock;
  return clock;
}

LogHost& systemLogHost() {
  static SystemHost host;
  return host;
}

DiagnosticLog& DiagnosticLog::system() {
  static DiagnosticLog log(kSystemLogBase, systemLogClock(), systemLogHost());
  return log;
}

DiagnosticLog::DiagnosticLog(std::string basePath, LogClock& clock, LogHost& host)
    : basePath_(std::move(basePath)), clock_(clock), host_(host) {}

void DiagnosticLog::write(const char* tag, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  writeV(tag, format, args);
  va_end(args);
}

void DiagnosticLog::writeV(const char* tag, const char* format, va_list args) noexcept {
  try {
    // One reading for both the file name and the stamp: a record made at
    // 23:59:59.999 goes into that day's file.
    const LocalTime t = clock_.now();
    const std::optional<std::string> name = logFileName(basePath_, t);
    if (!name) return;
    SharedAppendFile file(*name);
    if (!file.isOpen()) return;  // no folder, no right: the record is dropped
    const std::string processName = processNameForLog(host_.executablePath());
    const uint32_t thread = host_.threadId();
    const uint32_t process = host_.processId();
    const std::string message = expand(format, args);
    // The record is made whole and appended in one write, so records of
    // several threads or processes do not interleave within a record.
    file.append(formatLogRecord(t, tag ? tag : "", processName, process, thread, message));
  } catch (...) {
    // Out of memory: the record is dropped; the log never changes a member's outcome.
  }
}

}  // namespace vt
