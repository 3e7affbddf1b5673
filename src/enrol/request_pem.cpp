#include "enrol/request_pem.h"

namespace vt {

namespace {
constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE REQUEST-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE REQUEST-----";

// The 6-bit value of a base64 alphabet character, or -1.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

void StripRequestPem(std::string& text) {
  const std::size_t begin = text.find(kBegin);
  const std::size_t end = text.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end <= begin) return;
  text.erase(end);
  text.erase(0, begin + kBegin.size());
}

std::size_t DecodeBase64Simple(std::string_view text, std::span<uint8_t> out) {
  std::size_t written = 0;
  auto put = [&](int value) {
    if (written < out.size()) out[written++] = static_cast<uint8_t>(value & 0xFF);
  };
  // Characters past the end read as the terminator, which is invalid.
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      ++i;
      continue;
    }
    const char c2 = at(i + 2), c3 = at(i + 3);
    const int x0 = sextet(at(i)), x1 = sextet(at(i + 1));
    const int x2 = c2 == '=' ? 0 : sextet(c2), x3 = c3 == '=' ? 0 : sextet(c3);
    if (x0 < 0 || x1 < 0 || x2 < 0 || x3 < 0) break;
    put((x0 << 2) | (x1 >> 4));
    if (c2 != '=') {
      put((x1 << 4) | (x2 >> 2));
      if (c3 != '=') put((x2 << 6) | x3);
    }
    i += 4;  // padding does not end the walk: the next group is decoded too
  }
  return written;
}

}  // namespace vt
