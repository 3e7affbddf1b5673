/*
 * Appends a fault's record piece by piece to the caller's buffer, with n as the shared write
 * position.
 */
#include "platform/child/fault_trap.h"

namespace vt::modcheck {
namespace {

// Keeps the last byte of room for the closing NUL, so long text is cut.
void put(char* out, std::size_t room, std::size_t& n, const char* s) {
  while (*s && n + 1 < room) out[n++] = *s++;
}

void putNumber(char* out, std::size_t room, std::size_t& n, std::size_t v) {
  char digits[24];
  int d = 0;
  // Runs once even for 0, which gives "0"; 405 is stored as 5, 0, 4 and copied out backwards.
  do {
    digits[d++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (d && n + 1 < room) out[n++] = digits[--d];
}

}  // namespace

std::size_t faultLine(char* out, std::size_t room, const char* kind, const char* what, std::size_t offset,
                      std::size_t bytes) noexcept {
  std::size_t n = 0;
  put(out, room, n, "\nF\t");
  put(out, room, n, kind);
  put(out, room, n, "\t");
  if (what) {
    put(out, room, n, what);
  } else {
    putNumber(out, room, n, offset);
    put(out, room, n, "\t");
    putNumber(out, room, n, bytes);
  }
  put(out, room, n, "\n");
  out[n] = '\0';
  return n;
}

}  // namespace vt::modcheck
