#include "core/log_record.h"

#include <cstdio>

#include "codec/utf8.h"
#include "platform/codepage.h"

namespace vt {

std::string expandMessage(const char* format, va_list args) {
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

namespace {
// As printf's %0<width>d.
void appendPadded(std::string& out, int value, std::size_t width) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  const std::size_t sign = value < 0 ? 1 : 0;
  if (sign) out += '-';
  if (digits.size() + sign < width) out.append(width - digits.size() - sign, '0');
  out += digits;
}
}  // namespace

// Made for every record, also where the folder is missing and nothing is
// written: built by hand, since snprintf costs more than the rest of that.
std::optional<std::string> logFileName(std::string_view base, const LocalTime& t) {
  std::string name;
  name.reserve(base.size() + 16);
  name.append(base);
  name += '_';
  appendPadded(name, t.year, 4);
  appendPadded(name, t.month, 2);
  appendPadded(name, t.day, 2);
  name += ".log";
  if (name.size() >= 260) return std::nullopt;  // the 260-byte name buffer
  return name;
}

std::string processNameForLog(std::u16string_view path) {
  constexpr std::size_t kMaxBytes = 259;
  std::string whole = toSystemAnsi(path);
  if (whole.size() <= kMaxBytes) return whole;
  // Character by character (a surrogate pair is one character), so that the
  // cut falls between characters of the ANSI code page.
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    // A lone surrogate goes on as a unit of its own.
    std::size_t next = i;
    char32_t ignored;
    if (!nextUtf16(path, next, ignored)) next = i + 1;
    const std::string one = toSystemAnsi(path.substr(i, next - i));
    if (out.size() + one.size() > kMaxBytes) break;
    out += one;
    i = next;
  }
  return out;
}

namespace {
void appendText(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

// The message carries what pages and modules sent (types, DNs, answers): a
// control character of theirs is written as \xNN, so that none can end the
// record and start one of its own. Our own formats have none.
void appendEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}
}  // namespace

std::string formatLogRecord(const LocalTime& t, std::string_view tag, std::string_view processName,
                            uint32_t processId, uint32_t threadId, std::string_view message) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%02d,%02d:%02d:%02d.%03d] ", t.day, t.hour, t.minute, t.second,
                t.millisecond);
  char ids[64];
  std::snprintf(ids, sizeof ids, ",Process is 0x%x, thread is 0x%x)", static_cast<unsigned>(processId),
                static_cast<unsigned>(threadId));
  std::string out;
  out.reserve(128 + tag.size() + processName.size() + message.size());
  appendText(out, stamp);
  appendText(out, tag);
  appendText(out, ": (Process name is:");
  appendText(out, processName);
  appendText(out, ids);
  appendText(out, "\n\t[");
  appendEscaped(out, message);
  appendText(out, "]\n");
  return out;
}

}  // namespace vt
