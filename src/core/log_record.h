// The pieces of a diagnostic log record, as pure functions of their inputs.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace vt {

// A record's message: the caller's printf format expanded with its
// arguments, any length; "" for a null format.
std::string expandMessage(const char* format, va_list args);

// "<base>_YYYYMMDD.log" (the base keeps its own ".log"). The name is made in
// a 260-byte buffer; a name that would not fit is not made (nullopt), so that
// no record goes to a cut-off name.
std::optional<std::string> logFileName(std::string_view base, const LocalTime& t);

// The host path as a record carries it: the system ANSI form, at most 259
// bytes (a 260-byte buffer with its NUL). A longer path is cut after its last
// whole character that fits, never inside a double-byte character.
std::string processNameForLog(std::u16string_view path);

// The whole record, ready to append:
//   [DD,hh:mm:ss.mmm] <tag>: (Process name is:<name>,Process is 0x<pid>, thread is 0x<tid>)
//   TAB [<message>]
// with CR LF line ends, every LF inside the tag written as CR LF too, as a
// text-mode stream writes it, and every control character of the message
// (below 0x20, and 0x7F) as \xNN: the message's other bytes stay as they are.
std::string formatLogRecord(const LocalTime& t, std::string_view tag, std::string_view processName,
                            uint32_t processId, uint32_t threadId, std::string_view message);

}  // namespace vt
