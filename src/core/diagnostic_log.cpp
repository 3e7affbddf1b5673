#include "core/diagnostic_log.h"

#include <optional>

#include "core/log_record.h"
#include "platform/shared_append_file.h"

namespace vt {

DiagnosticLog& DiagnosticLog::system() {
  static DiagnosticLog log(systemLogBase(), systemLogClock(), systemLogHost());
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
    const std::string message = expandMessage(format, args);
    // The record is made whole and appended in one write, so records of
    // several threads or processes do not interleave within a record.
    file.append(formatLogRecord(t, tag ? tag : "", processName, process, thread, message));
  } catch (...) {
    // Out of memory: the record is dropped; the log never changes a member's outcome.
  }
}

}  // namespace vt
